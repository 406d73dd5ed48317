// The two-operator tone generator, against samples worked out from its formula by hand:
// sin(2π·k·f/44100 + 0.65·sin(2π·2k·f/44100)) · 0.9997^k · volume · 1800, truncated.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "audio_fixtures.h"

using namespace audio_fixtures;

namespace {

struct ToneCase {
    const char* name;
    Bytes events;
    std::map<int, i16> samples;  // frame -> output

    friend void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }
};

class MusicTone : public testing::TestWithParam<ToneCase> {};

TEST_P(MusicTone, SamplesMatchTheFormula) {
    AudioHarness h;
    h.write("FM01.FMU", fmu_song(0, GetParam().events));
    h.play_music(1);
    const std::vector<i16> out = h.render(2000);
    for (const auto& [frame, sample] : GetParam().samples)
        EXPECT_EQ(out[frame], sample) << "frame " << frame;
}

INSTANTIATE_TEST_SUITE_P(
    Music, MusicTone,
    testing::Values(
        ToneCase{"a4_at_the_default_volume",
                 {0x45, 0x18},
                 {{0, 0}, {1, 129}, {2, 254}, {3, 372}, {4, 479}, {5, 575}, {6, 657}, {7, 724},
                  {100, -28}, {1000, -213}, {1999, -341}}},
        ToneCase{"a5_at_the_volume_ceiling",
                 {0xF0, 0x7F, 0x51, 0x18},
                 {{0, 0}, {1, 407}, {2, 768}, {3, 1052}, {4, 1247}, {5, 1361}, {6, 1416}, {7, 1434},
                  {100, -91}, {1000, -633}, {1999, -768}}},
        // One tick at 120 bpm ends after 919 frames; the second note restarts the envelope
        // but carries the phases on, so it starts near a peak rather than at zero.
        ToneCase{"phases_run_on_across_notes", {0x45, 0x01, 0x45, 0x01}, {{919, 899}, {920, 898}, {921, 897}, {922, 897}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MusicTone, OnlyNotesBetween20HzAnd12kHzSound) {
    struct Case {
        u8 note;
        bool audible;
    };
    // Note 15 is 19.45 Hz, 16 is 20.60 Hz, 126 is 11,840 Hz, 127 is 12,544 Hz; note 0 is a rest.
    const Case cases[] = {{0, false}, {1, false}, {15, false}, {16, true}, {69, true}, {126, true}, {127, false}};
    for (const Case& c : cases) {
        AudioHarness h;
        h.write("FM01.FMU", fmu_song(0, {c.note, 0x18}));
        h.play_music(1);
        const std::vector<i16> out = h.render(200);
        const bool any = std::any_of(out.begin(), out.end(), [](i16 s) { return s != 0; });
        EXPECT_EQ(any, c.audible) << int{c.note};
        const Voice& v = h.engine.voices[0];
        if (!c.audible) {
            // A silent voice's oscillators and envelope stand still.
            EXPECT_EQ(v.carrier_phase, 0.0) << int{c.note};
            EXPECT_EQ(v.modulator_phase, 0.0) << int{c.note};
            EXPECT_EQ(v.env, 1.0) << int{c.note};
        } else {
            EXPECT_GE(v.carrier_phase, 0.0);
            EXPECT_LT(v.carrier_phase, 1.0);
            EXPECT_GE(v.modulator_phase, 0.0);
            EXPECT_LT(v.modulator_phase, 1.0);
        }
    }
}

}  // namespace
