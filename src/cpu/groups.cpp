// Group 3 (TEST, NOT, NEG, multiply and divide) and the three-operand IMUL. The groups the batch
// loop runs most are inline in groups.h.

#include "cpu/operations.h"

// Products and dividends live in AL/AH, DX:AX or EDX:EAX; upper halves elsewhere are kept.
template <int S>
void Cpu386::mul(bool is_signed, u32 v) {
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

// The range test comes before anything is stored; a failure is the divide error with no register
// changed and IP past the instruction.
template <int S>
void Cpu386::div(bool is_signed, u32 v) {
    using Size = OperandSize<S>;
    const u64 dividend = S == 1 ? u64{r16(EAX)} : (u64{reg<S>(EDX)} << Size::bits) | reg<S>(EAX);
    if ((v & Size::mask) == 0) {
        deliver_interrupt(0);
        return;
    }
    u32 quotient = 0, remainder = 0;
    if (is_signed) {
        // Sign-extend the 2S-byte dividend; the -2^63 / -1 case is caught by the range test.
        constexpr int dividend_bits = 2 * Size::bits;
        const i64 n = dividend_bits == 64 ? static_cast<i64>(dividend)
                                          : static_cast<i64>(dividend << (64 - dividend_bits)) >> (64 - dividend_bits);
        const i64 d = sign_extend<S>(v);
        if (n == INT64_MIN && d == -1) {
            deliver_interrupt(0);
            return;
        }
        const i64 q = n / d;
        if (q < -static_cast<i64>(Size::sign) || q > static_cast<i64>(Size::signed_max)) {
            deliver_interrupt(0);
            return;
        }
        quotient = static_cast<u32>(q) & Size::mask;
        remainder = static_cast<u32>(n % d) & Size::mask;
    } else {
        const u64 q = dividend / v;
        if (q > Size::mask) {
            deliver_interrupt(0);
            return;
        }
        quotient = static_cast<u32>(q);
        remainder = static_cast<u32>(dividend % v);
    }
    if constexpr (S == 1) {
        set_r8(0, static_cast<u8>(quotient));
        set_r8(4, static_cast<u8>(remainder));
    } else {
        set_reg<S>(EAX, quotient);
        set_reg<S>(EDX, remainder);
    }
}

// TEST with an immediate, NOT, NEG, multiply and divide.
template <int S>
void Cpu386::group3() {
    const ModRm m = modrm();
    if (m.reg < 2)
        alu_imm<S>(ALU_TEST, m, fetch<S>());
    else
        unary<S>(m.reg, m);
}
template void Cpu386::group3<1>();
template void Cpu386::group3<2>();
template void Cpu386::group3<4>();

// Group 3 from /2 on: NOT, NEG, MUL, IMUL, DIV, IDIV.
template <int S>
void Cpu386::unary(int op, const ModRm& m) {
    using Size = OperandSize<S>;
    const u32 v = operand<S>(m);
    switch (op) {
    case 2: set_operand<S>(m, ~v & Size::mask); break;
    case 3: set_operand<S>(m, alu<S>(ALU_SUB, 0, v)); break;
    case 4: mul<S>(false, v); break;
    case 5: mul<S>(true, v); break;
    case 6: div<S>(false, v); break;
    case 7: div<S>(true, v); break;
    }
}
template void Cpu386::unary<1>(int, const ModRm&);
template void Cpu386::unary<2>(int, const ModRm&);
template void Cpu386::unary<4>(int, const ModRm&);

// 69h, 6Bh and 0Fh AFh: the signed product of two operands, truncated into register reg.
template <int S>
void Cpu386::imul3(int immediate_kind) {
    const ModRm m = modrm();
    switch (immediate_kind) {
    case imul_imm_full: imul3<S>(m, fetch<S>()); break;
    case imul_imm8: imul3<S>(m, static_cast<u32>(static_cast<int8_t>(fetch<1>()))); break;
    default: imul3<S>(m, reg<S>(m.reg)); break;
    }
}
template void Cpu386::imul3<2>(int);
template void Cpu386::imul3<4>(int);

template <int S>
void Cpu386::imul3(const ModRm& m, u32 b) {
    const i64 product = i64{sign_extend<S>(operand<S>(m))} * sign_extend<S>(b);
    const u32 low = static_cast<u32>(product) & OperandSize<S>::mask;
    set_reg<S>(m.reg, low);
    const bool overflow = product != sign_extend<S>(low);
    set_cf_of(overflow, overflow);
}
template void Cpu386::imul3<2>(const ModRm&, u32);
template void Cpu386::imul3<4>(const ModRm&, u32);
