#pragma once

// The opcode groups the one-byte map runs most, inline in its loop: group 1 (ALU with an
// immediate), the shifts and rotates, and groups 4 and 5 (INC, DEC, indirect CALL and JMP, PUSH);
// and the operations of group 3, which decoded blocks run inline.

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

// Products and dividends live in AL/AH, DX:AX or EDX:EAX; upper halves elsewhere are kept.
template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::mul(bool is_signed, u32 v) {
    using Size = OperandSize<S>;
    const u32 acc = reg<S>(EAX);
    const u64 product = is_signed ? static_cast<u64>(i64{sign_extend<S>(acc)} * sign_extend<S>(v))
                                  : u64{acc} * v;
    const u32 low = static_cast<u32>(product) & Size::mask;
    const u32 high = static_cast<u32>(product >> Size::bits) & Size::mask;
    if constexpr (S == 1) {
        set_r16(EAX, static_cast<u16>(product));
    } else {
        set_reg<S>(EAX, low);
        set_reg<S>(EDX, high);
    }
    const bool overflow = is_signed ? static_cast<i64>(product) != sign_extend<S>(low) : high != 0;
    set_cf_of(overflow, overflow);
}

// The range test comes before anything is stored: false is the divide error, with no register
// changed. The host divides at the width the dividend needs: a 64-bit division costs several
// times a 32-bit one.
template <int S>
QUORVEX_ALWAYS_INLINE inline bool Cpu386::divide(bool is_signed, u32 v) {
    using Size = OperandSize<S>;
    if ((v & Size::mask) == 0)
        return false;
    u32 quotient = 0, remainder = 0;
    if (is_signed) {
        const i32 d = sign_extend<S>(v);
        if constexpr (S == 4) {
            const i64 n = static_cast<i64>((u64{gpr[EDX]} << 32) | gpr[EAX]);
            if (n == INT64_MIN && d == -1)
                return false;
            const i64 q = n / d;
            if (q < INT32_MIN || q > INT32_MAX)
                return false;
            quotient = static_cast<u32>(q);
            remainder = static_cast<u32>(n % d);
        } else {
            // A dividend of 16 or 32 bits; INT32_MIN / -1 leaves the range like any other overflow.
            const i32 n = S == 1 ? i32{static_cast<int16_t>(r16(EAX))}
                                 : static_cast<i32>((u32{r16(EDX)} << 16) | r16(EAX));
            if (n == INT32_MIN && d == -1)
                return false;
            const i32 q = n / d;
            if (q < -static_cast<i32>(Size::sign) || q > static_cast<i32>(Size::signed_max))
                return false;
            quotient = static_cast<u32>(q) & Size::mask;
            remainder = static_cast<u32>(n % d) & Size::mask;
        }
    } else if constexpr (S == 4) {
        // The quotient fits exactly when the high half is below the divisor.
        if (gpr[EDX] >= v)
            return false;
#if defined(__x86_64__) || defined(__i386__)
        asm("divl %[v]" : "=a"(quotient), "=d"(remainder) : "a"(gpr[EAX]), "d"(gpr[EDX]), [v] "rm"(v));
#else
        const u64 n = (u64{gpr[EDX]} << 32) | gpr[EAX];
        quotient = static_cast<u32>(n / v);
        remainder = static_cast<u32>(n % v);
#endif
    } else {
        const u32 n = S == 1 ? u32{r16(EAX)} : (u32{r16(EDX)} << 16) | r16(EAX);
        const u32 q = n / v;
        if (q > Size::mask)
            return false;
        quotient = q;
        remainder = n % v;
    }
    if constexpr (S == 1) {
        set_r8(0, static_cast<u8>(quotient));
        set_r8(4, static_cast<u8>(remainder));
    } else {
        set_reg<S>(EAX, quotient);
        set_reg<S>(EDX, remainder);
    }
    return true;
}

// Group 3 from /2 on: NOT, NEG, MUL, IMUL, DIV, IDIV; false for a divide error, which changes
// nothing.
template <int S>
QUORVEX_ALWAYS_INLINE inline bool Cpu386::unary(int op, const ModRm& m) {
    using Size = OperandSize<S>;
    const u32 v = operand<S>(m);
    switch (op) {
    case 2: set_operand<S>(m, ~v & Size::mask); break;
    case 3: set_operand<S>(m, alu<S>(ALU_SUB, 0, v)); break;
    case 4: mul<S>(false, v); break;
    case 5: mul<S>(true, v); break;
    case 6: return divide<S>(false, v);
    case 7: return divide<S>(true, v);
    }
    return true;
}
