#pragma once

// The operations of the common instructions on an operand already decoded into a ModRm, with any
// immediate already read. The opcode map decodes both from the instruction stream as it runs;
// a decoded block keeps them from when it was decoded. Either way the same body runs.

#include "cpu/alu.h"
#include "cpu/hot_inline.h"
#include "cpu/operands.h"

// 00h-3Bh and TEST 84h/85h: reg against r/m, the result into whichever the direction names.
template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::alu_rm(int op, bool to_reg, const ModRm& m) {
    const u32 a = to_reg ? reg_bits<S>(m.reg) : operand_bits<S>(m);
    const u32 b = to_reg ? operand_bits<S>(m) : reg_bits<S>(m.reg);
    const u32 r = alu<S>(op == ALU_TEST ? ALU_AND : op, a, b);
    if (op != ALU_CMP && op != ALU_TEST) {
        if (to_reg)
            set_reg<S>(m.reg, r);
        else
            set_operand<S>(m, r);
    }
}

// Group 1, the accumulator forms and the TEST forms with an immediate.
template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::alu_imm(int op, const ModRm& m, u32 imm) {
    const u32 r = alu<S>(op == ALU_TEST ? ALU_AND : op, operand_bits<S>(m), imm);
    if (op != ALU_CMP && op != ALU_TEST)
        set_operand<S>(m, r);
}

template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::mov_rm(bool to_reg, const ModRm& m) {
    if (to_reg)
        set_reg<S>(m.reg, operand<S>(m));
    else
        set_operand<S>(m, reg<S>(m.reg));
}

template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::xchg(const ModRm& m) {
    const u32 a = operand<S>(m);
    set_operand<S>(m, reg<S>(m.reg));
    set_reg<S>(m.reg, a);
}

// MOV to (ToSreg) or from a segment register, always 16 bits: a 32-bit register destination
// keeps its upper half.
template <bool ToSreg>
QUORVEX_ALWAYS_INLINE inline void Cpu386::mov_sreg(const ModRm& m) {
    if (ToSreg)
        load_sreg(m.reg % 6, static_cast<u16>(operand<2>(m)));
    else
        set_operand<2>(m, sreg[m.reg % 6]);
}

template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::lea(const ModRm& m) { set_reg<S>(m.reg, m.offset); }

// 40h-4Fh and groups 4 and 5, /0 and /1.
template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::inc_dec(bool dec, const ModRm& m) {
    const u32 v = operand<S>(m);
    set_operand<S>(m, dec ? dec_op<S>(v) : inc_op<S>(v));
}

// The result is written back even when the count reduces to 0.
template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::shift(int op, const ModRm& m, u32 count) {
    set_operand<S>(m, shift_op<S>(op, operand<S>(m), count));
}

// The memory operand of MOV A0h-A3h, the accumulator with a direct offset; 67h fetches a 32-bit
// offset of which the low 16 bits are used.
QUORVEX_ALWAYS_INLINE inline ModRm Cpu386::moffs() {
    ModRm m;
    m.reg = EAX;
    m.is_memory = true;
    m.offset = static_cast<u16>(addrsize32 ? fetch<4>() : fetch<2>());
    m.segment = data_segment();
    return m;
}

// The register forms whose register is in the opcode's low three bits, and the accumulator.
QUORVEX_ALWAYS_INLINE inline ModRm Cpu386::register_operand(int i) {
    ModRm m;
    m.mod = 3;
    m.rm = i;
    return m;
}
