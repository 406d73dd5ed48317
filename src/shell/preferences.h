#pragma once

// "preferences.cfg" in the home folder: the player's choices that launcher.cfg does not hold, as
// "key value" lines read by the same rules (unknown keys ignored, values clamped to their range).

#include "fixed_width.h"

struct Preferences {
    static constexpr i32 full_volume = 100;

    i32 music_volume = full_volume;  // percent of the game's own level
    i32 voice_volume = full_volume;

    bool operator==(const Preferences&) const = default;
};

// The file's choices over the defaults; a missing file gives the defaults.
Preferences load_preferences();
// Writes every choice; false when the file cannot be written.
bool save_preferences(const Preferences& preferences);
