#include "shell/preferences.h"

#include <algorithm>
#include <string>

#include "launcher/folders.h"
#include "launcher/settings_file.h"

Preferences load_preferences() {
    Preferences preferences;
    read_setting_pairs(preferences_path(), [&](const std::string& key, i32 value) {
        const i32 volume = std::clamp<i32>(value, 0, Preferences::full_volume);
        if (key == "music_volume")
            preferences.music_volume = volume;
        else if (key == "voice_volume")
            preferences.voice_volume = volume;
    });
    return preferences;
}

bool save_preferences(const Preferences& preferences) {
    const std::string path = preferences_path();
    return !path.empty() && write_file(path, "music_volume " + std::to_string(preferences.music_volume) +
                                                 "\nvoice_volume " + std::to_string(preferences.voice_volume) + "\n");
}
