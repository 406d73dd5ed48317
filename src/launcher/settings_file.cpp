#include "launcher/settings_file.h"

#include <algorithm>
#include <sstream>

#include "launcher/folders.h"
#include "shell/own_files.h"

void read_setting_pairs(const std::string& path, const std::function<void(const std::string& key, i32 value)>& apply) {
    if (path.empty())
        return;
    // Read as the game folder's files are: a regular file only (a FIFO or a device never holds the
    // program), and one far longer than the few lines it holds is not read at all.
    constexpr std::uintmax_t longest_settings = 64 * 1024;
    std::string text;
    if (read_whole_file(path, text, longest_settings))
        return;
    std::istringstream in(text);
    std::string key;
    i32 value = 0;
    // Formatted input reads both: a key is a run of non-blanks, a value a decimal int32 that ends
    // at the first non-digit; no digits or a value past 32 bits is a failure that ends reading.
    while (in >> key >> value)
        apply(key, value);
}

void load_settings(LaunchSettings& settings) {
    read_setting_pairs(settings_path(), [&](const std::string& key, i32 value) {
        if (key == "scale")
            settings.scale = std::clamp<i32>(value, 1, 4);
        else if (key == "fullscreen")
            settings.fullscreen = value != 0;
    });
}

void save_settings(const LaunchSettings& settings) {
    const std::string path = settings_path();
    if (path.empty())
        return;
    // The same bytes on every platform: lines end with "\n" on Windows too. Replaced whole, never
    // written through a link, and never among the game's files; a FIFO there is left alone.
    write_own_file(path, "scale " + std::to_string(settings.scale) + "\nfullscreen " +
                             (settings.fullscreen ? "1" : "0") + "\n");
}
