// Song selection, FMU header parsing and the stop request.

#include <gtest/gtest.h>

#include <cstdio>

#include "audio_fixtures.h"

using namespace audio_fixtures;

namespace {

// Two digits with a leading zero: 1 gives FM01.FMU and 23 gives FM23.FMU. The result has 8
// characters, well within the buffer.
std::string fmu_name(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "FM%02d.FMU", number);
    return name;
}

struct SongCodeCase {
    u8 code;
    int file_number;  // 0: the request is ignored

    // GoogleTest finds this by argument lookup and uses it to print the parameter; without the int
    // conversion a u8 would print as a character.
    friend void PrintTo(const SongCodeCase& c, std::ostream* os) { *os << "code " << int{c.code}; }
};

class MusicSongCodes : public testing::TestWithParam<SongCodeCase> {};

// All 23 files exist, so a wrongly mapped code loads another song and shows its number as the
// tempo instead of failing to find a file.
TEST_P(MusicSongCodes, SelectFileOrIgnore) {
    AudioHarness h;
    // Each file announces itself through its tempo byte.
    for (int n = 1; n <= 23; ++n)
        h.write(fmu_name(n), fmu_song(static_cast<u8>(n), {0x45, 0x18}));
    h.play_music(GetParam().code);
    if (GetParam().file_number == 0) {
        EXPECT_FALSE(h.engine.music_playing);
        EXPECT_TRUE(h.engine.music.empty());
        // The tempo before any song has been loaded.
        EXPECT_EQ(h.engine.tempo, 120.0);
    } else {
        EXPECT_TRUE(h.engine.music_playing);
        EXPECT_EQ(h.engine.tempo, GetParam().file_number);
    }
}

// The values sit at the edges of the accepted codes. 01h to 17h name files 1 to 23 directly. In
// the upper group 50h and 51h give files 1 and 2, 52h gives nothing, and from 53h the file is the
// code less 50h: 67h - 50h = 23.
INSTANTIATE_TEST_SUITE_P(Music, MusicSongCodes,
                         testing::Values(SongCodeCase{0x00, 0}, SongCodeCase{0x01, 1}, SongCodeCase{0x17, 23},
                                         SongCodeCase{0x18, 0}, SongCodeCase{0x4F, 0}, SongCodeCase{0x50, 1},
                                         SongCodeCase{0x51, 2}, SongCodeCase{0x52, 0}, SongCodeCase{0x53, 3},
                                         SongCodeCase{0x67, 23}, SongCodeCase{0x68, 0}, SongCodeCase{0xFF, 0}));

// A beat has 24 ticks and a minute 60 * 44100 = 2646000 frames, so tempo 120 gives 120 * 24 /
// 2646000 ticks per frame. A tempo byte of 0 means 120. The doubles are compared exactly, so even
// a reordered calculation in the engine can fail here.
TEST(MusicTempo, TempoByteSetsTicksPerSample) {
    struct Case {
        u8 tempo_byte;
        double tempo;
        double ticks_per_sample;
    };
    const Case cases[] = {
        {0, 120.0, 0.0010884353741496598},
        {120, 120.0, 0.0010884353741496598},
        {60, 60.0, 60 * 24 / 2646000.0},
        {255, 255.0, 255 * 24 / 2646000.0},
    };
    for (const Case& c : cases) {
        AudioHarness h;
        h.write("FM01.FMU", fmu_song(c.tempo_byte, {0x45, 0x18}));
        h.play_music(1);
        EXPECT_EQ(h.engine.tempo, c.tempo) << int{c.tempo_byte};
        EXPECT_EQ(h.engine.ticks_per_sample, c.ticks_per_sample) << int{c.tempo_byte};
    }
}

// Raw start and loop offsets for one voice of a 100-byte file.
struct VoiceSetupCase {
    const char* name;
    int voice;
    unsigned start;
    unsigned loop;
    bool active;
    // Compared only when the voice is expected to be active.
    u16 expected_loop;

    friend void PrintTo(const VoiceSetupCase& c, std::ostream* os) { *os << c.name; }
};

class MusicVoiceSetup : public testing::TestWithParam<VoiceSetupCase> {};

TEST_P(MusicVoiceSetup, StartAndLoopOffsets) {
    const VoiceSetupCase& c = GetParam();
    Bytes file = fmu_image(0, {});
    // Fills the rest of the file with note bytes, so that a start offset there points at playable
    // data.
    file.resize(100, 0x45);
    // The header holds ten 16-bit start offsets from byte 16 and ten loop offsets from byte 36;
    // voice 9 uses bytes 34 and 54.
    put_u16(file, 16 + 2 * c.voice, c.start);
    put_u16(file, 36 + 2 * c.voice, c.loop);
    AudioHarness h;
    h.write("FM01.FMU", file);
    h.play_music(1);

    const Voice& v = h.engine.voices[c.voice];
    EXPECT_EQ(v.active, c.active);
    if (c.active) {
        EXPECT_EQ(v.start, c.start);
        EXPECT_EQ(v.pos, c.start);
        EXPECT_EQ(v.loop, c.expected_loop);
    }
    // The other start offsets are zero, which means no stream, so those voices must stay off.
    for (int i = 0; i < AudioEngine::voice_count; ++i)
        EXPECT_TRUE(i == c.voice || !h.engine.voices[i].active) << i;
}

// A start must lie inside the file: 99 is the last valid one of 100 bytes. A loop before the start
// or at the file's end is replaced by the start, so 59 and 100 both become 60. Voice index 8 stays
// off even with offsets that suit index 9.
INSTANTIATE_TEST_SUITE_P(Music, MusicVoiceSetup,
                         testing::Values(VoiceSetupCase{"no_stream", 0, 0, 0, false, 0},
                                         VoiceSetupCase{"start_at_file_size", 0, 100, 60, false, 0},
                                         VoiceSetupCase{"start_past_end", 3, 0xFFFF, 60, false, 0},
                                         VoiceSetupCase{"loop_inside", 2, 60, 80, true, 80},
                                         VoiceSetupCase{"loop_at_start", 9, 60, 60, true, 60},
                                         VoiceSetupCase{"loop_before_start", 1, 60, 59, true, 60},
                                         VoiceSetupCase{"loop_at_file_size", 0, 60, 100, true, 60},
                                         VoiceSetupCase{"last_byte", 0, 99, 0, true, 99},
                                         VoiceSetupCase{"ninth_voice_never_plays", 8, 60, 60, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MusicPlay, BadFilesLeaveTheCurrentSongPlaying) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes wrong_magic = fmu_song(0, {0x45, 0x18});
    wrong_magic[3] = '2';
    // One byte less than a complete header.
    Bytes short_header = fmu_image(0, {});
    short_header.pop_back();
    const Case cases[] = {
        {"empty", {}},
        {"shorter than the header", short_header},
        {"wrong magic", wrong_magic},
    };
    for (const Case& c : cases) {
        AudioHarness h;
        h.write("FM01.FMU", fmu_song(90, {0x45, 0x18}));
        h.write("FM02.FMU", c.bytes);
        h.play_music(1);
        // Moves the voice past its first event, so its position and wait differ from those of a
        // freshly started song and a restart would be noticed.
        h.render(100);
        // A copy, because the engine's own voice may change with the next request.
        const Voice before = h.engine.voices[0];
        h.play_music(2);
        EXPECT_EQ(h.engine.tempo, 90.0) << c.name;
        EXPECT_TRUE(h.engine.music_playing) << c.name;
        EXPECT_EQ(h.engine.voices[0].pos, before.pos) << c.name;
        EXPECT_EQ(h.engine.voices[0].wait, before.wait) << c.name;
    }
}

// A file of just the header is valid: it counts as playing although no voice has a stream, and the
// output is silence.
TEST(MusicPlay, HeaderOnlyFileIsMusicWithoutVoices) {
    AudioHarness h;
    h.write("FM01.FMU", fmu_image(0, {}));
    h.play_music(1);
    EXPECT_TRUE(h.engine.music_playing);
    for (i16 sample : h.render(1000))
        ASSERT_EQ(sample, 0);
}

TEST(MusicPlay, MissingFileOrFolderChangesNothingQuietly) {
    AudioHarness h;
    h.data_folder = (h.folder / "absent").string() + "/";
    // Covers both requests, since neither a missing song nor a missing voice clip may print a
    // message.
    testing::internal::CaptureStderr();
    h.play_music(1);
    h.play_voice(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(h.engine.music_playing);
    EXPECT_TRUE(h.engine.clips.empty());
}

TEST(MusicPlay, RequestRestartsTheSongFromTheBeginning) {
    AudioHarness h;
    h.write("FM01.FMU", fmu_song(0, {0x45, 0x01, 0x51, 0x01}));
    h.play_music(1);
    // A tick at tempo 120 lasts 918.75 frames, so the second note runs from frame 919 to 1837.
    h.render(1500);  // into the second note
    EXPECT_EQ(h.engine.voices[0].freq, 880.0);
    // Code 50h selects the same file as code 1.
    h.play_music(0x50);
    EXPECT_EQ(h.engine.voices[0].pos, fmu_header_size);
    EXPECT_EQ(h.engine.voices[0].wait, 0.0);
    EXPECT_EQ(h.engine.voices[0].env, 0.0);
    // The request only rewinds the voice; the first note's frequency is set when the next frame
    // reads it.
    h.render(1);
    EXPECT_EQ(h.engine.voices[0].freq, 440.0);
}

TEST(MusicPlay, StopSilencesVoicesAndKeepsTheSongInMemory) {
    AudioHarness h;
    h.write("FM01.FMU", fmu_song(0, {0x45, 0x18}));
    h.play_music(1);
    const std::vector<i16> playing = h.render(100);
    // Frame 0 would not do here, as the tone starts at phase zero and its first sample is 0 even
    // while playing.
    EXPECT_NE(playing[50], 0);
    h.engine.stop_music();
    EXPECT_FALSE(h.engine.music_playing);
    for (const Voice& v : h.engine.voices)
        EXPECT_FALSE(v.active);
    // The song's bytes stay loaded after a stop, so an empty buffer cannot serve as the sign that
    // nothing plays.
    EXPECT_FALSE(h.engine.music.empty());
    for (i16 sample : h.render(1000))
        ASSERT_EQ(sample, 0);
}

}  // namespace
