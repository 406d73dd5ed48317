// The engine's final mix stage: volumes, the limiter, truncation to 16 bits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio_fixtures.h"

using namespace audio_fixtures;

namespace {

TEST(AudioMix, TruncatesTowardZeroAndClampsSymmetrically) {
    struct Case {
        std::vector<i16> clip_samples;  // one steady clip each, weighted 0.9 in the mix
        i16 output;
    };
    // Truncation shows in 2 * 0.9 = 1.8 giving 1 and -1.8 giving -1. In the three-clip case the
    // first two alone reach 58,980.6, but the third brings the sum back to 29,490.3, so limiting
    // must follow the complete sum.
    const Case cases[] = {
        {{1}, 0},
        {{-1}, 0},
        {{2}, 1},
        {{-2}, -1},
        {{25400}, 22860},
        {{-25600}, -23040},
        {{-32768}, -29491},
        {{32767, 32767, -32767}, 29490},
        {{22222, 22222}, 32767},  // 39,999.6
        {{-22222, -22222}, -32767},
        {{25400, 25400}, 32767},
        {{-32768, -32768}, -32767},  // never -32768
    };
    for (const Case& c : cases) {
        // A new engine for each case keeps gain reduction caused by a loud case out of the next
        // one.
        AudioEngine engine;
        for (i16 sample : c.clip_samples)
            engine.clips.push_back(steady_clip(sample));
        i16 frame[2] = {};
        engine.mix(frame, 1);
        EXPECT_EQ(frame[0], c.output) << c.clip_samples.front();
        EXPECT_EQ(frame[1], c.output) << c.clip_samples.front();
    }
}

TEST(AudioMix, SumBeyondTheIntegerRangeIsLimitedToFullScale) {
    // Not reachable by any file: a voice driven far past its volume ceiling on purpose. The
    // limiter takes any sum past full scale to full scale, whatever its size.
    struct Case {
        double volume;
        i16 output;
    };
    // A negative volume turns the sine's positive peak into a negative one, so both limits are
    // reached from the same phase.
    const Case cases[] = {{1e3, 32767}, {-1e3, -32767}, {1e7, 32767}, {-1e7, -32767}};
    for (const Case& c : cases) {
        AudioEngine engine;
        engine.music = {0x45, 0x18};
        engine.music_playing = true;
        // The voice is set up by hand because the volume needed here is beyond what a song can ask
        // for.
        Voice& v = engine.voices[0];
        v.active = true;
        v.sounding = true;
        v.wait = 100.0;
        v.freq = 440.0;
        v.env = 1.0;
        v.volume = c.volume;
        v.carrier_phase = 0.25;  // sine at its peak, unmodulated at modulator phase 0
        i16 frame[2] = {};
        engine.mix(frame, 1);
        EXPECT_EQ(frame[0], c.output) << c.volume;
    }
}

// A clip of a sine at the output rate: `amplitude` at its peaks, `period` samples a cycle.
VoiceClip sine_clip(double amplitude, int period, int length) {
    VoiceClip clip;
    for (int i = 0; i < length; ++i)
        clip.samples.push_back(static_cast<i16>(amplitude * std::sin(2 * 3.14159265358979 * i / period)));
    clip.rate = AudioEngine::sample_rate_hz;
    clip.active = true;
    return clip;
}

// Keeps the even-numbered elements, which are the left channel. Engine state carries over between
// calls, so a second call continues from the gain and clip positions the first one left.
std::vector<i16> mix_left(AudioEngine& engine, int frames) {
    std::vector<i16> stereo(static_cast<std::size_t>(frames) * 2);
    engine.mix(stereo.data(), frames);
    std::vector<i16> left;
    for (std::size_t i = 0; i < stereo.size(); i += 2)
        left.push_back(stereo[i]);
    return left;
}

TEST(AudioMix, LimiterLeavesAMixInsideFullScaleAsItWas) {
    // Two clips whose weighted sum comes within a few samples of full scale and never past it.
    AudioEngine engine;
    // The highest possible sum is 2 * 18000 * 0.9 = 32,400, which is 367 below full scale, so the
    // limiter has no reason to act.
    const VoiceClip a = sine_clip(18000, 101, 20000);
    const VoiceClip b = sine_clip(18000, 101, 20000);
    engine.clips = {a, b};
    const std::vector<i16> out = mix_left(engine, 20000);
    // The expected value is the plain weighted sum, truncated. Even a gain slightly below 1 would
    // make some samples differ.
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], static_cast<i16>(a.samples[i] * 0.9 + b.samples[i] * 0.9)) << i;
}

TEST(AudioMix, LimiterNeverCutsALoudMixFlatAndRecoversItsGain) {
    // Two loud clips together reach 54,000: clamping cut every crest flat for dozens of samples.
    AudioEngine engine;
    const VoiceClip loud = sine_clip(30000, 100, 20000);
    engine.clips = {loud, loud};
    const std::vector<i16> out = mix_left(engine, 20000);
    int longest_run_at_full_scale = 0;
    int run = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Two identical clips at weight 0.9 each give 1.8 times one sample, the mix before
        // limiting.
        const double sum = 1.8 * loud.samples[i];
        // Limiting may shrink a sample to zero but must not flip its sign.
        ASSERT_TRUE((out[i] > 0) == (sum > 0.5) || out[i] == 0) << i;
        // The limiter may only reduce the magnitude; the extra 1 is slack for rounding.
        ASSERT_LE(std::abs(out[i]), std::abs(static_cast<int>(sum)) + 1) << i;
        run = std::abs(out[i]) == 32767 ? run + 1 : 0;
        longest_run_at_full_scale = std::max(longest_run_at_full_scale, run);
    }
    // Exactly 1 means that full scale is reached, so the gain is not cut too far, yet no two
    // neighbouring samples sit there as they would in a flattened crest.
    EXPECT_EQ(longest_run_at_full_scale, 1);
    // A quarter of a second after the last crest the gain is 1 again, exactly.
    VoiceClip quiet = steady_clip(1000);
    // Lengthened from 5000 samples so that the clip lasts through the 11,100 frames mixed below.
    quiet.samples.resize(12000, 1000);
    // The engine is kept and only its clips are replaced, so the reduced gain is still in force
    // when the quiet clip starts.
    engine.clips = {quiet};
    const std::vector<i16> after = mix_left(engine, 11100);
    // Less than 900 shows the gain has not jumped straight back; the last frame then has to be
    // exactly 1000 * 0.9.
    EXPECT_LT(after.front(), 900);
    EXPECT_EQ(after.back(), 900);
}

TEST(AudioMix, VolumesScaleMusicAndVoiceApartAndQuietKeepsTime) {
    AudioHarness h;
    h.write("FM01.FMU", fmu_song(0, {0x45, 0x18}));
    h.play_music(1);
    h.engine.clips.push_back(steady_clip(1000));
    h.engine.voice_volume = 0;
    const std::vector<i16> music_only = h.render(400);
    h.engine.clips.front().pos = 0;
    h.engine.music_volume = 0;
    h.engine.voice_volume = 50;
    for (i16 sample : h.render(400))
        ASSERT_EQ(sample, 450);
    h.engine.voice_volume = 100;
    h.engine.quiet = true;
    for (i16 sample : h.render(400))
        ASSERT_EQ(sample, 0);
    EXPECT_EQ(h.engine.clips.front().pos, 800.0);
    EXPECT_TRUE(std::any_of(music_only.begin(), music_only.end(), [](i16 s) { return s != 0; }));
}

TEST(AudioMix, SilenceWithoutMusicOrClips) {
    AudioHarness h;
    h.write("FM01.FMU", fmu_song(0, {0x45, 0x18}));
    for (i16 sample : h.render(1000))
        ASSERT_EQ(sample, 0);
    h.play_music(1);
    h.engine.stop_music();
    for (i16 sample : h.render(1000))
        ASSERT_EQ(sample, 0);
}

TEST(AudioMix, ClipsPlayWhileMusicIsStopped) {
    AudioHarness h;
    h.write("FM01.FMU", fmu_song(0, {0x45, 0x18}));
    h.play_music(1);
    h.engine.stop_music();
    h.engine.clips.push_back(steady_clip(100));
    for (i16 sample : h.render(100))
        ASSERT_EQ(sample, 90);
}

}  // namespace
