#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fixed_width.h"
#include "state_io.h"

// One music tone generator: a carrier sine phase-modulated by a sine at twice its frequency,
// fed by the event stream at `pos`.
struct Voice {
    bool active = false;
    u16 start = 0;
    u16 loop = 0;
    u16 pos = 0;  // wraps at 65,536 like the file's offsets
    double wait = 0.0;  // ticks until the next event is read
    double carrier_phase = 0.0;  // cycles, 0 <= x < 1
    double modulator_phase = 0.0;
    double freq = 0.0;  // Hz
    double env = 0.0;
    double volume = 0.5;
    bool sounding = false;

    // Notes outside 20 Hz .. 12 kHz stay silent and their oscillators stand still.
    bool audible() const { return sounding && freq > 20.0 && freq < 12000.0; }
    // This frame's sample; advances the oscillators and the envelope.
    double render();
};

// A decoded voice recording, played once at its own rate.
struct VoiceClip {
    std::string file;  // the game's file it was decoded from, B_nn.VOC
    std::vector<i16> samples;
    u32 rate = 8000;  // Hz
    double pos = 0.0;  // in samples
    bool active = false;

    bool finished() const { return !active || pos >= static_cast<double>(samples.size()); }
    // This frame's contribution to the mix; steps `pos` by the nearest-lower-sample rule.
    double render();
};

// All sound of the run: the music sequencer with its ten tone voices and the voice clips, mixed
// into 16-bit stereo at 44,100 Hz for the host. The machine hands over the files it reads and
// calls play_music, stop_music and play_voice on the main thread; the host's audio thread calls
// mix. The engine touches no host device and no file: the shell feeds the device from mix.
//
// Where things live:
//   mixer.cpp          mix: voices and clips summed at their volumes, limited, truncated
//   music.cpp          play_music, stop_music
//   sequencer.cpp      step_voice: the FMU event interpreter
//   tone.cpp           Voice::render, the two-operator tone generator
//   voice_clips.cpp    play_voice, load_voc, VoiceClip::render
//   audio_state.cpp    serialize: the state a saved state carries
class AudioEngine {
public:
    static constexpr int sample_rate_hz = 44100;
    static constexpr int voice_count = 10;
    static constexpr std::size_t max_clips = 9;
    static constexpr int bytes_per_frame = 4;  // two channels of 16 bits
    // A song's tables hold 16-bit offsets: a longer file holds nothing they can reach.
    static constexpr std::size_t largest_song_file = 0x10000;
    // Far past any clip of the game (a block's length is 24 bits, at most 16 MiB); a longer file
    // is refused as a missing one is, instead of filling the host's memory.
    static constexpr std::size_t largest_clip_file = std::size_t{16} << 20;

    AudioEngine() = default;
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Plays an FMU file, the game's file of that name, from its start. One too short, too long or
    // without its signature leaves the current song playing.
    void play_music(std::string file, std::vector<u8> song);
    void stop_music();
    // Starts a Creative Voice File, the game's file of that name, beside those playing; one
    // without samples to play is skipped.
    void play_voice(std::string file, std::span<const u8> clip_file);

    // Fills `frames` stereo frames (2 × frames samples), holding `lock` for the whole buffer.
    void mix(i16* buffer, int frames);

    // Runs voice's events until a note or rest sets its wait. Called with `lock` held.
    void step_voice(Voice& voice);

    // Decodes a Creative Voice File into clip; true when it holds samples to play.
    static bool load_voc(std::span<const u8> file, VoiceClip& clip);

    static double ticks_per_sample_at(double tempo_bpm);

    // The song, the sequencer, every voice and every playing clip with its position, through a
    // state stream; takes `lock`. The song and the clips go by the names of their game files:
    // a load reads them again through game_file, unless the engine already holds them.
    void serialize(StateIo& io);

    // The game's file of that name, whole, when it can be read and is no longer than limit; set
    // by the machine, which knows the game's folder.
    std::function<std::optional<std::vector<u8>>(const std::string& file, std::size_t limit)> game_file;

    // The player's own levels, 0-100 (100 leaves the game's mix as it is), and silence while
    // the game runs ahead of time. Set from the main thread while the audio thread mixes.
    std::atomic<int> music_volume = 100;
    std::atomic<int> voice_volume = 100;
    std::atomic<bool> quiet = false;

    // Everything below is shared with the audio thread and guarded by `lock`, a plain mutex: the
    // engine does not care which thread mixes.
    std::mutex lock;
    std::string song_file;  // the game's file of the current song, FMnn.FMU
    std::vector<u8> music;  // the whole current FMU file
    std::array<Voice, voice_count> voices{};
    double tempo = 120.0;  // beats per minute
    double ticks_per_sample = 0.0;
    bool music_playing = false;
    std::deque<VoiceClip> clips;  // oldest first

private:
    // The song's file by its name, and its bytes only where no name says them (a state of the
    // first format, which held the bytes, loaded since); called with `lock` held.
    void carry_song(StateIo& io);
    void carry_clip(StateIo& io, VoiceClip& clip);
    // The bytes of the game file a loaded state names, or the stream failed, saying which.
    std::optional<std::vector<u8>> named_file(StateIo& io, const std::string& file, std::size_t limit) const;

    // The next output sample's sum at the player's volumes; called with `lock` held.
    double next_sum(bool music_on, double music_factor, double voice_factor);
    // A buffer's sums through the limiter, in place; called with `lock` held.
    void limit(std::span<double> sums);

    double limiter_gain = 1.0;   // 1 until a sum passes full scale
    std::vector<double> mix_sums;         // one buffer's sums, kept to spare the audio thread allocations
    std::vector<double> limiter_needed;   // the most gain each of them allows alone
    std::vector<double> limiter_ceiling;  // and looking ahead
};
