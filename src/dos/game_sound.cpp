#include "dos/game_sound.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "host_path.h"

namespace {

// The game asks for songs by two numberings: the file number itself, and letters from "P" on.
struct SongCodes {
    u8 first;
    u8 last;
    u8 minus;  // file number = code - minus
};
constexpr SongCodes song_codes[] = {
    {0x01, 0x17, 0x00},
    {0x50, 0x51, 0x4F},  // "P", "Q"
    {0x53, 0x67, 0x50},  // "S" on; "R" selects nothing
};
constexpr int last_clip = 15;

std::optional<int> song_file_number(u8 code) {
    for (const SongCodes& range : song_codes)
        if (code >= range.first && code <= range.last)
            return code - range.minus;
    return std::nullopt;
}

// The empty path of a file not found opens nothing.
std::optional<std::vector<u8>> read_named(const std::string& folder, const char* name, std::size_t limit) {
    return read_sound_file(find_file(folder, name), limit);
}

}  // namespace

void play_song(AudioEngine& audio, const std::string& folder, u8 song_code) {
    const std::optional<int> number = song_file_number(song_code);
    if (!number)
        return;
    char name[16];
    std::snprintf(name, sizeof name, "FM%02d.FMU", *number);
    if (std::optional<std::vector<u8>> song = read_named(folder, name, AudioEngine::largest_song_file))
        audio.play_music(name, std::move(*song));
}

void play_voice_clip(AudioEngine& audio, const std::string& folder, int clip_number) {
    if (clip_number < 1 || clip_number > last_clip)
        return;
    char name[16];
    std::snprintf(name, sizeof name, "B_%02d.VOC", clip_number);
    if (const std::optional<std::vector<u8>> clip = read_named(folder, name, AudioEngine::largest_clip_file))
        audio.play_voice(name, *clip);
}

// The game asks in upper case.
std::string find_file(const std::string& folder, const std::string& name) {
    const std::filesystem::path found = find_entry(host_path(folder), name);
    return found.empty() ? std::string{} : utf8_text(found);
}

std::optional<std::vector<u8>> read_sound_file(const std::string& path, std::size_t limit) {
    std::string bytes;
    if (read_whole_file(path, bytes, limit))
        return std::nullopt;
    return std::vector<u8>(bytes.begin(), bytes.end());
}
