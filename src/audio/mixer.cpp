#include <limits>

#include "audio/audio_engine.h"

namespace {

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

}  // namespace

void AudioEngine::mix(i16* buffer, int frames) {
    const std::lock_guard guard(lock);
    const bool music_on = music_playing && !music.empty();
    for (int frame = 0; frame < frames; ++frame) {
        double sum = 0.0;
        if (music_on) {
            for (Voice& voice : voices) {
                if (!voice.active)
                    continue;
                if (voice.wait <= 0.0)
                    step_voice(voice);
                voice.wait -= ticks_per_sample;
                if (voice.audible())
                    sum += voice.render();
            }
        }
        for (auto clip = clips.begin(); clip != clips.end();) {
            if (clip->finished()) {
                clip = clips.erase(clip);
                continue;
            }
            sum += clip->render();
            ++clip;
        }
        const i16 value = to_output_sample(sum);
        buffer[2 * frame] = value;
        buffer[2 * frame + 1] = value;
    }
}
