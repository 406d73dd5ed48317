/*
 * Answers the guest's mouse driver calls: int33 looks AX up in a table, and the adapter found
 * there moves values between the guest's registers and the machine's mouse object. That object
 * holds the position, ranges, buttons and callback, so the adapters keep nothing themselves. An AX
 * value without an entry leaves every register as it was.
 */
#include <cstdio>

#include "dos/service_table.h"

namespace {

constexpr u16 driver_present = 0xFFFF;
constexpr u16 button_count = 2;

// The callback in ES:DX for the conditions in CX.
MouseCallback callback_in_registers(const DosMachine& m) { return {cx(m), es(m), dx(m)}; }

void reset_driver(DosMachine& m) {
    m.cpu.set_r16(Cpu386::EAX, driver_present);
    m.cpu.set_r16(Cpu386::EBX, button_count);
    // An empty callback replaces the installed one, so a reset also ends the guest's event
    // reports.
    m.mouse.install({});
}

void get_position(DosMachine& m) {
    m.cpu.set_r16(Cpu386::ECX, m.mouse.guest_x());
    m.cpu.set_r16(Cpu386::EDX, m.mouse.guest_y());
    m.cpu.set_r16(Cpu386::EBX, m.mouse.held_buttons());
}

void set_position(DosMachine& m) { m.mouse.move_to(cx(m), dx(m)); }

void set_horizontal_range(DosMachine& m) { m.mouse.set_horizontal_range(cx(m), dx(m)); }

void set_vertical_range(DosMachine& m) { m.mouse.set_vertical_range(cx(m), dx(m)); }

void set_callback(DosMachine& m) {
    const MouseCallback installed = callback_in_registers(m);
    m.mouse.install(installed);
    if (m.trace)
        std::fprintf(stderr, "[MOUSE] INT 33h AX=000Ch mask=0x%04X cb=%04X:%04X\n", installed.mask,
                     installed.segment, installed.offset);
}

void swap_callback(DosMachine& m) {
    // The new callback is read from CX, ES and DX before the old one is written to those same
    // registers; writing first would install the old callback again.
    const MouseCallback replaced = m.mouse.install(callback_in_registers(m));
    m.cpu.set_r16(Cpu386::ECX, replaced.mask);
    m.cpu.sreg[Cpu386::ES] = replaced.segment;
    m.cpu.set_r16(Cpu386::EDX, replaced.offset);
}

// Selected by the whole of AX. Every other function, showing and hiding the cursor among them,
// does nothing: the game draws its own pointer.
constexpr ServiceTable functions({
    {0x0000, "reset driver", reset_driver},
    {0x0003, "get position and buttons", get_position},
    {0x0004, "set position", set_position},
    {0x0007, "set horizontal range", set_horizontal_range},
    {0x0008, "set vertical range", set_vertical_range},
    {0x000C, "set callback", set_callback},
    {0x0014, "swap callbacks", swap_callback},
});

}  // namespace

void DosMachine::int33() {
    if (const Service* service = functions.find(ax(*this)))
        service->adapter(*this);
}
