// Reads what SDL's disk audio driver recorded (16-bit little-endian stereo at 44100 Hz), for the
// window tests.
//
//   audio_probe REC clip CLIP_U8        where the clip's 8-bit unsigned samples stand in the left
//                                       channel, each held for some frames and scaled by one
//                                       gain: prints "clip at SECONDS gain G", else "no clip"
//   audio_probe REC tones FROM TO F...  for each frequency, how far its power over FROM..TO
//                                       seconds stands above a quarter tone either side of it,
//                                       in whole decibels, a line a frequency
//   audio_probe REC start               when the first sound begins, in seconds
//   audio_probe REC length              the recording's length in whole seconds

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double rate = 44100.0;

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "audio_probe: %s\n", why);
    std::exit(2);
}

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read a file");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<int> left_channel(const std::string& bytes) {
    std::vector<int> left;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
        left.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                 static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    return left;
}

struct Run {
    int value;
    std::size_t start;
};

// Each run of equal values once, with where it starts.
std::vector<Run> runs(const std::vector<int>& samples) {
    std::vector<Run> out;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (out.empty() || out.back().value != samples[i])
            out.push_back({samples[i], i});
    return out;
}

// The clip's samples in order, each held for a few frames at one gain. Its first half second is
// not matched, since the music it follows may still be dying away; its trailing silence neither.
void find_clip(const std::vector<int>& left, const std::string& clip_bytes) {
    std::vector<int> clip;
    for (const char c : clip_bytes)
        clip.push_back(static_cast<std::uint8_t>(c) - 128);
    while (!clip.empty() && clip.back() == 0)
        clip.pop_back();
    const std::vector<Run> wanted = runs(clip);
    const std::vector<Run> got = runs(left);
    std::size_t skip = 0;
    while (skip < wanted.size() && (wanted[skip].start < 4000 || wanted[skip].value == 0))
        ++skip;
    if (skip >= wanted.size())
        fail("the clip is too short");
    for (std::size_t at = 0; at + (wanted.size() - skip) <= got.size(); ++at) {
        if (got[at].value % wanted[skip].value != 0)
            continue;
        const int gain = got[at].value / wanted[skip].value;
        if (gain <= 0)
            continue;
        std::size_t i = skip;
        while (i < wanted.size() && got[at + i - skip].value == wanted[i].value * gain)
            ++i;
        if (i == wanted.size()) {
            // Back to where the clip's first sample fell: 8000 Hz samples at 44100 frames a second.
            const double seconds = got[at].start / rate - wanted[skip].start / 8000.0;
            std::printf("clip at %.2f gain %d\n", seconds, gain);
            return;
        }
    }
    std::printf("no clip\n");
}

// The power at one frequency over a span, Hann-windowed (Goertzel).
double power_at(const std::vector<int>& s, std::size_t from, std::size_t to, double hz) {
    const double w = 2.0 * std::numbers::pi * hz / rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    const double n = static_cast<double>(to - from);
    for (std::size_t i = from; i < to; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i - from) / n);
        const double s0 = s[i] * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

std::size_t frame_at(const std::vector<int>& left, const char* seconds) {
    const double at = std::atof(seconds) * rate;
    return std::min(left.size(), static_cast<std::size_t>(std::max(0.0, at)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        fail("usage: audio_probe REC clip CLIP_U8 | tones FROM TO F... | start | length");
    const std::vector<int> left = left_channel(read_file(argv[1]));
    const std::string command = argv[2];
    if (command == "clip" && argc == 4) {
        find_clip(left, read_file(argv[3]));
    } else if (command == "tones" && argc >= 6) {
        const std::size_t from = frame_at(left, argv[3]), to = frame_at(left, argv[4]);
        if (to <= from)
            fail("an empty span");
        for (int i = 5; i < argc; ++i) {
            const double hz = std::atof(argv[i]);
            const double quarter = std::pow(2.0, 1.0 / 24.0);
            const double beside = (power_at(left, from, to, hz / quarter) + power_at(left, from, to, hz * quarter)) / 2;
            std::printf("%.0f\n", 10.0 * std::log10((power_at(left, from, to, hz) + 1.0) / (beside + 1.0)));
        }
    } else if (command == "start" && argc == 3) {
        const auto sound = std::find_if(left.begin(), left.end(), [](int sample) { return sample != 0; });
        if (sound == left.end())
            fail("silence");
        std::printf("%.3f\n", static_cast<double>(sound - left.begin()) / rate);
    } else if (command == "length" && argc == 3) {
        std::printf("%.0f\n", std::floor(static_cast<double>(left.size()) / rate));
    } else {
        fail("unknown command");
    }
    return 0;
}
