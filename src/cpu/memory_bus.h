#pragma once

#include "cpu/hot_inline.h"

// Inline fast paths of the guest memory bus; included by cpu386.h. Plain RAM costs a mask, one
// test of the bytes' routes and an array access. The video window, the BIOS tick word at 0040:0050, the
// watch range and the last page (where a word wraps to address 0) take the out-of-line paths in
// memory_bus.cpp, which route every access exactly.

#include <bit>
#include <cstring>
#include <type_traits>

// Words and dwords move between guest memory and host registers as single host accesses.
static_assert(std::endian::native == std::endian::little);

// The routing table follows the watch range, which the machine may change between batches or
// inside a hook; CS may change the same way, which invalidates the fetch window.
inline void Cpu386::sync_bus() {
    if (watch_lo != routed_watch_lo || watch_hi != routed_watch_hi) [[unlikely]]
        route_pages();
    if (sreg[CS] != fetch_cs)
        close_fetch_window();
}

// S bytes at at, as one host access.
template <int S>
QUORVEX_ALWAYS_INLINE inline u32 ram_word(const u8* at) {
    std::conditional_t<S == 1, u8, std::conditional_t<S == 2, u16, u32>> v;
    std::memcpy(&v, at, S);
    return v;
}

template <int S>
QUORVEX_ALWAYS_INLINE inline u32 Cpu386::ram(u32 p) const {
    return ram_word<S>(&memory[p]);
}

template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::set_ram(u32 p, u32 value) {
    using Word = std::conditional_t<S == 1, u8, std::conditional_t<S == 2, u16, u32>>;
    const Word v = static_cast<Word>(value);
    std::memcpy(&memory[p], &v, S);
}

// Whether none of the S bytes at p is marked with any of the routes given. The exact path routes
// an access by its first byte, so sending it there for a mark on a later byte changes nothing.
template <int S>
QUORVEX_ALWAYS_INLINE inline bool Cpu386::plain_access(u32 p, u8 route) const {
    return (ram_word<S>(&(*byte_routes)[p]) & (route * 0x01010101u)) == 0;
}

template <int S>
QUORVEX_ALWAYS_INLINE inline bool Cpu386::writes_code(u32 p) const {
    return !plain_access<S>(p, holds_code);
}

template <int S>
QUORVEX_ALWAYS_INLINE inline u32 Cpu386::read_mem(u32 linear) {
    const u32 p = linear & (memory_size - 1);
    if (plain_access<S>(p, route_read)) [[likely]]
        return ram<S>(p);
    return read_slow(p, S);
}

template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::write_mem(u32 linear, u32 value) {
    const u32 p = linear & (memory_size - 1);
    if (plain_access<S>(p, route_write | holds_code)) [[likely]]
        set_ram<S>(p, value);
    else
        write_slow(p, value, S);
}

// The stack pointer is always the 16-bit SP, whatever the operand size.
template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::push(u32 value) {
    const u16 sp = static_cast<u16>(r16(ESP) - S);
    set_r16(ESP, sp);
    write_mem<S>(linear(sreg[SS], sp), value);
}

template <int S>
QUORVEX_ALWAYS_INLINE inline u32 Cpu386::pop() {
    const u16 sp = r16(ESP);
    const u32 v = read_mem<S>(linear(sreg[SS], sp));
    set_r16(ESP, static_cast<u16>(sp + S));
    return v;
}

// PUSH and POP at the operand size.
QUORVEX_ALWAYS_INLINE inline void Cpu386::push_osz(u32 v) { opsize32 ? push<4>(v) : push<2>(v); }
QUORVEX_ALWAYS_INLINE inline u32 Cpu386::pop_osz() { return opsize32 ? pop<4>() : pop<2>(); }

// Inside the window the bytes are read straight from RAM; anywhere else, byte by byte through the
// bus, so an immediate that crosses offset FFFFh continues at offset 0 of CS.
template <int S>
QUORVEX_ALWAYS_INLINE inline u32 Cpu386::fetch() {
    if (ip >= fetch_end) [[unlikely]]
        return fetch_slow(S);
    const u32 at = fetch_base + ip;
    ip += S;
    return ram<S>(at);
}

inline u8 Cpu386::read8(u32 linear) {
    sync_bus();
    return static_cast<u8>(read_mem<1>(linear));
}
inline u16 Cpu386::read16(u32 linear) {
    sync_bus();
    return static_cast<u16>(read_mem<2>(linear));
}
inline u32 Cpu386::read32(u32 linear) {
    sync_bus();
    return read_mem<4>(linear);
}
inline void Cpu386::write8(u32 linear, u8 value) {
    sync_bus();
    write_mem<1>(linear, value);
}
inline void Cpu386::write16(u32 linear, u16 value) {
    sync_bus();
    write_mem<2>(linear, value);
}
inline void Cpu386::write32(u32 linear, u32 value) {
    sync_bus();
    write_mem<4>(linear, value);
}
inline void Cpu386::push16(u16 value) {
    sync_bus();
    push<2>(value);
}
inline void Cpu386::push32(u32 value) {
    sync_bus();
    push<4>(value);
}
inline u32 Cpu386::pop32() {
    sync_bus();
    return pop<4>();
}
inline u16 Cpu386::fetch16() {
    sync_bus();
    return static_cast<u16>(fetch<2>());
}
