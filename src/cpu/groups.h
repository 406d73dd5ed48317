#pragma once

// The opcode groups the one-byte map runs most, inline in its loop: group 1 (ALU with an
// immediate), the shifts and rotates, and groups 4 and 5 (INC, DEC, indirect CALL and JMP, PUSH).

#include "cpu/hot_inline.h"
#include "cpu/operations.h"

// 80h/82h imm8, 81h imm16/32, 83h imm8 sign-extended.
template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::group1(u8 op) {
    const ModRm m = modrm();
    const u32 imm = op == 0x83 ? static_cast<u32>(static_cast<int8_t>(fetch<1>())) : fetch<S>();
    alu_imm<S>(m.reg, m, imm);
}

// C0h/C1h count imm8, D0h/D1h count 1, D2h/D3h count CL.
template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::shift_group(u8 op) {
    const ModRm m = modrm();
    shift<S>(m.reg, m, op <= 0xC1 ? fetch<1>() : op <= 0xD1 ? 1u : r8(1));
}

QUORVEX_ALWAYS_INLINE inline bool Cpu386::group4() {
    const ModRm m = modrm();
    switch (m.reg) {
    case 0:
    case 1: inc_dec<1>(m.reg == 1, m); return true;
    default: report_unimplemented("0xFE sub-opcode"); return false;
    }
}

// Near and far indirect transfers are always 16-bit, also under 66h.
template <int S>
QUORVEX_ALWAYS_INLINE inline bool Cpu386::group5() {
    const ModRm m = modrm();
    switch (m.reg) {
    case 0:
    case 1: inc_dec<S>(m.reg == 1, m); return true;
    case 2: {
        const u16 target = static_cast<u16>(operand<2>(m));
        push<2>(ip);
        ip = target;
        return true;
    }
    case 3:
    case 5: {
        const u16 offset = read_mem<2>(m.linear());
        const u16 segment = read_mem<2>(linear(m.segment, static_cast<u16>(m.offset + 2)));
        if (m.reg == 3) {
            push<2>(sreg[CS]);
            push<2>(ip);
        }
        load_sreg(CS, segment);
        ip = offset;
        return true;
    }
    case 4: ip = static_cast<u16>(operand<2>(m)); return true;
    case 6: push<S>(operand<S>(m)); return true;
    default: report_unimplemented("0xFF sub-opcode"); return false;
    }
}
