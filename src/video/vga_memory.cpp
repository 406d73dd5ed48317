#include <bit>

#include "video/vga_adapter.h"

// The graphics controller's data path works on all four planes at once: plane p is byte p of a
// 32-bit word, so a byte broadcast to every plane is a multiply by 01010101h and a 4-bit plane
// set (map mask, set/reset, colour compare) widens to FFh in each selected byte.

namespace {

constexpr u32 every_plane = 0x01010101;

constexpr std::array<u32, 16> plane_bytes = [] {
    std::array<u32, 16> table{};
    for (u32 set = 0; set < 16; ++set) {
        for (u32 p = 0; p < 4; ++p) {
            if (set & (1u << p)) table[set] |= 0xFFu << (8 * p);
        }
    }
    return table;
}();

constexpr u32 planes_of(u8 four_bits) { return plane_bytes[four_bits & 0x0F]; }

// The ALU between the incoming data and the latches (data rotate register bits 3-4).
constexpr u32 apply_function(u32 data, u32 latches, u8 function) {
    switch (function) {
    case 1: return data & latches;
    case 2: return data | latches;
    case 3: return data ^ latches;
    default: return data;
    }
}

}  // namespace

u8 VgaAdapter::read_byte(u32 offset) {
    latch = planes[offset & 0xFFFF];
    // Read mode 0 returns the plane named by the read map select.
    if (!(gc[5] & 0x08)) return static_cast<u8>(latch >> (8 * (gc[4] & 3)));

    // Colour compare: a 1 bit where every taking-part plane matches the compare colour.
    const u32 mismatch = (latch ^ planes_of(gc[2])) & planes_of(gc[7]);
    return static_cast<u8>(~(mismatch | mismatch >> 8 | mismatch >> 16 | mismatch >> 24));
}

void VgaAdapter::write_byte(u32 offset, u8 value) {
    ++vram_writes;
    const u8 mode = gc[5] & 3;
    const u8 rotate = gc[3];
    const u8 bit_mask = gc[8];
    const u32 set_reset = planes_of(gc[0]);
    const u32 written = planes_of(seq[2]);
    const u8 rotated = std::rotr(value, rotate & 7);
    // Bits outside the bit mask come from the latches, that is from the last read, not the planes.
    const u32 latches = latch;

    u32 result = latches;
    if (mode == 3) {
        const u32 mask = (rotated & bit_mask) * every_plane;
        result = (set_reset & mask) | (latches & ~mask);
    } else if (mode != 1) {
        const u32 enabled = planes_of(gc[1]);
        const u32 data = mode == 0 ? (rotated * every_plane & ~enabled) | (set_reset & enabled)
                                   : planes_of(value);
        const u32 mask = bit_mask * every_plane;
        result = (latches & ~mask) | (apply_function(data, latches, (rotate >> 3) & 3) & mask);
    }
    u32& cell = planes[offset & 0xFFFF];
    cell = (cell & ~written) | (result & written);
}

u8 VgaAdapter::plane_byte(int plane, u32 offset) const {
    return static_cast<u8>(planes[offset & 0xFFFF] >> (8 * (plane & 3)));
}

void VgaAdapter::set_plane_byte(int plane, u32 offset, u8 value) {
    const int shift = 8 * (plane & 3);
    u32& cell = planes[offset & 0xFFFF];
    cell = (cell & ~(0xFFu << shift)) | (u32{value} << shift);
}
