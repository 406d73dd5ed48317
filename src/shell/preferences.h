#pragma once

// "preferences.cfg" in the home folder: the player's choices that launcher.cfg does not hold, as
// "key value" lines (unknown keys ignored, values clamped to their range).

#include <string>

#include "fixed_width.h"

enum class Aspect : i32 { square = 0, four_by_three = 1 };

struct Preferences {
    static constexpr i32 full_volume = 100;

    i32 music_volume = full_volume;  // percent of the game's own level
    i32 voice_volume = full_volume;
    Aspect aspect = Aspect::square;  // 4:3 shows the 400 lines as a 4:3 monitor did
    bool integer_scaling = false;    // fullscreen at the largest whole multiple that fits
    bool pause_unfocused = false;    // while another window has the keyboard
    bool mute_unfocused = false;

    bool operator==(const Preferences&) const = default;
};

// The file's choices over the defaults; a missing file gives the defaults, and a line that cannot
// be read is passed by.
Preferences load_preferences();
// kept with what the player changed from before to after, each choice on its own: what the
// command line gave a run stays that run's.
Preferences with_changes(Preferences kept, const Preferences& before, const Preferences& after);
// Writes every choice, keeping the file's lines of keys it does not know; false when the file
// cannot be written, or would lie among the game's files (data_folder's or the installed one's).
bool save_preferences(const Preferences& preferences, const std::string& data_folder = {});
