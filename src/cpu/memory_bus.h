#pragma once

// Inline fast paths of the guest memory bus; included by cpu386.h. Plain RAM costs a mask, one
// combined range test and an array access. The video window, the BIOS tick word at 0040:0050 and
// the watch range take the out-of-line paths in memory_bus.cpp.

#include <cstring>

inline bool Cpu386::needs_slow_read(u32 p) const {
    return ((p - video_window_base) < video_window_size) | ((p - tick_word_address) < 2) |
           ((p - watch_lo) < (watch_hi - watch_lo));
}

inline bool Cpu386::needs_slow_write(u32 p) const {
    return ((p - video_window_base) < video_window_size) | ((p - watch_lo) < (watch_hi - watch_lo));
}

inline u8 Cpu386::read8(u32 linear) {
    const u32 p = linear & (memory_size - 1);
    if (needs_slow_read(p)) [[unlikely]]
        return read8_slow(p);
    return memory[p];
}

inline u16 Cpu386::read16(u32 linear) {
    const u32 p = linear & (memory_size - 1);
    if (needs_slow_read(p)) [[unlikely]]
        return read16_slow(p);
    return static_cast<u16>(memory[p] | (memory[(p + 1) & (memory_size - 1)] << 8));
}

// A dword is two word accesses, the second at linear + 2 reduced modulo 1 MiB.
inline u32 Cpu386::read32(u32 linear) {
    const u32 low = read16(linear);
    return low | (u32{read16(linear + 2)} << 16);
}

inline void Cpu386::write8(u32 linear, u8 value) {
    const u32 p = linear & (memory_size - 1);
    if (needs_slow_write(p)) [[unlikely]] {
        write8_slow(p, value);
        return;
    }
    memory[p] = value;
}

inline void Cpu386::write16(u32 linear, u16 value) {
    const u32 p = linear & (memory_size - 1);
    if (needs_slow_write(p)) [[unlikely]] {
        write16_slow(p, value);
        return;
    }
    memory[p] = static_cast<u8>(value);
    memory[(p + 1) & (memory_size - 1)] = static_cast<u8>(value >> 8);
}

inline void Cpu386::write32(u32 linear, u32 value) {
    write16(linear, static_cast<u16>(value));
    write16(linear + 2, static_cast<u16>(value >> 16));
}

template <int S>
inline u32 Cpu386::read_mem(u32 linear) {
    if constexpr (S == 1)
        return read8(linear);
    else if constexpr (S == 2)
        return read16(linear);
    else
        return read32(linear);
}

template <int S>
inline void Cpu386::write_mem(u32 linear, u32 value) {
    if constexpr (S == 1)
        write8(linear, static_cast<u8>(value));
    else if constexpr (S == 2)
        write16(linear, static_cast<u16>(value));
    else
        write32(linear, value);
}

// The stack pointer is always the 16-bit SP, whatever the operand size.
inline void Cpu386::push16(u16 value) {
    const u16 sp = static_cast<u16>(r16(ESP) - 2);
    set_r16(ESP, sp);
    write16(linear(sreg[SS], sp), value);
}

inline u16 Cpu386::pop16() {
    const u16 sp = r16(ESP);
    const u16 v = read16(linear(sreg[SS], sp));
    set_r16(ESP, static_cast<u16>(sp + 2));
    return v;
}

inline void Cpu386::push32(u32 value) {
    const u16 sp = static_cast<u16>(r16(ESP) - 4);
    set_r16(ESP, sp);
    write32(linear(sreg[SS], sp), value);
}

inline u32 Cpu386::pop32() {
    const u16 sp = r16(ESP);
    const u32 v = read32(linear(sreg[SS], sp));
    set_r16(ESP, static_cast<u16>(sp + 4));
    return v;
}

inline u8 Cpu386::fetch8() {
    const u8 v = read8(linear(sreg[CS], ip));
    ip = static_cast<u16>(ip + 1);
    return v;
}

// Byte by byte, so an immediate that crosses offset FFFFh continues at offset 0 of CS.
inline u16 Cpu386::fetch16() {
    const u16 low = fetch8();
    return static_cast<u16>(low | (fetch8() << 8));
}

inline u32 Cpu386::fetch32() {
    const u32 low = fetch16();
    return low | (u32{fetch16()} << 16);
}
