#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "dos/bios_data_area.h"
#include "dos/bios_font.h"
#include "dos/service_table.h"

namespace {

constexpr u32 video_mode_byte = 0x449;
constexpr u8 text_columns = 80;

constexpr u16 font_segment = 0xF000;
constexpr u16 font_offset = static_cast<u16>(bios_font_address - (u32{font_segment} << 4));
constexpr u16 font_bytes_per_char = 8;
constexpr u16 font_last_row = 0x18;

constexpr std::size_t palette_registers = 16;
constexpr std::size_t palette_with_border = palette_registers + 1;

constexpr u16 dac_entries = 256;
constexpr u32 dac_entry_bytes = 3;
constexpr u32 segment_size = 0x10000;

// The mode is only remembered: the adapter always shows the planar 640x400 picture.
void set_mode(DosMachine& m) { m.cpu.write8(video_mode_byte, al(m)); }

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

// The offsets of segment that reach the linear bytes [lo, lo + size), size at most a segment, as
// one inclusive range: a segment's offsets reach 64 KiB of consecutive addresses, wrapping at 1 MiB.
struct OffsetRange {
    u32 first;
    u32 last;
};

std::optional<OffsetRange> offsets_reaching(u16 segment, u32 lo, u32 size) {
    const u32 start = (lo - u32{segment} * 16) & (Cpu386::memory_size - 1);
    if (start < segment_size)
        return OffsetRange{start, std::min(start + size, segment_size) - 1};
    if (start + size > Cpu386::memory_size)
        return OffsetRange{0, start + size - Cpu386::memory_size - 1};
    return std::nullopt;
}

// Of the length bytes read from offset on, wrapping within the segment, the offset of the last
// one inside range.
std::optional<u16> last_read_in(OffsetRange range, u16 offset, u32 length) {
    if (length == 0)
        return std::nullopt;
    const u32 end = (offset + length - 1) & (segment_size - 1);
    if (end >= range.first && end <= range.last)
        return static_cast<u16>(end);
    if (((end - range.last) & (segment_size - 1)) < length)
        return static_cast<u16>(range.last);
    return std::nullopt;
}

// The length bytes from offset on that a block reads only to throw away: what their reads would
// do, without them. A read of plain RAM does nothing. One in the video window loads the latches,
// so the last such read stands for all; any read of the tick word tells the main loop the guest
// polls the clock, so the last one does as well. A watched range logs only the reads made.
void read_for_effect(DosMachine& m, u16 segment, u16 offset, u32 length) {
    const std::optional<OffsetRange> ranges[] = {
        offsets_reaching(segment, Cpu386::video_window_base, Cpu386::video_window_size),
        offsets_reaching(segment, bios_tick_word, 2),
    };
    for (const std::optional<OffsetRange>& range : ranges) {
        if (!range)
            continue;
        if (const std::optional<u16> at = last_read_in(*range, offset, length))
            m.cpu.read8((u32{segment} * 16 + *at) & (Cpu386::memory_size - 1));
    }
}

// The index wraps from entry FFh to 0, so of a longer block only the last 256 entries survive;
// the earlier ones are never set, and their bytes are read only for what reading them does. Like
// every guest block, one longer than the segment keeps wrapping its offset within ES.
void set_dac_block(DosMachine& m) {
    const u16 count = m.cpu.r16(Cpu386::ECX);
    const u16 kept = std::min(count, dac_entries);
    const u16 overwritten = static_cast<u16>(count - kept);
    const u32 overwritten_bytes = overwritten * dac_entry_bytes;
    read_for_effect(m, es(m), dx(m), overwritten_bytes);
    std::array<u8, dac_entries * dac_entry_bytes> bytes{};
    m.read_guest_block(es(m), static_cast<u16>(dx(m) + overwritten_bytes),
                       std::span(bytes).first(kept * dac_entry_bytes));
    m.vga.set_dac_block(static_cast<u8>(m.cpu.r8(BL) + overwritten), kept, bytes.data());
}

void get_font(DosMachine& m) {
    m.cpu.sreg[Cpu386::ES] = font_segment;
    m.cpu.set_r16(Cpu386::EBP, font_offset);
    m.cpu.set_r16(Cpu386::ECX, font_bytes_per_char);
    m.cpu.set_r16(Cpu386::EDX, font_last_row);
}

// The mode functions, selected by AH.
constexpr ServiceTable modes({
    {0x00, "set video mode", set_mode},
    {0x0F, "get video mode", get_mode},
});

// The palette and font functions, selected by the whole of AX; every other value does nothing.
constexpr ServiceTable palette_and_font({
    {0x1002, "set palette registers", set_palette_registers},
    {0x1010, "set DAC register", set_dac_register},
    {0x1012, "set DAC block", set_dac_block},
    {0x1130, "get font information", get_font},
});

}  // namespace

void DosMachine::int10() {
    const Service* service = modes.find(ah(*this));
    if (!service)
        service = palette_and_font.find(ax(*this));
    if (service)
        service->adapter(*this);
}

// Midnight never passes: AL stays 00h however often the count wraps. Read through the bus, so a
// game polling the clock here is seen polling the tick word.
void DosMachine::int1a() {
    if (ah(*this) != 0x00)
        return;
    cpu.set_r16(Cpu386::ECX, 0);
    cpu.set_r16(Cpu386::EDX, cpu.read16(bios_tick_word));
    cpu.set_r8(AL, 0);
}
