#include <algorithm>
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

// A run of S-byte elements, each byte k the result results[k], stored through the map mask. One
// copy per element size, and the run cut where it wraps at the planes' end, leave plain loops
// over consecutive cells that the compiler unrolls and vectorizes.
template <int S>
void store_elements(std::array<u32, VgaAdapter::plane_size>& planes, u32 lowest, u32 count, const u32 (&results)[4],
                    u32 written) {
    const u32 length = count * S;
    u32 at = lowest % VgaAdapter::plane_size;
    for (u32 done = 0; done < length;) {
        // Four cells' worth of the element's bytes, from where this part starts in an element.
        u32 put[4];
        for (u32 k = 0; k < 4; ++k)
            put[k] = results[(done + k) % S] & written;
        const u32 part = std::min(length - done, VgaAdapter::plane_size - at);
        u32* cells = planes.data() + at;
        for (u32 i = 0; i < part; ++i)
            cells[i] = (cells[i] & ~written) | put[i % 4];
        done += part;
        at = 0;
    }
}

}  // namespace

u8 VgaAdapter::read_byte(u32 offset) {
    latch = planes[offset & 0xFFFF];
    return read_value(latch);
}

// What a processor read of a cell returns.
u8 VgaAdapter::read_value(u32 cell) const {
    // Read mode 0 returns the plane named by the read map select.
    if (!(gc[5] & 0x08)) return static_cast<u8>(cell >> (8 * (gc[4] & 3)));

    // Colour compare: a 1 bit where every taking-part plane matches the compare colour.
    const u32 mismatch = (cell ^ planes_of(gc[2])) & planes_of(gc[7]);
    return static_cast<u8>(~(mismatch | mismatch >> 8 | mismatch >> 16 | mismatch >> 24));
}

// What a processor write of value puts into the four planes, before the map mask: the write
// mode, set/reset, rotate and function, and the bit mask over the latches.
u32 VgaAdapter::write_result(u8 value) const {
    const u8 mode = gc[5] & 3;
    const u8 rotate = gc[3];
    const u8 bit_mask = gc[8];
    const u32 set_reset = planes_of(gc[0]);
    const u8 rotated = std::rotr(value, rotate & 7);
    // Bits outside the bit mask come from the latches, that is from the last read, not the planes.
    if (mode == 1)
        return latch;
    if (mode == 3) {
        const u32 mask = (rotated & bit_mask) * every_plane;
        return (set_reset & mask) | (latch & ~mask);
    }
    const u32 enabled = planes_of(gc[1]);
    const u32 data = mode == 0 ? (rotated * every_plane & ~enabled) | (set_reset & enabled) : planes_of(value);
    const u32 mask = bit_mask * every_plane;
    return (latch & ~mask) | (apply_function(data, latch, (rotate >> 3) & 3) & mask);
}

void VgaAdapter::write_byte(u32 offset, u8 value) {
    ++vram_writes;
    const u32 written = planes_of(seq[2]);
    u32& cell = planes[offset & 0xFFFF];
    cell = (cell & ~written) | (write_result(value) & written);
}

// Writes change neither the latches nor the registers, so each byte of the element has one
// result for the whole run, and the order of the cells cannot show.
void VgaAdapter::store_run(u32 first, u32 count, int size, u32 value, bool down) {
    u32 results[4];
    for (int k = 0; k < size; ++k)
        results[k] = write_result(static_cast<u8>(value >> (8 * k)));
    const u32 written = planes_of(seq[2]);
    const u32 lowest = down ? first - (count - 1) * static_cast<u32>(size) : first;
    if (size == 1)
        store_elements<1>(planes, lowest, count, results, written);
    else if (size == 2)
        store_elements<2>(planes, lowest, count, results, written);
    else
        store_elements<4>(planes, lowest, count, results, written);
    vram_writes += u64{count} * static_cast<u64>(size);
}

void VgaAdapter::copy_run(u32 destination, u32 source, u32 count, int size, bool down) {
    if ((gc[5] & 3) != 1) {
        VideoWindow::copy_run(destination, source, count, size, down);
        return;
    }
    // Write mode 1 writes the latches, which each element's last read loaded: whole plane words.
    const u32 written = planes_of(seq[2]);
    for (u32 i = 0; i < count; ++i) {
        const u32 from = element(source, i, size, down);
        const u32 to = element(destination, i, size, down);
        latch = planes[(from + static_cast<u32>(size) - 1) & 0xFFFF];
        for (int k = 0; k < size; ++k) {
            u32& cell = planes[(to + static_cast<u32>(k)) & 0xFFFF];
            cell = (cell & ~written) | (latch & written);
        }
    }
    vram_writes += u64{count} * static_cast<u64>(size);
}

// Writes depend on the registers and the latches only, which they leave as they are: the order of
// the bytes cannot show.
void VgaAdapter::write_run(u32 first, u32 count, int size, bool down, const u8* ram) {
    const u32 length = count * static_cast<u32>(size);
    const u32 lowest = down ? first - (count - 1) * static_cast<u32>(size) : first;
    const u32 written = planes_of(seq[2]);
    for (u32 i = 0; i < length; ++i) {
        u32& cell = planes[(lowest + i) & 0xFFFF];
        cell = (cell & ~written) | (write_result(ram[i]) & written);
    }
    vram_writes += length;
}

// A read's value depends on its cell alone; the latches keep the cell the instruction reads last.
void VgaAdapter::read_run(u32 first, u32 count, int size, bool down, u8* ram) {
    const u32 length = count * static_cast<u32>(size);
    const u32 lowest = down ? first - (count - 1) * static_cast<u32>(size) : first;
    for (u32 i = 0; i < length; ++i)
        ram[i] = read_value(planes[(lowest + i) & 0xFFFF]);
    latch = planes[(element(first, count - 1, size, down) + static_cast<u32>(size) - 1) & 0xFFFF];
}

u8 VgaAdapter::plane_byte(int plane, u32 offset) const {
    return static_cast<u8>(planes[offset & 0xFFFF] >> (8 * (plane & 3)));
}

void VgaAdapter::set_plane_byte(int plane, u32 offset, u8 value) {
    const int shift = 8 * (plane & 3);
    u32& cell = planes[offset & 0xFFFF];
    cell = (cell & ~(0xFFu << shift)) | (u32{value} << shift);
}
