#include "dos/bios_data_area.h"
#include "dos/service_table.h"

namespace {

// Reads never wait: the guest runs on the main thread, so an empty buffer answers 0000h rather
// than blocking the frame.
void read_key(DosMachine& m) { m.cpu.set_r16(Cpu386::EAX, m.bios_keys.take().value_or(0x0000)); }

void check_key(DosMachine& m) {
    const std::optional<u16> key = m.bios_keys.peek();
    m.cpu.set_flag(Cpu386::ZF, !key);
    if (key)
        m.cpu.set_r16(Cpu386::EAX, *key);
}

void get_shift_flags(DosMachine& m) { m.cpu.set_r8(AL, 0x00); }  // no shift or lock key down

// The enhanced functions (10h-12h) behave as the plain ones; every other function does nothing.
constexpr ServiceTable functions({
    {0x00, "read key", read_key},
    {0x01, "check key", check_key},
    {0x02, "get shift flags", get_shift_flags},
    {0x10, "read enhanced key", read_key},
    {0x11, "check enhanced key", check_key},
    {0x12, "get enhanced shift flags", get_shift_flags},
});

}  // namespace

// Keys without a character or scan word (the shifts) reach only the controller.
void DosMachine::key_event(u8 scan_code, u16 key_word, bool pressed) {
    keyboard.key_event(scan_code, pressed);
    if (pressed && key_word != 0)
        bios_keys.press(key_word);
}

void DosMachine::timer_interrupt() {
    const u16 ticks = static_cast<u16>(cpu.memory[bios_tick_word] | cpu.memory[bios_tick_word + 1] << 8);
    const u16 next = static_cast<u16>(ticks + 1);
    cpu.memory[bios_tick_word] = static_cast<u8>(next);
    cpu.memory[bios_tick_word + 1] = static_cast<u8>(next >> 8);
}

void DosMachine::keyboard_interrupt() { keyboard.take_scan_code(); }

void DosMachine::int16() {
    if (const Service* service = functions.find(ah(*this)))
        service->adapter(*this);
}
