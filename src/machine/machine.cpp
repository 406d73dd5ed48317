#include "machine/machine.h"

#include "dos/bios_data_area.h"
#include "dos/game_sound.h"

// The processor ends a batch on the routes the frame model acts on between instructions. A
// loaded state names the sound files it plays: the engine reads them from the game's folder.
Machine::Machine() {
    dos.bind();
    audio.game_file = [this](const std::string& file, std::size_t limit) {
        return read_sound_file(find_file(dos.data_folder, file), limit);
    };
    cpu.end_batch_on_port_poll(input_status_port);
    cpu.end_batch_on_word_read(bios_tick_word);
}

void Machine::deliver(const GuestEvent& event) {
    if (const auto* key = std::get_if<GuestKey>(&event))
        dos.key_event(key->scan_code, key->bios_word, key->pressed);
    else if (const auto* pointer = std::get_if<GuestPointer>(&event))
        dos.mouse_event(pointer->x, pointer->y, pointer->buttons);
    else
        dos.release_keys();
}

void Machine::serialize_frame_model(StateIo& io) {
    // Over 200 days of play at 60 frames a second, and as far again below the counter's limit:
    // no run from an accepted state carries it over.
    constexpr int most_frames = 1 << 30;
    io.value(frame_index);
    io.value(use_fast_timer);
    io.value(tick_accumulator);
    io.require(frame_index >= 0 && frame_index <= most_frames, "a frame number");
    // A frame adds ticks_per_frame and takes one tick back, unless the processor halted in it.
    io.require(tick_accumulator >= 0.0 && tick_accumulator < 1.0 + ticks_per_frame, "a timer phase");
}
