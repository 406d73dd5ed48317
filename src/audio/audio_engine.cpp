/*
 * Connects the engine to the host's sound output and files. Once open has resumed the stream, SDL
 * calls audio_callback, which mixes the whole frames asked for and hands them back to the stream.
 * close undoes open however far it got, and the destructor runs it too, so an explicit close
 * beforehand is harmless.
 */
#include "audio/audio_engine.h"

#include <SDL3/SDL_init.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "host_path.h"

namespace fs = std::filesystem;

AudioEngine::~AudioEngine() { close(); }

bool AudioEngine::open(bool headless) {
    if (headless)
        return true;
    if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
        std::fprintf(stderr, "[Audio] SDL_INIT_AUDIO failed: %s\n", SDL_GetError());
        return false;
    }
    // Set before the stream is opened, so that close still releases the subsystem when that step
    // fails.
    audio_started = true;
    const SDL_AudioSpec spec{SDL_AUDIO_S16LE, 2, sample_rate_hz};
    stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, audio_callback, this);
    if (!stream) {
        std::fprintf(stderr, "[Audio] SDL_OpenAudioDeviceStream failed: %s\n", SDL_GetError());
        return false;
    }
    // The device starts paused, so without this call no sound would be asked for.
    SDL_ResumeAudioStreamDevice(stream);
    return true;
}

// The engine releases only what it made: the stream, then its hold on the audio subsystem, so
// whatever else holds SDL may end before or after it.
void AudioEngine::close() {
    if (stream) {
        SDL_DestroyAudioStream(stream);
        stream = nullptr;
    }
    if (audio_started) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_started = false;
    }
}

void SDLCALL audio_callback(void* engine, SDL_AudioStream* stream, int additional_amount, int) {
    if (additional_amount < AudioEngine::bytes_per_frame)
        return;
    // A request of 10 bytes gives 2 frames: 4 samples, 8 bytes.
    const int frames = additional_amount / AudioEngine::bytes_per_frame;
    std::vector<i16> buffer(static_cast<std::size_t>(frames) * 2);
    static_cast<AudioEngine*>(engine)->mix(buffer.data(), frames);
    SDL_PutAudioStreamData(stream, buffer.data(), frames * AudioEngine::bytes_per_frame);
}

// The game asks in upper case.
std::string AudioEngine::find_file(const std::string& name) const {
    const fs::path found = find_entry(host_path(data_folder), name);
    return found.empty() ? std::string{} : utf8_text(found);
}

bool AudioEngine::read_whole_file(const std::string& path, std::vector<u8>& bytes, std::size_t limit) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(open_host_file(path, "rb"), std::fclose);
    if (!file || !host_seek(file.get(), 0, SEEK_END))
        return false;
    const std::int64_t size = host_tell(file.get());
    if (size < 0 || static_cast<std::uint64_t>(size) > limit || !host_seek(file.get(), 0, SEEK_SET))
        return false;
    // Earlier failures leave bytes as it was; a read error below returns false with the part
    // already read still in it.
    bytes.clear();
    u8 chunk[65536];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + count);
    // fread returns 0 at the end and on an error alike; ferror tells them apart.
    return !std::ferror(file.get());
}
