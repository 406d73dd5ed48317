#include "dos/dos_machine.h"

#include <array>

namespace {

// The BIOS segment of the IRET stubs laid out by boot. Vectors 08h and 09h are the machine's
// only while they still point there; once the game installs its own handler, it runs instead.
constexpr u16 bios_segment = 0xF000;

using Service = void (DosMachine::*)();

struct Vector {
    u8 number;
    Service service;
    bool only_while_unhooked;
};

// Read straight from the table: the machine's own look must not show up in the watch log.
u16 vector_segment(const Cpu386& cpu, u8 vector) {
    const u32 at = u32{vector} * 4 + 2;
    return static_cast<u16>(cpu.memory[at] | cpu.memory[at + 1] << 8);
}

}  // namespace

bool DosMachine::on_interrupt(u8 vector) {
    static constexpr Vector served[] = {
        {0x08, &DosMachine::timer_interrupt, true},
        {0x09, &DosMachine::keyboard_interrupt, true},
        {0x10, &DosMachine::int10, false},
        {0x16, &DosMachine::int16, false},
        {0x1A, &DosMachine::int1a, false},
        {0x20, &DosMachine::int20, false},
        {0x21, &DosMachine::int21, false},
        {0x2F, &DosMachine::int2f, false},
        {0x33, &DosMachine::int33, false},
        {0x67, &DosMachine::int67, false},
        {0x8B, &DosMachine::int8b, false},
        {0xB8, &DosMachine::intb8, false},
        {0xB9, &DosMachine::intb9, false},
    };
    for (const Vector& v : served) {
        if (v.number != vector)
            continue;
        if (v.only_while_unhooked && vector_segment(cpu, vector) != bios_segment)
            return false;
        (this->*v.service)();
        return true;
    }
    trace_game_interrupt(vector);
    return false;
}

// The CD-ROM extension's installation check: no drives.
void DosMachine::int2f() {
    if (cpu.r16(Cpu386::EAX) == 0x1500)
        cpu.set_r16(Cpu386::EBX, 0);
}
