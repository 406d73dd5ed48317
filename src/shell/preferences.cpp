#include "shell/preferences.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/folders.h"
#include "shell/own_files.h"

namespace {

// Each choice's key, read and written through the same entry.
struct Key {
    const char* name;
    i32 (*get)(const Preferences& p);
    void (*set)(Preferences& p, i32 value);
};

i32 volume(i32 value) { return std::clamp<i32>(value, 0, Preferences::full_volume); }

constexpr Key keys[] = {
    {"music_volume", [](const Preferences& p) { return p.music_volume; },
     [](Preferences& p, i32 v) { p.music_volume = volume(v); }},
    {"voice_volume", [](const Preferences& p) { return p.voice_volume; },
     [](Preferences& p, i32 v) { p.voice_volume = volume(v); }},
    {"aspect", [](const Preferences& p) { return static_cast<i32>(p.aspect); },
     [](Preferences& p, i32 v) { p.aspect = v != 0 ? Aspect::four_by_three : Aspect::square; }},
    {"integer_scaling", [](const Preferences& p) { return i32{p.integer_scaling}; },
     [](Preferences& p, i32 v) { p.integer_scaling = v != 0; }},
    {"pause_unfocused", [](const Preferences& p) { return i32{p.pause_unfocused}; },
     [](Preferences& p, i32 v) { p.pause_unfocused = v != 0; }},
    {"mute_unfocused", [](const Preferences& p) { return i32{p.mute_unfocused}; },
     [](Preferences& p, i32 v) { p.mute_unfocused = v != 0; }},
};

const Key* key_named(const std::string& name) {
    const auto found = std::find_if(std::begin(keys), std::end(keys), [&](const Key& k) { return name == k.name; });
    return found == std::end(keys) ? nullptr : found;
}

// The file's lines; none when it is missing or not a small regular file.
std::vector<std::string> file_lines() {
    constexpr std::uintmax_t longest_preferences = 64 * 1024;
    std::string text;
    std::vector<std::string> lines;
    const std::string path = preferences_path();
    if (path.empty() || read_whole_file(path, text, longest_preferences))
        return lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The line's first word, the key it would set.
std::string first_word(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    return word;
}

}  // namespace

// Each line on its own: a line that starts with a key this runtime knows gives its "key value"
// pairs up to the first that is malformed, and the next line is read whatever this one held, so
// one bad or unknown line costs only itself (and one kept for a later version says nothing here).
Preferences load_preferences() {
    Preferences preferences;
    for (const std::string& line : file_lines()) {
        if (!key_named(first_word(line)))
            continue;
        std::istringstream in(line);
        std::string name;
        i32 value = 0;
        while (in >> name >> value)
            if (const Key* key = key_named(name))
                key->set(preferences, value);
    }
    return preferences;
}

Preferences with_changes(Preferences kept, const Preferences& before, const Preferences& after) {
    for (const Key& key : keys)
        if (key.get(before) != key.get(after))
            key.set(kept, key.get(after));
    return kept;
}

// Every choice, then the lines this runtime does not know, as they were: a later version's
// settings, or a player's notes.
bool save_preferences(const Preferences& preferences, const std::string& data_folder) {
    const std::string path = preferences_path();
    if (path.empty())
        return false;
    std::string text;
    for (const Key& key : keys)
        text += std::string(key.name) + " " + std::to_string(key.get(preferences)) + "\n";
    for (const std::string& line : file_lines())
        if (const std::string word = first_word(line); !word.empty() && !key_named(word))
            text += line + "\n";
    return write_own_file(path, text, data_folder).empty();
}
