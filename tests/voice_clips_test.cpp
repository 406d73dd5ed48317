// Creative Voice File decoding, clip requests and their resampling in the mixer.

#include <gtest/gtest.h>

#include <cstdio>

#include "audio_fixtures.h"

using namespace audio_fixtures;

namespace {

// The number is padded to two digits, so clip 3 is B_03.VOC, while 100 widens to B_100.VOC.
std::string voc_name(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "B_%02d.VOC", number);
    return name;
}

// The tail is appended raw, with no block header added, so a stray fragment can follow well-formed
// blocks.
Bytes with_tail(Bytes bytes, const Bytes& tail) {
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// Bytes 20 and 21 of a Creative Voice header hold the offset of the first block, normally 26, just
// past the header.
Bytes with_first_block_at(Bytes bytes, unsigned offset) {
    put_u16(bytes, 20, offset);
    return bytes;
}

// The offset must lie inside the image, since operator[] checks nothing.
Bytes with_byte(Bytes bytes, std::size_t offset, u8 value) {
    bytes[offset] = value;
    return bytes;
}

// Sample byte 80h + i decodes to 200 × i.
Bytes ramp(int count) {
    Bytes bytes(count);
    // The byte wraps after 128 steps, from FFh back to 80h, so the decoded values run from 0 to
    // 25400 and start over. ramp_samples wraps at the same point and must be changed together with
    // this.
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<u8>(0x80 + i % 0x80);
    return bytes;
}
std::vector<i16> ramp_samples(int count) {
    std::vector<i16> samples(count);
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<i16>(200 * (i % 0x80));
    return samples;
}

// One image and what load_voc should make of it. When loaded is false, rate and samples are not
// compared, so those cases leave them zero and empty.
struct VocCase {
    // Becomes the test's suffix through the lambdas below, so it may hold only letters, digits and
    // underscores, and must be unique within its suite.
    const char* name;
    Bytes file;
    bool loaded;
    u32 rate;
    std::vector<i16> samples;

    // googletest finds this by argument-dependent lookup and prints the name in place of the
    // object's contents.
    friend void PrintTo(const VocCase& c, std::ostream* os) { *os << c.name; }
};

class VoiceDecode : public testing::TestWithParam<VocCase> {};

TEST_P(VoiceDecode, BlocksToSamples) {
    const VocCase& c = GetParam();
    VoiceClip clip;
    EXPECT_EQ(AudioEngine::load_voc(c.file, clip), c.loaded);
    // A rejected file must leave the clip inactive as well as return false.
    EXPECT_EQ(clip.active, c.loaded);
    if (c.loaded) {
        EXPECT_EQ(clip.rate, c.rate);
        EXPECT_EQ(clip.samples, c.samples);
        EXPECT_EQ(clip.pos, 0.0);
    }
}

const Bytes two = {0x80, 0x81};
const std::vector<i16> two_samples = {0, 200};

// From 80h up, the rate is 1000000 / (256 - constant), rounded down: A6h is 166, giving 1000000 /
// 90 = 11111, and 80h gives 7812.5, hence 7812. Lower constants fall back to 8000 Hz.
INSTANTIATE_TEST_SUITE_P(
    VoiceTimeConstants, VoiceDecode,
    testing::Values(VocCase{"a6_is_11111_hz", voc_image({{1, sound_body(0xA6, two)}}), true, 11111, two_samples},
                    VocCase{"9c_is_10000_hz", voc_image({{1, sound_body(0x9C, two)}}), true, 10000, two_samples},
                    VocCase{"80_is_7812_hz", voc_image({{1, sound_body(0x80, two)}}), true, 7812, two_samples},
                    VocCase{"ff_is_a_million_hz", voc_image({{1, sound_body(0xFF, two)}}), true, 1000000, two_samples},
                    VocCase{"below_80_is_8000_hz", voc_image({{1, sound_body(0x7F, two)}}), true, 8000, two_samples},
                    VocCase{"zero_is_8000_hz", voc_image({{1, sound_body(0x00, two)}}), true, 8000, two_samples}),
    [](const auto& info) { return std::string(info.param.name); });

// A clip has one rate for all its blocks: with A6h and then 9Ch the whole clip plays at 10000 Hz.
// A type 1 body needs two bytes before its samples, so a lone 9Ch is skipped and sets no rate. The
// 70000-byte block needs the third length byte, since the low two alone would give 4464.
INSTANTIATE_TEST_SUITE_P(
    VoiceBlocks, VoiceDecode,
    testing::Values(
        VocCase{"sample_mapping", voc_image({{2, {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF}}}), true, 8000,
                {-25600, -25400, -200, 0, 25200, 25400}},
        VocCase{"continuation_alone_plays_at_8000", voc_image({{2, two}}), true, 8000, two_samples},
        VocCase{"continuation_keeps_the_rate", voc_image({{1, sound_body(0xA6, {0x90})}, {2, {0x70}}}), true, 11111,
                {3200, -3200}},
        VocCase{"last_sound_block_sets_the_rate",
                voc_image({{1, sound_body(0xA6, {0x90})}, {1, sound_body(0x9C, {0x70})}}), true, 10000, {3200, -3200}},
        VocCase{"empty_sound_block_sets_the_rate", voc_image({{1, sound_body(0x9C, {})}, {2, two}}), true, 10000,
                two_samples},
        VocCase{"sound_block_of_one_byte_is_skipped", voc_image({{1, {0x9C}}, {2, two}}), true, 8000, two_samples},
        VocCase{"sound_block_of_no_bytes_is_skipped", voc_image({{1, {}}, {2, two}}), true, 8000, two_samples},
        VocCase{"empty_continuation_is_skipped", voc_image({{2, {}}, {2, two}}), true, 8000, two_samples},
        VocCase{"other_types_are_skipped", voc_image({{8, {0x01, 0x02, 0x03, 0x04}}, {2, two}}), true, 8000,
                two_samples},
        VocCase{"terminator_ends_the_blocks", voc_image({{2, two}, {0, {}}, {2, {0x00}}}), true, 8000, two_samples},
        VocCase{"length_uses_all_three_bytes", voc_image({{2, ramp(70000)}}), true, 8000, ramp_samples(70000)}),
    [](const auto& info) { return std::string(info.param.name); });

// Damage at the end costs only the damaged block, so some of these cases still load. A 26-byte
// header, a 4-byte block header and two samples make exactly 32 bytes; one sample fewer gives 31
// and is refused. A third value in a block is the length it claims: 100 with three bytes present
// drops the block whole, without keeping those three.
INSTANTIATE_TEST_SUITE_P(
    VoiceBadInput, VoiceDecode,
    testing::Values(
        VocCase{"no_samples_at_all", voc_image({{1, sound_body(0xA6, {})}, {2, {}}}), false, 0, {}},
        VocCase{"no_sound_blocks", voc_image({{8, {0x01, 0x02}}}), false, 0, {}},
        VocCase{"empty_file", {}, false, 0, {}},
        VocCase{"shorter_than_32_bytes", voc_image({{2, {0x90}}}), false, 0, {}},
        VocCase{"exactly_32_bytes", voc_image({{2, two}}), true, 8000, two_samples},
        VocCase{"wrong_signature", with_byte(voc_image({{2, two}}), 0, 'c'), false, 0, {}},
        VocCase{"truncated_last_block_is_dropped",
                voc_image({{2, two}, {2, {0x90, 0x90, 0x90}, 100}}), true, 8000, two_samples},
        VocCase{"only_block_truncated", voc_image({{1, sound_body(0xA6, {0x90, 0x90}), 0xFFFFFF}}), false, 0, {}},
        VocCase{"block_header_cut_short", with_tail(voc_image({{2, two}}), {0x02, 0x05, 0x00}), true, 8000,
                two_samples},
        VocCase{"first_block_past_the_end", with_first_block_at(voc_image({{2, two}}), 0xFFFF), false, 0, {}},
        VocCase{"first_block_inside_the_header", with_first_block_at(voc_image({{2, two}}), 0), false, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VoiceRequest, OnlyClipsOneToFifteen) {
    struct Case {
        int number;
        bool plays;
    };
    const Case cases[] = {{-1, false}, {0, false}, {1, true}, {15, true}, {16, false}, {100, false}};
    for (const Case& c : cases) {
        AudioHarness h;
        // Files exist for 0, 16 and 100 too, so those are refused for their number and not for
        // want of a file.
        for (int n : {0, 1, 15, 16, 100})
            h.write(voc_name(n), voc_image({{2, two}}));
        h.play_voice(c.number);
        EXPECT_EQ(h.engine.clips.size(), c.plays ? 1u : 0u) << c.number;
    }
}

TEST(VoiceRequest, AtMostNineClipsAndTheOldestMakesWay) {
    AudioHarness h;
    // The first sample marks the clip: number n starts with 200 × n.
    for (int n = 1; n <= 10; ++n)
        h.write(voc_name(n), voc_image({{2, {static_cast<u8>(0x80 + n)}}, {2, two}}));
    for (int n = 1; n <= 10; ++n)
        h.play_voice(n);
    ASSERT_EQ(h.engine.clips.size(), AudioEngine::max_clips);
    // Clip 1 has gone and the rest keep their order, so index 0 holds clip 2 (400) and the last
    // holds clip 10 (2000).
    for (std::size_t i = 0; i < h.engine.clips.size(); ++i)
        EXPECT_EQ(h.engine.clips[i].samples[0], 200 * static_cast<int>(i + 2)) << i;
}

TEST(VoiceRequest, SameClipTwicePlaysTwice) {
    AudioHarness h;
    h.write(voc_name(3), voc_image({{2, {0x90, 0x90}}}));
    h.play_voice(3);
    h.play_voice(3);
    ASSERT_EQ(h.engine.clips.size(), 2u);
    // The gain of 0.9 is applied to each clip before they are summed: 2880 twice makes 5760.
    EXPECT_EQ(h.render(1)[0], 2 * static_cast<int>(3200 * 0.9));
}

TEST(VoiceRequest, DamagedFileIsNotStarted) {
    AudioHarness h;
    h.write(voc_name(1), voc_image({{2, two}, {2, two}}));
    h.play_voice(1);
    // The only block claims 50 bytes but has two, so nothing in the file can be played.
    h.write(voc_name(2), voc_image({{2, two, 50}}));
    h.play_voice(2);
    ASSERT_EQ(h.engine.clips.size(), 1u);
    // Four samples identify the survivor as clip 1, with its two blocks joined.
    EXPECT_EQ(h.engine.clips[0].samples.size(), 4u);
}

TEST(VoiceResampling, EachSampleHeldForFiveOrSixFramesAt8000Hz) {
    // 44,100 / 8000 = 5.5125 frames per sample: sample i covers frames ceil(5.5125 i) onwards.
    AudioHarness h;
    h.write(voc_name(1), voc_image({{2, ramp(40)}}));
    h.play_voice(1);
    // Sample 21 starts at frame 116 and would last to frame 121, so 120 frames cut its run short.
    // That is why only the 21 whole runs before it are compared.
    const std::vector<i16> out = h.render(120);

    std::vector<int> runs;
    std::vector<i16> values;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Neighbouring samples of the ramp differ, so a change of value marks the start of the
        // next sample.
        if (i == 0 || out[i] != out[i - 1]) {
            runs.push_back(0);
            values.push_back(out[i]);
        }
        ++runs.back();
    }
    const std::vector<int> expected_runs = {6, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5};
    ASSERT_GE(runs.size(), expected_runs.size());
    EXPECT_EQ(std::vector<int>(runs.begin(), runs.begin() + expected_runs.size()), expected_runs);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], static_cast<i16>(200 * i * 0.9)) << i;  // no interpolation
}

TEST(VoiceResampling, FinishedClipLeavesTheList) {
    // Ten samples at 8000 Hz: the last is heard on frame 55, and on frame 56 the clip is gone.
    AudioHarness h;
    h.write(voc_name(1), voc_image({{2, ramp(10)}}));
    h.play_voice(1);
    // Ten samples last 55.125 frames, so frame 55 still falls in the last one, whose value is 9 ×
    // 200 = 1800.
    const std::vector<i16> out = h.render(56);
    EXPECT_EQ(out[55], static_cast<i16>(1800 * 0.9));
    // The clip stays listed after its last audible frame; it is dropped only when the next frame
    // is rendered.
    EXPECT_EQ(h.engine.clips.size(), 1u);
    EXPECT_EQ(h.render(1)[0], 0);
    EXPECT_TRUE(h.engine.clips.empty());
}

}  // namespace
