#include <array>
#include <vector>

#include "dos/bios_font.h"
#include "dos/dos_machine.h"

namespace {

constexpr u32 video_mode_byte = 0x449;
constexpr u32 tick_word = 0x450;
constexpr u8 text_columns = 80;

constexpr u16 font_segment = 0xF000;
constexpr u16 font_offset = static_cast<u16>(bios_font_address - (u32{font_segment} << 4));
constexpr u16 font_bytes_per_char = 8;
constexpr u16 font_last_row = 0x18;

constexpr std::size_t palette_registers = 16;
constexpr std::size_t palette_with_border = palette_registers + 1;

u16 es(const DosMachine& m) { return m.cpu.sreg[Cpu386::ES]; }
u16 dx(const DosMachine& m) { return m.cpu.r16(Cpu386::EDX); }

// The mode is only remembered: the adapter always shows the planar 640x400 picture.
void set_mode(DosMachine& m) { m.cpu.write8(video_mode_byte, m.cpu.r8(AL)); }

void get_mode(DosMachine& m) {
    m.cpu.set_r8(AL, m.cpu.read8(video_mode_byte));
    m.cpu.set_r8(AH, text_columns);
    m.cpu.set_r8(BH, 0);  // page 0
}

// 16 palette registers and the border colour, which has nothing to show on.
void set_palette_registers(DosMachine& m) {
    std::array<u8, palette_with_border> table{};
    m.read_guest_block(es(m), dx(m), table);
    m.vga.set_palette_registers(table.data());
}

void set_dac_register(DosMachine& m) {
    m.vga.set_dac_register(m.cpu.r8(BL), m.cpu.r8(DH), m.cpu.r8(CH), m.cpu.r8(CL));
}

// A block longer than the segment keeps wrapping its offset within ES, like every guest block.
void set_dac_block(DosMachine& m) {
    const u16 count = m.cpu.r16(Cpu386::ECX);
    std::vector<u8> bytes(std::size_t{count} * 3);
    m.read_guest_block(es(m), dx(m), bytes);
    m.vga.set_dac_block(static_cast<u8>(m.cpu.r16(Cpu386::EBX)), count, bytes.data());
}

void get_font(DosMachine& m) {
    m.cpu.sreg[Cpu386::ES] = font_segment;
    m.cpu.set_r16(Cpu386::EBP, font_offset);
    m.cpu.set_r16(Cpu386::ECX, font_bytes_per_char);
    m.cpu.set_r16(Cpu386::EDX, font_last_row);
}

using Adapter = void (*)(DosMachine&);

struct Function {
    u16 ax;
    Adapter adapter;
};

// The palette and font functions, selected by the whole of AX; every other value does nothing.
constexpr Function palette_and_font[] = {
    {0x1002, set_palette_registers},
    {0x1010, set_dac_register},
    {0x1012, set_dac_block},
    {0x1130, get_font},
};

}  // namespace

void DosMachine::int10() {
    switch (cpu.r8(AH)) {
    case 0x00: return set_mode(*this);
    case 0x0F: return get_mode(*this);
    default: break;
    }
    const u16 ax = cpu.r16(Cpu386::EAX);
    for (const Function& f : palette_and_font) {
        if (f.ax == ax)
            return f.adapter(*this);
    }
}

// Midnight never passes: AL stays 00h however often the count wraps. Read through the bus, so a
// game polling the clock here is seen polling the tick word.
void DosMachine::int1a() {
    if (cpu.r8(AH) != 0x00)
        return;
    cpu.set_r16(Cpu386::ECX, 0);
    cpu.set_r16(Cpu386::EDX, cpu.read16(tick_word));
    cpu.set_r8(AL, 0);
}
