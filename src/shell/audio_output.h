#pragma once

// The host's audio device, fed by the engine: an SDL stream in the engine's format whose
// callback, on SDL's audio thread, asks the engine for the frames the device wants.

#include <SDL3/SDL_audio.h>

#include "audio/audio_engine.h"

class AudioOutput {
public:
    explicit AudioOutput(AudioEngine& engine_) : engine(engine_) {}
    ~AudioOutput() { close(); }
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Headless runs touch no host audio. False, with a message, when the host has no audio.
    bool open(bool headless);
    void close();

    // The open stream, or nullptr.
    SDL_AudioStream* stream() const { return stream_; }

private:
    AudioEngine& engine;
    SDL_AudioStream* stream_ = nullptr;
    bool audio_started = false;  // this output holds SDL's audio subsystem
};

// SDL's stream callback, the engine its user data: supplies what the stream asks for, rounded
// down to whole frames.
void SDLCALL audio_callback(void* engine, SDL_AudioStream* stream, int additional_amount, int total_amount);
