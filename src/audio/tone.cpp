#include <cmath>

#include "audio/audio_engine.h"

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr double modulation_index = 0.65;
constexpr double peak_amplitude = 1800.0;
constexpr double envelope_decay = 0.9997;  // per frame

// Phases stay in [0, 1): only the fraction matters to the sine, and small values keep precision.
double advance(double phase, double step) {
    phase += step;
    return phase >= 1.0 ? std::fmod(phase, 1.0) : phase;
}

}  // namespace

double Voice::render() {
    const double sample = std::sin(two_pi * carrier_phase + modulation_index * std::sin(two_pi * modulator_phase)) *
                          env * volume * peak_amplitude;
    carrier_phase = advance(carrier_phase, freq / AudioEngine::sample_rate_hz);
    modulator_phase = advance(modulator_phase, 2.0 * freq / AudioEngine::sample_rate_hz);
    env *= envelope_decay;
    return sample;
}
