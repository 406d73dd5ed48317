#include "dos/dos_machine.h"

namespace {

// The adapter's register file, forwarded byte by byte.
constexpr u16 vga_first = 0x3C0;
constexpr u16 vga_last = 0x3DF;

// Sound card detection at base 220h: reset, read data, write status, read status.
constexpr u16 dsp_reset = 0x226;
constexpr u16 dsp_read_data = 0x22A;
constexpr u16 dsp_write_status = 0x22C;
constexpr u16 dsp_read_status = 0x22E;

// Ports that answer a fixed byte: the interrupt controller, the timer and port 61h read as
// idle; the card's write status says ready and its read status says data available.
struct FixedPort {
    u16 port;
    u8 value;
};
constexpr FixedPort fixed_ports[] = {
    {0x20, 0x00}, {0x21, 0x00}, {0x40, 0x00}, {0x41, 0x00}, {0x42, 0x00}, {0x61, 0x00},
    {dsp_write_status, 0x00}, {dsp_read_status, 0x80},
};

}  // namespace

u16 DosMachine::on_port_in(u16 port, int size) {
    if (port >= vga_first && port <= vga_last)
        return vga.port_read(port);
    switch (port) {
    case 0x60: return keyboard.take_scan_code();
    case 0x64: return keyboard.scancode_pending() ? 0x01 : 0x00;
    case dsp_read_data: return sound_card.read_data();
    default: break;
    }
    for (const FixedPort& f : fixed_ports)
        if (f.port == port)
            return f.value;
    return size == 1 ? 0xFF : 0xFFFF;
}

void DosMachine::on_port_out(u16 port, u16 value, int size) {
    if (port >= vga_first && port <= vga_last) {
        if (size == 1)
            vga.port_write(port, static_cast<u8>(value));
        else
            vga.port_write16(port, value);
        return;
    }
    if (port == dsp_reset)
        sound_card.write_reset(value);
}
