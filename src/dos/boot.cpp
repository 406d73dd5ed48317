#include <algorithm>
#include <cstring>

#include "dos/bios_data_area.h"
#include "dos/bios_font.h"
#include "dos/dos_machine.h"

namespace {

constexpr u32 iret_stubs = 0xF0000;      // one IRET per vector at F000:vector
constexpr u8 iret_opcode = 0xCF;
constexpr u32 ems_driver = 0xE0000;      // vector 67h's target; the device name follows at 000Ah
constexpr char ems_device_name[] = "EMMXXXX0";
constexpr u16 psp_segment = 0x0800;
constexpr u16 load_segment = 0x0810;

// The BIOS data area as a BIOS would leave it. The tick count lives at 450h, not 46Ch: the
// game reads it there. The keyboard buffer stays empty; keys are queued by the machine.
struct BiosField {
    u32 address;
    int width;
    u16 value;
};
constexpr BiosField bios_data_area[] = {
    {0x410, 2, 0x0021},  // equipment list
    {0x413, 2, 0x0280},  // 640 KiB of conventional memory
    {0x41A, 2, 0x001E},  // keyboard buffer head
    {0x41C, 2, 0x001E},  // keyboard buffer tail
    {0x44A, 2, 0x0050},  // 80 columns
    {0x449, 1, 0x0012},  // video mode 12h
    {bios_tick_word, 2, 0x0000},  // timer ticks
    {0x480, 2, 0x001E},  // keyboard buffer start
    {0x482, 2, 0x003E},  // keyboard buffer end
};

}  // namespace

bool DosMachine::boot(const std::string& game_folder, bool trace_switch) {
    data_folder = game_folder;
    trace = trace_switch;
    cpu.reset();
    vga.reset();

    for (u32 v = 0; v < 256; ++v) {
        cpu.write8(iret_stubs + v, iret_opcode);
        cpu.write16(v * 4, static_cast<u16>(v));
        cpu.write16(v * 4 + 2, static_cast<u16>(iret_stubs >> 4));
    }
    cpu.write8(ems_driver, iret_opcode);
    std::memcpy(&cpu.memory[ems_driver + 0x0A], ems_device_name, std::strlen(ems_device_name));
    cpu.write16(0x67 * 4, 0x0000);
    cpu.write16(0x67 * 4 + 2, static_cast<u16>(ems_driver >> 4));

    for (const BiosField& f : bios_data_area) {
        if (f.width == 1)
            cpu.write8(f.address, static_cast<u8>(f.value));
        else
            cpu.write16(f.address, f.value);
    }

    mouse.reset();

    std::fill_n(&cpu.memory[bios_font_address], bios_font_bytes, u8{0});
    std::copy(bios_font_glyphs.begin(), bios_font_glyphs.end(),
              &cpu.memory[bios_font_address + 8 * bios_font_first_char]);

    return load_executable("QRXSYS.EXE", load_segment, psp_segment);
}
