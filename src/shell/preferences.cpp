/*
 * Turns the player's choices into "key value" lines and back; each direction spells out the keys
 * itself, so one renamed only in the writer matches nothing on load and its field keeps the
 * default.
 */
#include "shell/preferences.h"

#include <algorithm>
#include <string>

#include "launcher/folders.h"
#include "launcher/settings_file.h"

Preferences load_preferences() {
    Preferences preferences;
    // Starts from the defaults and overwrites a field per pair, so a key passed twice ends with
    // its later value.
    read_setting_pairs(preferences_path(), [&](const std::string& key, i32 value) {
        // Only the volumes use this: 250 becomes 100, -5 becomes 0. The switches test the raw
        // value, so -5 turns one on.
        const i32 volume = std::clamp<i32>(value, 0, Preferences::full_volume);
        if (key == "music_volume")
            preferences.music_volume = volume;
        else if (key == "voice_volume")
            preferences.voice_volume = volume;
        else if (key == "aspect")
            preferences.aspect = value != 0 ? Aspect::four_by_three : Aspect::square;
        else if (key == "integer_scaling")
            preferences.integer_scaling = value != 0;
        else if (key == "pause_unfocused")
            preferences.pause_unfocused = value != 0;
        else if (key == "mute_unfocused")
            preferences.mute_unfocused = value != 0;
    });
    return preferences;
}

bool save_preferences(const Preferences& preferences) {
    const std::string path = preferences_path();
    // A bool widens to 0 or 1 here, which the loader's nonzero test reads back.
    const auto line = [](const char* key, i32 value) { return std::string(key) + " " + std::to_string(value) + "\n"; };
    // An empty path gives false before write_file is called.
    return !path.empty() && write_file(path, line("music_volume", preferences.music_volume) +
                                                 line("voice_volume", preferences.voice_volume) +
                                                 line("aspect", static_cast<i32>(preferences.aspect)) +
                                                 line("integer_scaling", preferences.integer_scaling) +
                                                 line("pause_unfocused", preferences.pause_unfocused) +
                                                 line("mute_unfocused", preferences.mute_unfocused));
}
