#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/audio_engine.h"

namespace {

constexpr double full_scale = 32767.0;
// The gain's slopes: down to a crest's level over 2 ms at most, back up to 1 over a quarter of a
// second at most.
constexpr double attack_step = 1.0 / (0.002 * AudioEngine::sample_rate_hz);
constexpr double release_step = 1.0 / (0.25 * AudioEngine::sample_rate_hz);

// Truncation toward zero as the x86 conversion does it: anything outside the 32-bit range, NaN
// included, becomes the most negative value. The clamp leaves -32768 out so both ends are equal.
i16 to_output_sample(double sum) {
    constexpr double above_max = 2147483648.0;
    i32 value = std::numeric_limits<i32>::min();
    if (sum > -above_max - 1.0 && sum < above_max)
        value = static_cast<i32>(sum);
    if (value > 32767)
        value = 32767;
    if (value < -32767)
        value = -32767;
    return static_cast<i16>(value);
}

// The largest gain that keeps the sum inside full scale; 1 for any sum inside (and for NaN).
double gain_needed(double sum) {
    const double magnitude = std::fabs(sum);
    return magnitude > full_scale ? full_scale / magnitude : 1.0;
}

double volume_factor(int percent) { return percent / 100.0; }

}  // namespace

double AudioEngine::next_sum(bool music_on, double music_factor, double voice_factor) {
    double music_sum = 0.0;
    if (music_on) {
        for (Voice& voice : voices) {
            if (!voice.active)
                continue;
            if (voice.wait <= 0.0)
                step_voice(voice);
            voice.wait -= ticks_per_sample;
            if (voice.audible())
                music_sum += voice.render();
        }
    }
    // Clips are added one by one after the music, the order the sum has always had.
    double sum = music_sum * music_factor;
    for (auto clip = clips.begin(); clip != clips.end();) {
        if (clip->finished()) {
            clip = clips.erase(clip);
            continue;
        }
        sum += clip->render() * voice_factor;
        ++clip;
    }
    return sum;
}

// A limiter that looks ahead to the end of the buffer: the gain never lets a sum pass full scale;
// it is down at a crest's level 1 ms before the crest (so the rise to it keeps its shape instead
// of being cut flat), reached along a 2 ms slope, and climbs back to 1 smoothly after it. A mix
// that stays inside never leaves gain 1, and x * 1.0 is x: its output is as without the limiter.
void AudioEngine::limit(std::span<double> sums) {
    // Most buffers stay inside with the gain at rest: nothing to do.
    const bool inside = std::all_of(sums.begin(), sums.end(), [](double sum) { return gain_needed(sum) == 1.0; });
    if (inside && limiter_gain == 1.0)
        return;
    constexpr std::size_t hold = AudioEngine::sample_rate_hz / 1000;
    limiter_needed.resize(sums.size());
    std::transform(sums.begin(), sums.end(), limiter_needed.begin(), gain_needed);
    limiter_ceiling.resize(sums.size());
    for (std::size_t i = 0; i < sums.size(); ++i) {
        const auto end = limiter_needed.begin() + static_cast<std::ptrdiff_t>(std::min(sums.size(), i + hold + 1));
        limiter_ceiling[i] = std::min(1.0, *std::min_element(limiter_needed.begin() + static_cast<std::ptrdiff_t>(i), end));
    }
    double ceiling = 1.0;  // nothing past the buffer is known yet
    for (std::size_t i = sums.size(); i-- > 0;) {
        ceiling = std::min(limiter_ceiling[i], ceiling + attack_step);
        limiter_ceiling[i] = ceiling;
    }
    for (std::size_t i = 0; i < sums.size(); ++i) {
        const double needed = limiter_needed[i];
        limiter_gain = std::min(limiter_ceiling[i], limiter_gain + release_step);
        // The crest the gain was set by lands on full scale itself, not a rounding below it.
        sums[i] = limiter_gain == needed && needed < 1.0 ? std::copysign(full_scale, sums[i]) : sums[i] * limiter_gain;
    }
}

void AudioEngine::mix(i16* buffer, int frames) {
    const std::lock_guard guard(lock);
    const bool music_on = music_playing && !music.empty();
    const double music_factor = volume_factor(music_volume);
    const double voice_factor = volume_factor(voice_volume);
    mix_sums.resize(static_cast<std::size_t>(frames));
    for (double& sum : mix_sums)
        sum = next_sum(music_on, music_factor, voice_factor);
    limit(mix_sums);
    for (int frame = 0; frame < frames; ++frame) {
        // Quiet still runs everything: the music and the clips go on at their own pace unheard.
        const i16 value = quiet ? 0 : to_output_sample(mix_sums[static_cast<std::size_t>(frame)]);
        buffer[2 * frame] = value;
        buffer[2 * frame + 1] = value;
    }
}
