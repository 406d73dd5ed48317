#pragma once

// The near transfers the one-byte map runs most, inline in its loop: short conditional jumps,
// near CALL and RET, the LOOP family and JCXZ.

#include "cpu/alu.h"
#include "cpu/hot_inline.h"
#include "cpu/operands.h"

QUORVEX_ALWAYS_INLINE inline void Cpu386::jump_short_if(bool taken) {
    const u32 rel = static_cast<u32>(static_cast<int8_t>(fetch<1>()));
    if (taken)
        jump_relative(rel);
}

// A 66h near CALL pushes four bytes, but RET always pops two.
template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::call_near(u32 rel) {
    push<S>(ip);
    jump_relative(rel);
}

QUORVEX_ALWAYS_INLINE inline void Cpu386::ret_near(u16 release) {
    ip = pop<2>();
    set_r16(ESP, static_cast<u16>(r16(ESP) + release));
}

// LOOP, LOOPE and LOOPNE always count in the 16-bit CX, also under 67h; JCXZ tests ECX under 67h.
// Whether the jump of E0h-E3h is taken.
QUORVEX_ALWAYS_INLINE inline bool Cpu386::loop_taken(u8 op, bool wide_count) {
    if (op == 0xE3)
        return wide_count ? gpr[ECX] == 0 : r16(ECX) == 0;
    const u16 cx = static_cast<u16>(r16(ECX) - 1);
    set_r16(ECX, cx);
    if (op == 0xE0)
        return cx != 0 && !flag(ZF);
    if (op == 0xE1)
        return cx != 0 && flag(ZF);
    return cx != 0;
}
