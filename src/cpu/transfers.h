#pragma once

// The near transfers the one-byte map runs most, inline in its loop: short conditional jumps,
// near CALL and RET, the LOOP family and JCXZ.

#include "cpu/alu.h"
#include "cpu/operands.h"

[[gnu::always_inline]] inline void Cpu386::jump_short_if(bool taken) {
    const u32 rel = static_cast<u32>(static_cast<int8_t>(fetch<1>()));
    if (taken)
        jump_relative(rel);
}

// A 66h near CALL pushes four bytes, but RET always pops two.
template <int S>
[[gnu::always_inline]] inline void Cpu386::call_near(u32 rel) {
    push<S>(ip);
    jump_relative(rel);
}

[[gnu::always_inline]] inline void Cpu386::ret_near(u16 release) {
    ip = pop<2>();
    set_r16(ESP, static_cast<u16>(r16(ESP) + release));
}

// LOOP, LOOPE and LOOPNE always count in the 16-bit CX, also under 67h.
[[gnu::always_inline]] inline void Cpu386::loop(u8 op) {
    const u32 rel = static_cast<u32>(static_cast<int8_t>(fetch<1>()));
    const u16 cx = static_cast<u16>(r16(ECX) - 1);
    set_r16(ECX, cx);
    bool taken = cx != 0;
    if (op == 0xE0)
        taken = taken && !flag(ZF);
    else if (op == 0xE1)
        taken = taken && flag(ZF);
    if (taken)
        jump_relative(rel);
}

[[gnu::always_inline]] inline void Cpu386::jcxz() {
    const bool zero = addrsize32 ? gpr[ECX] == 0 : r16(ECX) == 0;
    jump_short_if(zero);
}
