#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "audio/audio_engine.h"

namespace {

// What the sequencer sets: waits of a duration byte at most, notes up to 12.5 kHz, volumes in
// the volume command's range, a tempo byte's tempos.
constexpr double longest_wait = 255.0;
constexpr double highest_frequency = 13000.0;
constexpr double least_volume = 0.05;
constexpr double most_volume = 0.8;
constexpr double fastest_tempo = 255.0;
// A clip's rate comes from a time constant of 128 to 255.
constexpr u32 slowest_clip_rate = 1000000 / 128;
constexpr u32 fastest_clip_rate = 1000000;

bool within(double value, double least, double most) { return value >= least && value <= most; }

// The names the game's sound requests give: FMnn.FMU and B_nn.VOC, never a path. Empty names no
// file (a song or clip a state of the first format brought as bytes).
constexpr std::size_t longest_file_name = 12;  // 8.3
bool plain_file_name(const std::string& name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    }) && name.find("..") == std::string::npos;
}

}  // namespace

std::optional<std::vector<u8>> AudioEngine::named_file(StateIo& io, const std::string& file, std::size_t limit) const {
    std::optional<std::vector<u8>> bytes = game_file ? game_file(file, limit) : std::nullopt;
    if (!bytes)
        io.fail("it plays the game's file " + file + ", and the file can't be read now");
    return bytes;
}

// Format 1 held the song's bytes; later formats its file's name, and the bytes only for a song
// no name says. A load keeps the bytes it holds when the name is the one it plays.
void AudioEngine::carry_song(StateIo& io) {
    if (io.format() > first_state_format) {
        std::string file = song_file;
        io.text(file, longest_file_name);
        io.require(plain_file_name(file), "a sound file's name");
        if (io.loading() && !io.failed() && !file.empty() && (file != song_file || music.empty())) {
            if (std::optional<std::vector<u8>> bytes = named_file(io, file, largest_song_file))
                music = std::move(*bytes);
        }
        if (io.loading())
            song_file = file;
        if (!file.empty())
            return;
    }
    io.vector(music, largest_song_file);
}

// As the song: by the name of its file, decoded again on a load, or as samples where no name says.
void AudioEngine::carry_clip(StateIo& io, VoiceClip& clip) {
    if (io.format() > first_state_format) {
        io.text(clip.file, longest_file_name);
        io.require(plain_file_name(clip.file), "a sound file's name");
        if (!clip.file.empty()) {
            if (io.loading() && !io.failed()) {
                const std::optional<std::vector<u8>> bytes = named_file(io, clip.file, largest_clip_file);
                if (bytes && !load_voc(*bytes, clip))
                    io.fail("it plays the game's file " + clip.file + ", and the file holds no sound now");
            }
            return;
        }
    }
    io.vector(clip.samples, largest_clip_file);
}

void AudioEngine::serialize(StateIo& io) {
    const std::lock_guard guard(lock);
    carry_song(io);
    for (Voice& v : voices) {
        io.value(v.active);
        io.value(v.start);
        io.value(v.loop);
        io.value(v.pos);
        io.value(v.wait);
        io.value(v.carrier_phase);
        io.value(v.modulator_phase);
        io.value(v.freq);
        io.value(v.env);
        io.value(v.volume);
        io.value(v.sounding);
        io.require(v.start <= music.size() && v.loop <= music.size() && v.pos <= music.size(), "a music position");
        // A wait sinks below zero while a song reads only commands, but never without end.
        io.require(std::isfinite(v.wait) && v.wait <= longest_wait && v.carrier_phase >= 0.0 && v.carrier_phase < 1.0 &&
                   v.modulator_phase >= 0.0 && v.modulator_phase < 1.0 && within(v.freq, 0.0, highest_frequency) &&
                   within(v.env, 0.0, 1.0) && within(v.volume, least_volume, most_volume),
                   "a music voice");
    }
    io.value(tempo);
    io.value(ticks_per_sample);
    io.value(music_playing);
    // Before the first song the ticks are 0; the margin spares a state another build rounded apart.
    io.require(within(tempo, 1.0, fastest_tempo) &&
                   within(ticks_per_sample, 0.0, ticks_per_sample_at(fastest_tempo + 1.0)),
               "a tempo");
    io.sequence(clips, max_clips, [this](StateIo& io, VoiceClip& clip) {
        // A clip holds a sample for each byte of its file at most.
        carry_clip(io, clip);
        io.value(clip.rate);
        io.value(clip.pos);
        io.value(clip.active);
        // A clip steps past its last sample once, and stays there until the mixer drops it.
        const double last_step = static_cast<double>(clip.rate) / sample_rate_hz;
        io.require(clip.rate >= slowest_clip_rate && clip.rate <= fastest_clip_rate &&
                   within(clip.pos, 0.0, static_cast<double>(clip.samples.size()) + last_step),
                   "a voice clip");
    });
}
