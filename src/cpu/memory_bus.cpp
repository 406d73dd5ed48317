#include <cstdio>

#include "cpu/cpu386.h"

u8 Cpu386::read8_slow(u32 p) {
    if (p - video_window_base < video_window_size)
        return vga.read_byte(p - video_window_base);
    if (p - tick_word_address < 2)
        tick_word_read = true;
    if (p - watch_lo < watch_hi - watch_lo)
        record_watch(p, "R");
    return memory[p];
}

// A word access is routed as a whole by the address of its first byte.
u16 Cpu386::read16_slow(u32 p) {
    if (p - video_window_base < video_window_size) {
        const u32 offset = p - video_window_base;
        const u8 low = vga.read_byte(offset);
        return static_cast<u16>(low | (vga.read_byte((offset + 1) & 0xFFFF) << 8));
    }
    if (p == tick_word_address)
        tick_word_read = true;
    if (p - watch_lo < watch_hi - watch_lo)
        record_watch(p, "R");
    return static_cast<u16>(memory[p] | (memory[(p + 1) & (memory_size - 1)] << 8));
}

void Cpu386::write8_slow(u32 p, u8 value) {
    if (p - video_window_base < video_window_size) {
        vga.write_byte(p - video_window_base, value);
        return;
    }
    record_watch(p, "W");
    memory[p] = value;
}

void Cpu386::write16_slow(u32 p, u16 value) {
    if (p - video_window_base < video_window_size) {
        const u32 offset = p - video_window_base;
        vga.write_byte(offset, static_cast<u8>(value));
        vga.write_byte((offset + 1) & 0xFFFF, static_cast<u8>(value >> 8));
        return;
    }
    record_watch(p, "W");
    memory[p] = static_cast<u8>(value);
    memory[(p + 1) & (memory_size - 1)] = static_cast<u8>(value >> 8);
}

// Counts every watched access but logs only the first few, with CS:IP as it stands mid-instruction.
void Cpu386::record_watch(u32 p, const char* kind) {
    if (p < watch_min)
        watch_min = p;
    if (p > watch_max)
        watch_max = p;
    if (watch_count++ < watch_lines_max)
        std::fprintf(stderr, "[WATCH] %s %05X at %04X:%04X\n", kind, p, sreg[CS], ip);
}
