// The FMU event interpreter: events, durations, loops, the event budget and timing.

#include <gtest/gtest.h>

#include <cmath>

#include "audio_fixtures.h"

using namespace audio_fixtures;

namespace {

// Equal temperament with note 69 at 440 Hz; twelve notes up, note 81 gives 880 Hz.
double note_hz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// What one step_voice call leaves behind, starting from wait 0.
struct Step {
    unsigned pos;  // relative to the stream's start
    double wait;
    bool sounding;
    double freq;
    // The volume a voice has until an F0h event changes it.
    double volume = 0.5;
};

struct StepCase {
    const char* name;
    Bytes events;
    // Counted from the stream's first byte, not from the start of the file as in the header.
    unsigned loop_from_start;
    std::vector<Step> steps;

    friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
};

class MusicSteps : public testing::TestWithParam<StepCase> {};

TEST_P(MusicSteps, EventsUpToTheNextNoteOrRest) {
    const StepCase& c = GetParam();
    AudioHarness h;
    h.write("FM01.FMU", fmu_image(0, {{0, c.events, c.loop_from_start}}));
    h.play_music(1);
    // A reference, so each step goes on from the position, frequency and volume the previous one
    // left.
    Voice& v = h.engine.voices[0];
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& want = c.steps[i];
        // Ends the current note at once, so the wait afterwards is exactly the new event's
        // duration.
        v.wait = 0.0;
        h.engine.step_voice(v);
        EXPECT_TRUE(v.active) << "step " << i;
        // Positions in the engine are file offsets, hence the header size added here.
        EXPECT_EQ(v.pos, fmu_header_size + want.pos) << "step " << i;
        EXPECT_EQ(v.wait, want.wait) << "step " << i;
        EXPECT_EQ(v.sounding, want.sounding) << "step " << i;
        EXPECT_EQ(v.freq, want.freq) << "step " << i;
        EXPECT_EQ(v.volume, want.volume) << "step " << i;
    }
}

// Note bytes 45h (69) and 51h (81) in the events below.
const double a4 = 440.0;
const double a5 = 880.0;

// A step reads through commands until a note or a rest. A missing duration lasts 24 ticks and a
// zero one lasts 1. Running off the end, even inside a command's parameters, goes on at the loop
// just as FFh does, which is why several cases repeat their first note. F0h sets the volume to its
// parameter / 127, held between 0.05 and 0.8: 6 / 127 = 0.047 is raised to 0.05, and 102 / 127 =
// 0.803 is lowered to 0.8. Without its parameter it uses 64.
INSTANTIATE_TEST_SUITE_P(
    Music, MusicSteps,
    testing::Values(
        StepCase{"note", {0x45, 0x18}, 0, {{2, 24, true, a4}}},
        StepCase{"zero_duration_is_one_tick", {0x45, 0x00}, 0, {{2, 1, true, a4}}},
        StepCase{"note_without_duration_lasts_a_beat", {0x45}, 0, {{1, 24, true, a4}}},
        StepCase{"note_zero_is_silent", {0x00, 0x05}, 0, {{2, 5, false, note_hz(0)}}},
        StepCase{"rest_keeps_the_frequency", {0x45, 0x02, 0xD2, 0x03}, 0, {{2, 2, true, a4}, {4, 3, false, a4}}},
        StepCase{"rest_without_duration_lasts_a_beat", {0x45, 0x02, 0xD2}, 0, {{2, 2, true, a4}, {3, 24, false, a4}}},
        StepCase{"command_with_one_byte", {0x90, 0x05, 0x45, 0x18}, 0, {{4, 24, true, a4}}},
        StepCase{"e0_skips_two", {0xE0, 0x01, 0x02, 0x45, 0x04}, 0, {{5, 4, true, a4}}},
        StepCase{"f6_skips_three", {0xF6, 0x01, 0x02, 0x03, 0x51, 0x04}, 0, {{6, 4, true, a5}}},
        StepCase{"fe_has_no_parameter", {0xFE, 0xFE, 0x45, 0x02}, 0, {{4, 2, true, a4}}},
        StepCase{"e0_past_the_end_stops_there", {0x45, 0x01, 0xE0, 0x01}, 0, {{2, 1, true, a4}, {2, 1, true, a4}}},
        StepCase{"f6_past_the_end_stops_there", {0x45, 0x01, 0xF6, 0x01, 0x02}, 0,
                 {{2, 1, true, a4}, {2, 1, true, a4}}},
        StepCase{"command_at_the_very_end", {0x45, 0x01, 0x90}, 0, {{2, 1, true, a4}, {2, 1, true, a4}}},
        StepCase{"ff_continues_at_the_loop", {0xD2, 0x01, 0x45, 0x03, 0xFF}, 2,
                 {{2, 1, false, 0.0}, {4, 3, true, a4}, {4, 3, true, a4}}},
        StepCase{"end_of_data_continues_at_the_loop", {0xD2, 0x01, 0x45, 0x03}, 2,
                 {{2, 1, false, 0.0}, {4, 3, true, a4}, {4, 3, true, a4}}},
        StepCase{"volume_floor", {0xF0, 0x00, 0x45, 0x01}, 0, {{4, 1, true, a4, 0.05}}},
        StepCase{"volume_just_under_the_floor", {0xF0, 0x06, 0x45, 0x01}, 0, {{4, 1, true, a4, 0.05}}},
        StepCase{"volume_just_over_the_floor", {0xF0, 0x07, 0x45, 0x01}, 0, {{4, 1, true, a4, 7 / 127.0}}},
        StepCase{"volume_mid", {0xF0, 0x40, 0x45, 0x01}, 0, {{4, 1, true, a4, 64 / 127.0}}},
        StepCase{"volume_just_under_the_ceiling", {0xF0, 0x65, 0x45, 0x01}, 0, {{4, 1, true, a4, 101 / 127.0}}},
        StepCase{"volume_just_over_the_ceiling", {0xF0, 0x66, 0x45, 0x01}, 0, {{4, 1, true, a4, 0.8}}},
        StepCase{"volume_ceiling", {0xF0, 0x7F, 0x45, 0x01}, 0, {{4, 1, true, a4, 0.8}}},
        StepCase{"volume_at_the_very_end", {0x45, 0x01, 0xF0}, 0, {{2, 1, true, a4}, {2, 1, true, a4, 64 / 127.0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MusicSteps, LoopOutsideTheFileEndsTheVoice) {
    struct Case {
        const char* name;
        Bytes events;
        u16 loop;
    };
    // Zero lies inside the file but still ends the voice: as a loop offset it is not a place to
    // continue.
    const Case cases[] = {
        {"end of data", {0x45, 0x01}, 0xFFFF},
        {"ff with loop zero", {0x45, 0x01, 0xFF}, 0},
        {"ff with loop past the end", {0x45, 0x01, 0xFF}, 0x1000},
    };
    for (const Case& c : cases) {
        AudioHarness h;
        h.write("FM01.FMU", fmu_song(0, c.events));
        h.play_music(1);
        Voice& v = h.engine.voices[0];
        v.loop = c.loop;  // play_music never installs such a loop; a damaged state must still end cleanly
        // The first step plays the note and does not touch the loop; the second one runs into the
        // end of the data or FFh and needs it.
        h.engine.step_voice(v);
        EXPECT_TRUE(v.active) << c.name;
        v.wait = 0.0;
        h.engine.step_voice(v);
        EXPECT_FALSE(v.active) << c.name;
    }
}

// A song's offsets are 16 bits: a 64 KiB file is the longest they address, and the stream wraps
// at its end; a longer file is skipped as a missing one is.
TEST(MusicSteps, StreamWrapsAtOffsetFFFF) {
    Bytes file = fmu_image(0, {});
    file.resize(0x10000, 0);
    // Start and loop of voice 0 both point at the file's last two bytes, which hold commands
    // without parameters.
    put_u16(file, 16, 0xFFFE);
    put_u16(file, 36, 0xFFFE);
    file[0xFFFE] = 0xFE;
    file[0xFFFF] = 0xFE;
    AudioHarness h;
    h.write("FM01.FMU", file);
    h.play_music(1);
    Voice& v = h.engine.voices[0];
    // One call consumes both commands, wraps to offset 0 and takes the first two bytes of the file
    // as a note and its duration.
    h.engine.step_voice(v);
    // Past FFFFh the stream reads the header: "F" as note 70 lasting "M" (77) ticks.
    EXPECT_EQ(v.pos, 2);
    EXPECT_EQ(v.freq, note_hz('F'));
    EXPECT_EQ(v.wait, 'M');

    file.push_back(0);
    // A new harness, because the first one still holds the song it loaded.
    AudioHarness longer;
    longer.write("FM01.FMU", file);
    longer.play_music(1);
    EXPECT_TRUE(longer.engine.music.empty());
}

// Frames at which voice 0 read a note or rest: its wait goes up only then.
std::vector<long> event_frames(AudioHarness& h, long frames) {
    std::vector<long> found;
    // One frame is two samples, left and right.
    i16 out[2];
    for (long frame = 0; frame < frames; ++frame) {
        const double before = h.engine.voices[0].wait;
        h.engine.mix(out, 1);
        // Each frame lowers the wait by a small fraction of a tick, while an event adds at least
        // one whole tick, so a rise can only mean an event.
        if (h.engine.voices[0].wait > before)
            found.push_back(frame);
    }
    return found;
}

TEST(MusicTiming, BeatLengthFollowsTempo) {
    struct Case {
        u8 tempo_byte;
        std::vector<long> frames;
    };
    // At tempo 120 a beat is 24 * 918.75 = 22050 frames, and at 60 it is twice that.
    const Case cases[] = {
        {0, {0, 22050, 44100}},
        {120, {0, 22050, 44100}},
        {60, {0, 44100, 88200}},
    };
    for (const Case& c : cases) {
        AudioHarness h;
        h.write("FM01.FMU", fmu_song(c.tempo_byte, {0x45, 0x18}));
        h.play_music(1);
        // Runs one frame past the last expected number, so that frame itself is included.
        EXPECT_EQ(event_frames(h, c.frames.back() + 1), c.frames) << int{c.tempo_byte};
    }
}

TEST(MusicTiming, NoDriftOverAlongRun) {
    // At tempo 13 a tick lasts 110250 / 13 = 8480.77 frames, never a whole number; were the
    // overshoot dropped, 500 notes would end 115 frames late.
    AudioHarness h;
    h.write("FM01.FMU", fmu_song(13, {0x45, 0x01, 0x51, 0x01}));
    h.play_music(1);
    constexpr int notes = 500;
    constexpr double frames_per_tick = 110250.0 / 13;
    // 500 ticks last 4240384.6 frames; cut to whole frames, the run ends just before note 500
    // would start, which leaves notes 0 to 499.
    const std::vector<long> frames = event_frames(h, static_cast<long>(notes * frames_per_tick));
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(notes));
    // A note can start only on a whole frame, so up to one frame of difference is allowed, but it
    // must not grow with the note number.
    for (int i = 0; i < notes; ++i)
        ASSERT_LE(std::abs(frames[i] - i * frames_per_tick), 1.0) << "note " << i;
}

TEST(MusicBudget, SixtyFourEventsPerFrame) {
    struct Case {
        int fe_count;
        long note_frame;
    };
    // The note itself counts as an event: 63 commands and the note fit into frame 0, while 64
    // commands use up that frame and push the note into frame 1. With 128 commands two frames are
    // used up.
    const Case cases[] = {{0, 0}, {63, 0}, {64, 1}, {127, 1}, {128, 2}};
    for (const Case& c : cases) {
        // Parentheses are needed: braces would make a list of two bytes instead of fe_count
        // copies.
        Bytes events(c.fe_count, 0xFE);
        events.insert(events.end(), {0x45, 0x18, 0xFF});
        AudioHarness h;
        h.write("FM01.FMU", fmu_song(0, events));
        h.play_music(1);
        // Three frames reach the note in every case, and its 24 ticks are far too long for the
        // stream to loop meanwhile.
        const std::vector<long> frames = event_frames(h, 3);
        ASSERT_FALSE(frames.empty()) << c.fe_count;
        EXPECT_EQ(frames.front(), c.note_frame) << c.fe_count;
        // Frames spent looking for the note still count against it.
        EXPECT_NEAR(h.engine.voices[0].wait, 24 - 3 * h.engine.ticks_per_sample, 1e-12) << c.fe_count;
    }
}

TEST(MusicBudget, StreamThatNeverReachesANoteIsRetriedEveryFrame) {
    Bytes events(10, 0xFE);
    events.push_back(0xFF);
    AudioHarness h;
    h.write("FM01.FMU", fmu_song(0, events));
    h.play_music(1);
    const Voice& v = h.engine.voices[0];

    h.render(1);
    // Every event here is one byte long, so the position is the event count modulo 11: 64 % 11 =
    // 9.
    EXPECT_EQ(v.pos, fmu_header_size + 64 % 11);  // 64 events around an 11-event loop
    // With no note to raise it, the wait sinks below zero by one frame's share of a tick each
    // frame.
    double wait = -h.engine.ticks_per_sample;
    EXPECT_EQ(v.wait, wait);
    for (i16 sample : h.render(999))
        ASSERT_EQ(sample, 0);
    // Subtracts step by step instead of multiplying, so that the rounding matches the engine's and
    // the exact comparison below holds.
    for (int frame = 1; frame < 1000; ++frame)
        wait -= h.engine.ticks_per_sample;
    // An exhausted budget does not end the voice; it stays active but silent and tries again in
    // the next frame.
    EXPECT_TRUE(v.active);
    EXPECT_FALSE(v.sounding);
    EXPECT_EQ(v.wait, wait);
    // After 1000 frames of 64 events the position is 64000 % 11 = 2, so no frame skipped its
    // search or exceeded its budget.
    EXPECT_EQ(v.pos, fmu_header_size + 64000 % 11);
}

}  // namespace
