/*
 * Passes the music, sequencer and clips through a state stream in one fixed order, under the lock
 * so the audio thread cannot mix halfway. The limiter's gain and the player's volumes are not
 * included.
 */
#include "audio/audio_engine.h"

namespace {

constexpr std::size_t longest_song = std::size_t{1} << 20;
// load_voc makes at most one sample per file byte and refuses files over 16 MiB, so its clips stay
// under this.
constexpr std::size_t longest_clip = std::size_t{16} << 20;

}  // namespace

void AudioEngine::serialize(StateIo& io) {
    const std::lock_guard guard(lock);
    io.vector(music, longest_song);
    for (Voice& v : voices) {
        io.value(v.active);
        io.value(v.start);
        io.value(v.loop);
        io.value(v.pos);
        io.value(v.wait);
        io.value(v.carrier_phase);
        io.value(v.modulator_phase);
        io.value(v.freq);
        io.value(v.env);
        io.value(v.volume);
        io.value(v.sounding);
    }
    io.value(tempo);
    io.value(ticks_per_sample);
    io.value(music_playing);
    io.sequence(clips, max_clips, [](StateIo& io, VoiceClip& clip) {
        io.vector(clip.samples, longest_clip);
        io.value(clip.rate);
        io.value(clip.pos);
        io.value(clip.active);
    });
}
