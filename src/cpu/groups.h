#pragma once

// The opcode groups the one-byte map runs most, inline in its loop: group 1 (ALU with an
// immediate), the shifts and rotates, and groups 4 and 5 (INC, DEC, indirect CALL and JMP, PUSH).

#include "cpu/alu.h"
#include "cpu/operands.h"

// 80h/82h imm8, 81h imm16/32, 83h imm8 sign-extended.
template <int S>
[[gnu::always_inline]] inline void Cpu386::group1(u8 op) {
    const ModRm m = modrm();
    const u32 imm = op == 0x83 ? static_cast<u32>(static_cast<int8_t>(fetch<1>())) : fetch<S>();
    const u32 r = alu<S>(m.reg, operand<S>(m), imm);
    if (m.reg != ALU_CMP)
        set_operand<S>(m, r);
}

// C0h/C1h count imm8, D0h/D1h count 1, D2h/D3h count CL. The result is written back even when
// the count reduces to 0.
template <int S>
[[gnu::always_inline]] inline void Cpu386::shift_group(u8 op) {
    const ModRm m = modrm();
    const u32 count = op <= 0xC1 ? fetch<1>() : op <= 0xD1 ? 1u : r8(1);
    set_operand<S>(m, shift_op<S>(m.reg, operand<S>(m), count));
}

[[gnu::always_inline]] inline bool Cpu386::group4() {
    const ModRm m = modrm();
    const u32 v = operand<1>(m);
    switch (m.reg) {
    case 0: set_operand<1>(m, inc_op<1>(v)); return true;
    case 1: set_operand<1>(m, dec_op<1>(v)); return true;
    default: report_unimplemented("0xFE sub-opcode"); return false;
    }
}

// Near and far indirect transfers are always 16-bit, also under 66h.
template <int S>
[[gnu::always_inline]] inline bool Cpu386::group5() {
    const ModRm m = modrm();
    switch (m.reg) {
    case 0:
        set_operand<S>(m, inc_op<S>(operand<S>(m)));
        return true;
    case 1:
        set_operand<S>(m, dec_op<S>(operand<S>(m)));
        return true;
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
