#include "dos/bios_data_area.h"
#include "dos/dos_machine.h"

namespace {

constexpr u8 break_bit = 0x80;

// The BIOS buffer at 0040:001E holds 15 key words; a key pressed when it is full is lost (the BIOS
// beeps).
constexpr std::size_t bios_buffer_keys = 15;
// Scan codes waiting for the keyboard interrupt: a game that takes one a frame is never more than
// a quarter of a second behind the keys, however fast they come.
constexpr std::size_t most_waiting_scan_codes = 16;

}  // namespace

// A press (or a typematic repeat) that finds the controller's queue full is dropped, and so is
// the release of a key whose press was dropped while it was up for the guest. Every other release
// is queued even then: a key the guest saw go down always comes up for it, however many of its
// repeats were lost.
void DosMachine::key_event(u8 scan_code, u16 key_word, bool pressed) {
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
    // Keys without a character or scan word (the shifts) reach only the controller.
    if (pressed && key_word != 0 && bios_keys.size() < bios_buffer_keys)
        bios_keys.push_back(key_word);
}

void DosMachine::release_keys() {
    for (u8 make = 0; make < keys_down.size(); ++make)
        if (keys_down[make])
            key_event(make, 0, false);
}

// The controller keeps presenting its last byte until the next one arrives.
u8 DosMachine::take_scan_code() {
    if (!scan_codes.empty()) {
        last_scan_code = scan_codes.front();
        scan_codes.pop_front();
    }
    return last_scan_code;
}

void DosMachine::timer_interrupt() {
    const u16 ticks = static_cast<u16>(cpu.memory[bios_tick_word] | cpu.memory[bios_tick_word + 1] << 8);
    const u16 next = static_cast<u16>(ticks + 1);
    cpu.memory[bios_tick_word] = static_cast<u8>(next);
    cpu.memory[bios_tick_word + 1] = static_cast<u8>(next >> 8);
}

void DosMachine::keyboard_interrupt() { take_scan_code(); }

// The enhanced functions (10h-12h) behave as the plain ones. Reads never wait: the guest runs
// on the main thread, so an empty queue answers 0000h rather than blocking the frame.
void DosMachine::int16() {
    switch (cpu.r8(AH)) {
    case 0x00:
    case 0x10:
        if (bios_keys.empty()) {
            cpu.set_r16(Cpu386::EAX, 0x0000);
        } else {
            cpu.set_r16(Cpu386::EAX, bios_keys.front());
            bios_keys.pop_front();
        }
        break;
    case 0x01:
    case 0x11:
        cpu.set_flag(Cpu386::ZF, bios_keys.empty());
        if (!bios_keys.empty())
            cpu.set_r16(Cpu386::EAX, bios_keys.front());
        break;
    case 0x02:
    case 0x12:
        cpu.set_r8(AL, 0x00);  // no shift or lock key down
        break;
    default:
        break;
    }
}
