#include <algorithm>
#include <cmath>

#include "audio/audio_engine.h"

namespace {

// Commands are bounded per call so a stream that never reaches a note cannot stall the mixer;
// the voice simply tries again on the next frame.
constexpr int event_budget = 64;
// A duration cut off by the end of the file counts as one beat.
constexpr double missing_duration = 24.0;

enum Event : u8 {
    first_command = 0x80,
    rest = 0xD2,
    skip_two = 0xE0,
    set_volume = 0xF0,
    skip_three = 0xF6,
    nop = 0xFE,
    end_of_stream = 0xFF,
};

double note_frequency(u8 note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Moves pos by `count` bytes without passing the end of the file; pos keeps its 16-bit wrap.
void skip(Voice& voice, std::size_t count, std::size_t file_size) {
    voice.pos = static_cast<u16>(std::min(voice.pos + count, file_size));
}

}  // namespace

void AudioEngine::step_voice(Voice& voice) {
    if (!voice.active || voice.wait > 0.0)
        return;
    const std::size_t size = music.size();

    // Reads the duration byte after a note or rest; adding it to wait keeps the overshoot.
    auto add_duration = [&] {
        double duration = missing_duration;
        if (voice.pos < size) {
            duration = std::max<u8>(music[voice.pos], 1);
            ++voice.pos;
        }
        voice.wait += duration;
    };

    for (int event = 0; event < event_budget; ++event) {
        if (voice.pos >= size) {
            voice.pos = voice.loop;
            if (voice.pos >= size) {
                voice.active = false;
                return;
            }
        }
        const u8 b = music[voice.pos];
        ++voice.pos;

        if (b < first_command) {
            voice.freq = note_frequency(b);
            voice.sounding = b != 0;
            voice.env = 1.0;
            add_duration();
            return;
        }
        switch (b) {
        case rest:
            voice.sounding = false;
            add_duration();
            return;
        case set_volume:
            voice.volume = 64 / 127.0;
            if (voice.pos < size) {
                voice.volume = music[voice.pos] / 127.0;
                ++voice.pos;
            }
            voice.volume = std::min(std::max(voice.volume, 0.05), 0.8);
            break;
        case skip_two:
            skip(voice, 2, size);
            break;
        case skip_three:
            skip(voice, 3, size);
            break;
        case nop:
            break;
        case end_of_stream:
            voice.pos = voice.loop;
            if (voice.loop == 0 || voice.loop >= size) {
                voice.active = false;
                return;
            }
            break;
        default:  // every other command carries one byte
            skip(voice, 1, size);
            break;
        }
    }
}
