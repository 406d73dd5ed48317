/*
 * Connects the sound engine to the default playback device through an SDL stream, whose callback
 * pulls mixed samples whenever SDL wants more. The engine's address goes to that callback, so the
 * engine must outlive the stream.
 */
#include "shell/audio_output.h"

#include <SDL3/SDL_init.h>

#include <cstdio>
#include <vector>

bool AudioOutput::open(bool headless) {
    if (headless)
        return true;
    if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
        std::fprintf(stderr, "[Audio] SDL_INIT_AUDIO failed: %s\n", SDL_GetError());
        return false;
    }
    // Set before the stream is opened, so close() gives the subsystem back even when that fails.
    audio_started = true;
    const SDL_AudioSpec spec{SDL_AUDIO_S16LE, 2, AudioEngine::sample_rate_hz};
    stream_ = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, audio_callback, &engine);
    if (!stream_) {
        std::fprintf(stderr, "[Audio] SDL_OpenAudioDeviceStream failed: %s\n", SDL_GetError());
        return false;
    }
    // SDL opens the device paused; without this the callback brings no sound.
    SDL_ResumeAudioStreamDevice(stream_);
    return true;
}

// The output releases only what it made: the stream, then its hold on the audio subsystem, so
// whatever else holds SDL may end before or after it.
void AudioOutput::close() {
    if (stream_) {
        SDL_DestroyAudioStream(stream_);
        // Cleared so that a repeated close() does nothing.
        stream_ = nullptr;
    }
    if (audio_started) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_started = false;
    }
}

void SDLCALL audio_callback(void* engine, SDL_AudioStream* stream, int additional_amount, int) {
    if (additional_amount < AudioEngine::bytes_per_frame)
        return;
    // Rounded down to whole stereo frames, two samples each in the buffer.
    const int frames = additional_amount / AudioEngine::bytes_per_frame;
    std::vector<i16> buffer(static_cast<std::size_t>(frames) * 2);
    static_cast<AudioEngine*>(engine)->mix(buffer.data(), frames);
    SDL_PutAudioStreamData(stream, buffer.data(), frames * AudioEngine::bytes_per_frame);
}
