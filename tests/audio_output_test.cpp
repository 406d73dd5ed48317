// Sound end to end: a guest program starts a tune and a voice clip through the game's interrupts,
// the real program runs it in a window under Xvfb with SDL's disk audio driver, and the recorded
// 16-bit stereo stream must hold the tune's pitch and then the clip's samples.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "audio_fixtures.h"
#include "guest_run.h"
#include "xvfb.h"

using namespace audio_fixtures;

namespace {

std::vector<std::int16_t> left_channel(const std::filesystem::path& raw) {
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> left;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
        left.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                 static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    return left;
}

// The lag in frames, within [min_lag, max_lag], at which the window correlates best with itself.
int best_period(const std::vector<std::int16_t>& s, std::size_t from, std::size_t length, int min_lag, int max_lag) {
    int best = 0;
    double best_score = -1e300;
    for (int lag = min_lag; lag <= max_lag; ++lag) {
        double score = 0;
        for (std::size_t i = from; i < from + length; ++i)
            score += static_cast<double>(s[i]) * s[i + static_cast<std::size_t>(lag)];
        if (score > best_score) {
            best_score = score;
            best = lag;
        }
    }
    return best;
}

}  // namespace

TEST(AudioOutput, TuneAndVoiceClipReachTheAudioDevice) {
    const Xvfb x;
    ASSERT_TRUE(x.ready());
    const GameFolder game(guest_program("audio_play"));
    // A above middle C (440 Hz) held for four seconds; a clip of a 1 kHz square wave at 8000 Hz.
    write_file(game / "FM01.FMU", fmu_song(120, {69, 192, 0xFF}));
    Bytes square;
    for (int i = 0; i < 8000; ++i)
        square.push_back((i / 4) % 2 ? 0x00 : 0xFF);
    write_file(game / "B_01.VOC", voc_image({{1, sound_body(131, square)}}));  // 1,000,000 / 125 = 8000 Hz
    const std::filesystem::path raw = game / "out.raw";

    const RunResult r = run_quorvex({"--data-dir", game.path().string(), "--scale", "1"},
                                    windowed_environment(x.display()) + "SDL_AUDIO_DRIVER=disk SDL_AUDIO_DISK_OUTPUT_FILE=" +
                                        shell_quote(raw.string()) + " ");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::int16_t> left = left_channel(raw);
    ASSERT_GT(left.size(), 44100u) << r.output;

    // The tune: from its first sound, a period of 44100 / 440 = 100.2 frames.
    std::size_t start = 0;
    while (start < left.size() && left[start] == 0)
        ++start;
    ASSERT_LT(start + 20000, left.size());
    EXPECT_NEAR(best_period(left, start + 1000, 4410, 40, 400), 100, 1);

    // The clip: its two levels, 0xFF and 0x00 decoded and scaled by 0.9, and a 1 kHz period.
    std::size_t clip = start + 20000;
    while (clip < left.size() && left[clip] != 22860 && left[clip] != -23040)
        ++clip;
    ASSERT_LT(clip + 4410, left.size()) << "no clip samples in the recording";
    std::set<std::int16_t> levels(left.begin() + static_cast<std::ptrdiff_t>(clip),
                                  left.begin() + static_cast<std::ptrdiff_t>(clip + 4410));
    EXPECT_EQ(levels, (std::set<std::int16_t>{-23040, 22860}));
    EXPECT_NEAR(best_period(left, clip, 2205, 20, 200), 44, 1);
}
