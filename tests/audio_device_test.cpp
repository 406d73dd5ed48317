// The shell's audio output: the host device opened, or left alone, and the stream callback that
// feeds it from the engine.

#include <gtest/gtest.h>

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>

#include <chrono>
#include <thread>

#include "audio_fixtures.h"
#include "shell/audio_output.h"

using namespace audio_fixtures;

namespace {

// Headless opening succeeds with no stream to feed. The zero from SDL_WasInit relies on tests that
// start the audio subsystem shutting it down again, as the device test below does.
TEST(AudioOpen, HeadlessTouchesNoHostAudio) {
    AudioEngine engine;
    AudioOutput output(engine);
    EXPECT_TRUE(output.open(true));
    EXPECT_EQ(output.stream(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST(AudioOpen, NoAudioDriverFailsWithAMessage) {
    // No SDL driver has this name, so initialisation fails even on a host with sound; the reset at
    // the end gives later tests the normal choice back.
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "no-such-driver");
    AudioEngine engine;
    AudioOutput output(engine);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(output.open(false));
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error.rfind("[Audio] SDL_INIT_AUDIO failed: ", 0), 0u) << error;
    EXPECT_EQ(output.stream(), nullptr);
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
}

TEST(AudioOpen, DeviceThreadConsumesClipsWhileRequestsArrive) {
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    AudioHarness h;
    h.write("B_01.VOC", voc_image({{1, sound_body(0xD3, Bytes(500, 0xC0))}}));  // 22,222 Hz, 23 ms
    AudioOutput output(h.engine);
    ASSERT_TRUE(output.open(false));
    ASSERT_NE(output.stream(), nullptr);
    for (int i = 0; i < 20; ++i)
        h.play_voice(1);
    bool drained = false;
    // Polls for about 5 seconds at most. The guard is taken after the sleep and dropped at the end
    // of each pass, so the list is read under the lock without holding that lock through the
    // sleep.
    for (int wait_ms = 0; wait_ms < 5000 && !drained; wait_ms += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::lock_guard guard(h.engine.lock);
        drained = h.engine.clips.empty();
    }
    EXPECT_TRUE(drained);
    output.close();
    EXPECT_EQ(output.stream(), nullptr);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
}

class AudioCallback : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(AudioCallback, SuppliesWholeFramesOnly) {
    const auto [asked_bytes, supplied_bytes] = GetParam();
    const SDL_AudioSpec spec{SDL_AUDIO_S16LE, 2, AudioEngine::sample_rate_hz};
    SDL_AudioStream* stream = SDL_CreateAudioStream(&spec, &spec);
    ASSERT_NE(stream, nullptr) << SDL_GetError();
    AudioEngine engine;
    engine.clips.push_back(steady_clip(1000));

    audio_callback(&engine, stream, asked_bytes, asked_bytes);
    ASSERT_EQ(SDL_GetAudioStreamAvailable(stream), supplied_bytes);
    // The two spare samples keep the buffer non-empty when nothing is supplied, and -1 cannot pass
    // for the expected 900.
    std::vector<i16> data(supplied_bytes / 2 + 2, -1);
    ASSERT_EQ(SDL_GetAudioStreamData(stream, data.data(), supplied_bytes), supplied_bytes);
    for (int i = 0; i < supplied_bytes / 2; ++i)
        ASSERT_EQ(data[i], 900) << i;
    // The clip advanced by exactly the frames supplied.
    EXPECT_EQ(engine.clips.front().pos, supplied_bytes / AudioEngine::bytes_per_frame);
    SDL_DestroyAudioStream(stream);
}

// A frame is two 16-bit channels, 4 bytes: 7 asked gives one frame, and 4099 gives 1024 frames or
// 4096 bytes. The largest case takes 1025 of the clip's 5000 samples, so the clip is still there
// to inspect.
INSTANTIATE_TEST_SUITE_P(Audio, AudioCallback,
                         testing::Values(std::pair{0, 0}, std::pair{3, 0}, std::pair{4, 4}, std::pair{7, 4},
                                         std::pair{4099, 4096}, std::pair{4100, 4100}));

}  // namespace
