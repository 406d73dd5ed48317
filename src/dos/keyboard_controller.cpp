#include "dos/keyboard_controller.h"

#include <array>

#include "dos/dos_state.h"
#include "state_io.h"

namespace {

constexpr u8 break_bit = 0x80;

// Scan codes waiting for the keyboard interrupt: a game that takes one a frame is never more than
// a quarter of a second behind the keys, however fast they come.
constexpr std::size_t most_waiting_scan_codes = 16;

}  // namespace

// A press that finds the queue full is dropped, and so is the release of a key whose press was
// dropped while it was up for the guest. Every other release is queued even then: a key the guest
// saw go down always comes up for it, however many of its repeats were lost.
void KeyboardController::key_event(u8 scan_code, bool pressed) {
    const u8 make = static_cast<u8>(scan_code & ~break_bit);
    if (pressed && scan_codes.size() >= most_waiting_scan_codes) {
        if (!keys_down[make])
            dropped_presses[make] = true;
    } else if (!pressed && dropped_presses[make] && !keys_down[make]) {
        dropped_presses[make] = false;
    } else {
        scan_codes.push_back(pressed ? make : static_cast<u8>(make | break_bit));
        keys_down[make] = pressed;
        dropped_presses[make] = false;
    }
}

void KeyboardController::release_keys() {
    for (u8 make = 0; make < keys_down.size(); ++make)
        if (keys_down[make])
            key_event(make, false);
}

u8 KeyboardController::take_scan_code() {
    if (!scan_codes.empty()) {
        last_scan_code = scan_codes.front();
        scan_codes.pop_front();
    }
    return last_scan_code;
}

void KeyboardController::serialize(StateIo& io) {
    io.sequence(scan_codes, most_queued, [](StateIo& io, u8& code) { io.value(code); });
    io.value(last_scan_code);
    // Presses the live run lost to a full queue are no concern of the loaded game's.
    if (io.loading())
        dropped_presses.reset();
}

// Sixteen bytes, bit n%8 of byte n/8 for make code n; an older state lacks them, and then no key
// is held.
void KeyboardController::serialize_held(StateIo& io) {
    std::array<u8, 16> held{};
    for (std::size_t code = 0; code < keys_down.size(); ++code)
        held[code / 8] = static_cast<u8>(held[code / 8] | keys_down[code] << (code % 8));
    if (io.loading() ? !io.at_end() : keys_down.any())
        io.array(held);
    if (io.loading())
        for (std::size_t code = 0; code < keys_down.size(); ++code)
            keys_down[code] = held[code / 8] >> (code % 8) & 1;
}
