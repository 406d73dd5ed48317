#pragma once

// The 0Fh opcode map, inline in the batch loop: long conditional jumps, SETcc, FS/GS, bit tests,
// double shifts, IMUL, far pointer loads, MOVZX/MOVSX and bit scans. Everything else behind 0Fh
// is unimplemented. The rarer handlers are in two_byte.cpp.

#include "cpu/alu.h"
#include "cpu/hot_inline.h"
#include "cpu/operands.h"

template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::movx(int from_size, bool sign, const ModRm& m) {
    u32 v = 0;
    if (from_size == 1)
        v = sign ? static_cast<u32>(sign_extend<1>(operand<1>(m))) : operand<1>(m);
    else
        v = sign ? static_cast<u32>(sign_extend<2>(operand<2>(m))) : operand<2>(m);
    set_reg<S>(m.reg, v);
}

template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::jump_near_if(bool taken) {
    const u32 rel = fetch<S>();
    if (taken)
        jump_relative(rel);
}

QUORVEX_ALWAYS_INLINE inline void Cpu386::set_byte_if(bool condition_met) {
    const ModRm m = modrm();
    set_operand<1>(m, condition_met ? 1 : 0);
}

template <int S>
QUORVEX_ALWAYS_INLINE inline bool Cpu386::execute_0f() {
    const u8 op = static_cast<u8>(fetch<1>());
    switch (op) {
    case 0x80: jump_near_if<S>(condition(0x0)); return true;  // JO
    case 0x81: jump_near_if<S>(condition(0x1)); return true;  // JNO
    case 0x82: jump_near_if<S>(condition(0x2)); return true;  // JB
    case 0x83: jump_near_if<S>(condition(0x3)); return true;  // JAE
    case 0x84: jump_near_if<S>(condition(0x4)); return true;  // JE
    case 0x85: jump_near_if<S>(condition(0x5)); return true;  // JNE
    case 0x86: jump_near_if<S>(condition(0x6)); return true;  // JBE
    case 0x87: jump_near_if<S>(condition(0x7)); return true;  // JA
    case 0x88: jump_near_if<S>(condition(0x8)); return true;  // JS
    case 0x89: jump_near_if<S>(condition(0x9)); return true;  // JNS
    case 0x8A: jump_near_if<S>(condition(0xA)); return true;  // JP
    case 0x8B: jump_near_if<S>(condition(0xB)); return true;  // JNP
    case 0x8C: jump_near_if<S>(condition(0xC)); return true;  // JL
    case 0x8D: jump_near_if<S>(condition(0xD)); return true;  // JGE
    case 0x8E: jump_near_if<S>(condition(0xE)); return true;  // JLE
    case 0x8F: jump_near_if<S>(condition(0xF)); return true;  // JG
    case 0x90: set_byte_if(condition(0x0)); return true;  // SETO
    case 0x91: set_byte_if(condition(0x1)); return true;  // SETNO
    case 0x92: set_byte_if(condition(0x2)); return true;  // SETB
    case 0x93: set_byte_if(condition(0x3)); return true;  // SETAE
    case 0x94: set_byte_if(condition(0x4)); return true;  // SETE
    case 0x95: set_byte_if(condition(0x5)); return true;  // SETNE
    case 0x96: set_byte_if(condition(0x6)); return true;  // SETBE
    case 0x97: set_byte_if(condition(0x7)); return true;  // SETA
    case 0x98: set_byte_if(condition(0x8)); return true;  // SETS
    case 0x99: set_byte_if(condition(0x9)); return true;  // SETNS
    case 0x9A: set_byte_if(condition(0xA)); return true;  // SETP
    case 0x9B: set_byte_if(condition(0xB)); return true;  // SETNP
    case 0x9C: set_byte_if(condition(0xC)); return true;  // SETL
    case 0x9D: set_byte_if(condition(0xD)); return true;  // SETGE
    case 0x9E: set_byte_if(condition(0xE)); return true;  // SETLE
    case 0x9F: set_byte_if(condition(0xF)); return true;  // SETG
    case 0xA0: push<2>(sreg[FS]); return true;
    case 0xA1: load_sreg(FS, pop<2>()); return true;
    case 0xA3: case 0xAB: case 0xB3: case 0xBB:  // BT, BTS, BTR, BTC
        bit_test_reg<S>((op >> 3) & 3);
        return true;
    case 0xA4: double_shift<S>(true, false); return true;  // SHLD imm8
    case 0xA5: double_shift<S>(true, true); return true;  // SHLD CL
    case 0xA8: push<2>(sreg[GS]); return true;
    case 0xA9: load_sreg(GS, pop<2>()); return true;
    case 0xAC: double_shift<S>(false, false); return true;  // SHRD imm8
    case 0xAD: double_shift<S>(false, true); return true;  // SHRD CL
    case 0xAF: imul3<S>(imul_by_reg); return true;
    case 0xB2: load_far_pointer(SS); return true;
    case 0xB4: load_far_pointer(FS); return true;
    case 0xB5: load_far_pointer(GS); return true;
    case 0xB6: movx<S>(1, false, modrm()); return true;  // MOVZX r,r/m8
    case 0xB7: movx<S>(2, false, modrm()); return true;  // MOVZX r,r/m16
    case 0xBA: bit_test_imm<S>(); return true;
    case 0xBC: bit_scan<S>(false); return true;  // BSF
    case 0xBD: bit_scan<S>(true); return true;  // BSR
    case 0xBE: movx<S>(1, true, modrm()); return true;  // MOVSX r,r/m8
    case 0xBF: movx<S>(2, true, modrm()); return true;  // MOVSX r,r/m16
    default:
        report_unimplemented("0F opcode");
        return false;
    }
}
