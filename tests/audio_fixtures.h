#pragma once

// FMU and Creative Voice File images built byte by byte, and an engine whose files come from a
// temporary data folder.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio_engine.h"
#include "dos/game_sound.h"
#include "temp_folder.h"

namespace audio_fixtures {

using Bytes = std::vector<std::uint8_t>;

inline void put_u16(Bytes& bytes, std::size_t offset, unsigned value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One event stream of an FMU file, laid out after the header in the order given.
struct FmuStream {
    int voice = 0;
    Bytes events;
    unsigned loop_from_start = 0;  // loop offset, relative to the stream's own start
};

// Offset 56 is where the first stream lands.
constexpr unsigned fmu_header_size = 56;

inline Bytes fmu_image(std::uint8_t tempo, const std::vector<FmuStream>& streams) {
    Bytes bytes(fmu_header_size, 0);
    bytes[0] = 'F';
    bytes[1] = 'M';
    bytes[2] = 'U';
    bytes[3] = '1';
    bytes[4] = tempo;
    for (const FmuStream& stream : streams) {
        const auto start = static_cast<unsigned>(bytes.size());
        put_u16(bytes, 16 + 2 * stream.voice, start);
        put_u16(bytes, 36 + 2 * stream.voice, start + stream.loop_from_start);
        bytes.insert(bytes.end(), stream.events.begin(), stream.events.end());
    }
    return bytes;
}

// A one-voice song on voice 0 looping to its start.
inline Bytes fmu_song(std::uint8_t tempo, const Bytes& events) { return fmu_image(tempo, {{0, events}}); }

struct VocBlock {
    std::uint8_t type = 1;
    Bytes body;
    std::optional<unsigned> claimed_length = std::nullopt;  // a length other than the body's, for damaged files
};

constexpr unsigned voc_header_size = 26;

// A Creative Voice File with its blocks in order; no terminator block unless one is listed.
inline Bytes voc_image(const std::vector<VocBlock>& blocks) {
    const std::string signature = "Creative Voice File\x1A";
    Bytes bytes(signature.begin(), signature.end());
    bytes.resize(voc_header_size, 0);
    put_u16(bytes, 20, voc_header_size);
    put_u16(bytes, 22, 0x010A);  // version 1.10
    put_u16(bytes, 24, 0x1129);  // its check word
    for (const VocBlock& block : blocks) {
        const unsigned length = block.claimed_length.value_or(static_cast<unsigned>(block.body.size()));
        bytes.push_back(block.type);
        bytes.push_back(static_cast<std::uint8_t>(length));
        bytes.push_back(static_cast<std::uint8_t>(length >> 8));
        bytes.push_back(static_cast<std::uint8_t>(length >> 16));
        bytes.insert(bytes.end(), block.body.begin(), block.body.end());
    }
    return bytes;
}

// A sound-data block body: time constant, codec 0, then the samples.
inline Bytes sound_body(std::uint8_t time_constant, const Bytes& samples) {
    Bytes body(2 + samples.size());
    body[0] = time_constant;
    std::copy(samples.begin(), samples.end(), body.begin() + 2);
    return body;
}

// A clip that plays `sample` for a long while at the output rate.
inline VoiceClip steady_clip(i16 sample) {
    VoiceClip clip;
    clip.samples.assign(5000, sample);
    clip.rate = AudioEngine::sample_rate_hz;
    clip.active = true;
    return clip;
}

// An engine playing the files of a fresh temporary folder as the game asks for them, driven
// without a host device.
struct AudioHarness {
    TempFolder folder;
    std::string data_folder = folder.path().string() + "/";
    AudioEngine engine;

    void write(const std::string& name, const Bytes& bytes) const { write_file(folder / name, bytes); }
    void play_music(u8 song_code) { play_song(engine, data_folder, song_code); }
    void play_voice(int clip_number) { play_voice_clip(engine, data_folder, clip_number); }

    // Mixes `frames` frames and returns the left channel, checking that the right one matches it.
    std::vector<std::int16_t> render(int frames) {
        std::vector<std::int16_t> stereo(static_cast<std::size_t>(frames) * 2);
        engine.mix(stereo.data(), frames);
        std::vector<std::int16_t> left(static_cast<std::size_t>(frames));
        int unequal = 0;
        for (int i = 0; i < frames; ++i) {
            left[i] = stereo[2 * i];
            unequal += stereo[2 * i] != stereo[2 * i + 1];
        }
        EXPECT_EQ(unequal, 0) << "left and right differ";
        return left;
    }
};

}  // namespace audio_fixtures
