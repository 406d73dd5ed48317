/*
 * Starts and stops the song the mixer plays: the FMU header becomes a tempo and each voice's start
 * and loop offsets, set under the engine's lock so the audio thread never meets a half-changed
 * song.
 */
#include <cstring>
#include <utility>

#include "audio/audio_engine.h"

namespace {

// The loop table ends here, 36 + 2 * 10 = 56, so a song of this size holds both tables whole.
constexpr std::size_t header_size = 56;
constexpr char signature[] = "FMU1";
constexpr std::size_t start_table = 16;
constexpr std::size_t loop_table = 36;
// The ninth stream exists in the files but the game's driver never played it.
constexpr int silent_voice = 8;

u16 read_u16(const std::vector<u8>& bytes, std::size_t offset) {
    return static_cast<u16>(bytes[offset] | bytes[offset + 1] << 8);
}

}  // namespace

double AudioEngine::ticks_per_sample_at(double tempo_bpm) {
    // At 120 beats a minute: 2,880 / 2,646,000, about 0.00109 ticks a sample.
    constexpr double ticks_per_beat = 24.0;
    constexpr double frames_per_minute = 60.0 * sample_rate_hz;
    return tempo_bpm * ticks_per_beat / frames_per_minute;
}

void AudioEngine::play_music(std::string file, std::vector<u8> song) {
    // Checked outside the lock; a bad file leaves the current song playing.
    if (song.size() < header_size || song.size() > largest_song_file ||
        std::memcmp(song.data(), signature, sizeof signature - 1) != 0)
        return;

    const std::lock_guard guard(lock);
    song_file = std::move(file);
    music = std::move(song);
    const u8 tempo_byte = music[4];
    tempo = tempo_byte != 0 ? tempo_byte : 120.0;
    ticks_per_sample = ticks_per_sample_at(tempo);
    for (int i = 0; i < voice_count; ++i) {
        Voice& voice = voices[i];
        // This puts wait back to 0, so the voice reads its first event on the next mixed frame.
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
    // The song's bytes and name stay, so a saved state still carries them.
    music_playing = false;
    for (Voice& voice : voices)
        voice.active = false;
}
