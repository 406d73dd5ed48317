#include <cstdio>
#include <cstring>
#include <optional>

#include "audio/audio_engine.h"

namespace {

constexpr std::size_t header_size = 56;
// A song's tables hold 16-bit offsets: a longer file holds nothing they can reach.
constexpr std::size_t largest_music_file = 0x10000;
constexpr std::size_t start_table = 16;
constexpr std::size_t loop_table = 36;
// The ninth stream exists in the files but the game's driver never played it.
constexpr int silent_voice = 8;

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

std::optional<int> song_file_number(u8 code) {
    for (const SongCodes& range : song_codes)
        if (code >= range.first && code <= range.last)
            return code - range.minus;
    return std::nullopt;
}

u16 read_u16(const std::vector<u8>& bytes, std::size_t offset) {
    return static_cast<u16>(bytes[offset] | bytes[offset + 1] << 8);
}

}  // namespace

double AudioEngine::ticks_per_sample_at(double tempo_bpm) {
    constexpr double ticks_per_beat = 24.0;
    constexpr double frames_per_minute = 60.0 * sample_rate_hz;
    return tempo_bpm * ticks_per_beat / frames_per_minute;
}

void AudioEngine::play_music(u8 song_code) {
    const std::optional<int> number = song_file_number(song_code);
    if (!number)
        return;
    char name[16];
    std::snprintf(name, sizeof name, "FM%02d.FMU", *number);
    const std::string path = find_file(name);
    if (path.empty())
        return;

    // Read and check outside the lock; a bad file leaves the current song playing.
    std::vector<u8> file;
    if (!read_whole_file(path, file, largest_music_file) || file.size() < header_size || std::memcmp(file.data(), "FMU1", 4) != 0)
        return;

    const std::lock_guard guard(lock);
    music = std::move(file);
    const u8 tempo_byte = music[4];
    tempo = tempo_byte != 0 ? tempo_byte : 120.0;
    ticks_per_sample = ticks_per_sample_at(tempo);
    for (int i = 0; i < voice_count; ++i) {
        Voice& voice = voices[i];
        voice = Voice{};
        const u16 start = read_u16(music, start_table + 2 * i);
        if (start == 0 || start >= music.size() || i == silent_voice)
            continue;
        const u16 loop = read_u16(music, loop_table + 2 * i);
        voice.active = true;
        voice.start = start;
        voice.pos = start;
        voice.loop = loop < music.size() && loop >= start ? loop : start;
    }
    music_playing = true;
}

void AudioEngine::stop_music() {
    const std::lock_guard guard(lock);
    music_playing = false;
    for (Voice& voice : voices)
        voice.active = false;
}
