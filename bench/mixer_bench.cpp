// Mixes one second of audio with all ten music voices sounding and prints its cost.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "audio/audio_engine.h"

int main() {
    constexpr int rounds = 20;
    constexpr int frames = AudioEngine::sample_rate_hz;
    constexpr int callback_frames = 1024;  // a typical device request

    // One stream shared by all voices: short notes climbing an octave, so the sequencer runs
    // every few hundred frames as it would in a busy song. Voice i starts i notes in.
    AudioEngine engine;
    engine.music = {0xF0, 0x60};
    for (u8 note = 60; note < 72; ++note)
        engine.music.insert(engine.music.end(), {note, 0x01});
    engine.music.push_back(0xFF);
    engine.tempo = 120.0;
    engine.ticks_per_sample = AudioEngine::ticks_per_sample_at(engine.tempo);
    engine.music_playing = true;
    for (int i = 0; i < AudioEngine::voice_count; ++i) {
        Voice& voice = engine.voices[i];
        voice.active = true;
        voice.start = 2;
        voice.loop = 2;
        voice.pos = static_cast<u16>(2 + 2 * i);
    }

    std::vector<i16> buffer(2 * callback_frames);
    double best_ms = 1e30;
    long checksum = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto begin = std::chrono::steady_clock::now();
        for (int done = 0; done < frames; done += callback_frames) {
            engine.mix(buffer.data(), std::min(callback_frames, frames - done));
            checksum += buffer[0];
        }
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - begin;
        if (elapsed.count() < best_ms)
            best_ms = elapsed.count();
    }
    int sounding = 0;
    for (const Voice& voice : engine.voices)
        sounding += voice.audible();
    std::printf("mixer: %.3f ms per second of audio (%.2f%% of one core)\n", best_ms, best_ms / 10.0);
    std::fprintf(stderr, "(%d voices sounding, best of %d rounds, checksum %ld)\n", sounding, rounds, checksum);
    return 0;
}
