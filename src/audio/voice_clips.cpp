#include <cstring>
#include <utility>

#include "audio/audio_engine.h"

namespace {

constexpr char signature[] = "Creative Voice File";
constexpr std::size_t minimum_file_size = 32;
constexpr std::size_t first_block_offset = 20;
constexpr std::size_t block_header_size = 4;  // type and a 24-bit length
constexpr double clip_gain = 0.9;

enum BlockType : u8 {
    terminator = 0,
    sound_data = 1,  // time constant, codec, samples
    sound_continuation = 2,  // samples at the current rate
};

// The time constant is 256 - 1,000,000 / rate; small constants are not trusted.
u32 rate_from_time_constant(u8 time_constant) {
    return time_constant >= 128 ? 1000000u / (256u - time_constant) : 8000u;
}

// Unsigned 8-bit samples, centred and scaled; the codec byte is not honoured.
void append_samples(std::vector<i16>& samples, const u8* bytes, std::size_t count) {
    samples.reserve(samples.size() + count);
    for (std::size_t i = 0; i < count; ++i)
        samples.push_back(static_cast<i16>((bytes[i] - 128) * 200));
}

}  // namespace

double VoiceClip::render() {
    const double sample = samples[static_cast<std::size_t>(pos)] * clip_gain;
    pos += static_cast<double>(rate) / AudioEngine::sample_rate_hz;
    return sample;
}

bool AudioEngine::load_voc(std::span<const u8> file, VoiceClip& clip) {
    if (file.size() < minimum_file_size || file.size() > largest_clip_file ||
        std::memcmp(file.data(), signature, sizeof signature - 1) != 0)
        return false;

    std::size_t c = file[first_block_offset] | file[first_block_offset + 1] << 8;
    clip.rate = 8000;
    while (c < file.size()) {
        const u8 type = file[c];
        if (type == terminator || file.size() - c < block_header_size)
            break;
        const std::size_t length = file[c + 1] | file[c + 2] << 8 | file[c + 3] << 16;
        const std::size_t body = c + block_header_size;
        // A block cut short by the end of the file is dropped whole.
        if (body + length > file.size())
            break;
        if (type == sound_data && length > 1) {
            clip.rate = rate_from_time_constant(file[body]);
            append_samples(clip.samples, file.data() + body + 2, length - 2);
        } else if (type == sound_continuation) {
            append_samples(clip.samples, file.data() + body, length);
        }
        c = body + length;
    }
    clip.pos = 0.0;
    clip.active = !clip.samples.empty();
    return clip.active;
}

void AudioEngine::play_voice(std::string file, std::span<const u8> clip_file) {
    VoiceClip clip;
    if (!load_voc(clip_file, clip))
        return;
    clip.file = std::move(file);

    const std::lock_guard guard(lock);
    if (clips.size() >= max_clips)
        clips.pop_front();
    clips.push_back(std::move(clip));
}
