#pragma once

// Flag arithmetic, one body per operation for every operand size. Where the 386 leaves a flag
// undefined these bodies pick one fixed rule, since the game may read any visible result.

#include <array>

#include "cpu/cpu386.h"
#include "cpu/hot_inline.h"
#include "cpu/operand_size.h"

namespace alu_detail {
constexpr std::array<u8, 256> make_parity() {
    std::array<u8, 256> t{};
    for (int i = 0; i < 256; ++i) {
        int ones = 0;
        for (int b = 0; b < 8; ++b)
            ones += (i >> b) & 1;
        t[i] = (ones % 2 == 0) ? Cpu386::PF : 0;
    }
    return t;
}
inline constexpr std::array<u8, 256> parity_flag = make_parity();
}  // namespace alu_detail

// ALU_TEST is AND without the write-back, for the callers of alu; alu itself never sees it.
enum AluOp : int { ALU_ADD, ALU_OR, ALU_ADC, ALU_SBB, ALU_AND, ALU_SUB, ALU_XOR, ALU_CMP, ALU_TEST };
enum ShiftOp : int { SHIFT_ROL, SHIFT_ROR, SHIFT_RCL, SHIFT_RCR, SHIFT_SHL, SHIFT_SHR, SHIFT_SAL, SHIFT_SAR };

// The pending flags: ZF, SF and PF from the result, CF, OF and AF from the carries out of the top
// bit, the bit below it and bit 3 (for subtraction, the borrows).
inline u32 Cpu386::current_flags() const {
    if (!flags_lazy)
        return flags;
    const u32 r = lazy_result, c = lazy_carries;
    return (flags & ~arithmetic_flags) | (c >> 31) | alu_detail::parity_flag[r & 0xFF] | ((c & 8) << 1) |
           (r == 0 ? ZF : 0) | ((r >> 24) & SF) | (((c ^ (c << 1)) >> 31) << 11);
}

inline void Cpu386::materialize_flags() {
    flags = current_flags();
    flags_lazy = false;
}

QUORVEX_ALWAYS_INLINE inline u32 Cpu386::carry() const { return flags_lazy ? lazy_carries >> 31 : flags & CF; }

QUORVEX_ALWAYS_INLINE inline bool Cpu386::overflow() const {
    return flags_lazy ? ((lazy_carries ^ (lazy_carries << 1)) >> 31) != 0 : (flags & OF) != 0;
}

// CF and OF from a rotate, multiply or bit test; the other flags stay as they are, pending or not.
inline void Cpu386::set_cf_of(bool cf, bool of) {
    if (flags_lazy)
        lazy_carries = (lazy_carries & 8) | (u32{cf} << 31) | (u32{cf != of} << 30);
    else
        flags = (flags & ~(CF | OF)) | (cf ? CF : 0) | (of ? OF : 0);
}

// carries is the carry-out vector of the operation at size S. Its top two bits move to bits 31
// and 30 and bit 3 stays; the other bits are left as they fall, since nothing reads them.
template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::set_result_flags(u32 result, u32 carries) {
    lazy_result = static_cast<u32>(sign_extend<S>(result));
    lazy_carries = S == 4 ? carries : (carries << (32 - OperandSize<S>::bits)) | (carries & 8);
    flags_lazy = true;
}

// A shift or double shift: CF and OF as given, ZF, SF and PF from the result, AF kept.
template <int S>
inline void Cpu386::set_shift_flags(u32 result, bool cf, bool of) {
    const u32 af_carry = flags_lazy ? lazy_carries & 8 : (flags & AF) >> 1;
    set_result_flags<S>(result, 0);
    lazy_carries = af_carry | (u32{cf} << 31) | (u32{cf != of} << 30);
}

// Parity always comes from the low byte, whatever the size.
template <int S>
inline void Cpu386::set_szp(u32 value) {
    using Size = OperandSize<S>;
    materialize_flags();
    u32 f = flags & ~(ZF | SF | PF);
    if ((value & Size::mask) == 0)
        f |= ZF;
    if (value & Size::sign)
        f |= SF;
    f |= alu_detail::parity_flag[value & 0xFF];
    flags = f;
}

// The result alone of an operation that does not read CF, for a form whose flags no one reads.
template <int S>
QUORVEX_ALWAYS_INLINE inline u32 alu_result(int op, u32 a, u32 b) {
    switch (op) {
    case ALU_ADD: return (a + b) & OperandSize<S>::mask;
    case ALU_SUB: return (a - b) & OperandSize<S>::mask;
    case ALU_OR: return (a | b) & OperandSize<S>::mask;
    case ALU_AND: return a & b & OperandSize<S>::mask;
    case ALU_XOR: return (a ^ b) & OperandSize<S>::mask;
    default: return a & OperandSize<S>::mask;  // CMP and TEST leave their operand
    }
}

// The operands' bits above the operand size are ignored rather than masked away: no bit of the
// result or of the carries at or below the top bit depends on them. The logic operations clear
// AF rather than leaving it: the game may read it.
template <int S>
QUORVEX_ALWAYS_INLINE inline u32 Cpu386::alu(int op, u32 a, u32 b) {
    u32 r = 0;
    u32 carries = 0;
    switch (op) {
    case ALU_ADD:
    case ALU_ADC:
        r = a + b + (op == ALU_ADC ? carry() : 0);
        carries = (a & b) | ((a | b) & ~r);
        break;
    case ALU_SUB:
    case ALU_SBB:
    case ALU_CMP:
        r = a - b - (op == ALU_SBB ? carry() : 0);
        carries = (~a & b) | ((~a ^ b) & r);
        break;
    case ALU_OR:
    case ALU_AND:
    case ALU_XOR: r = alu_result<S>(op, a, b); break;
    default: return a & OperandSize<S>::mask;  // no such operation: nothing changes
    }
    set_result_flags<S>(r, carries);
    return (op == ALU_CMP ? a : r) & OperandSize<S>::mask;
}

// INC and DEC leave CF as it was: it takes the place of the carry out of the top bit, and the
// bit below is adjusted so that OF still comes out of the operation.
template <int S>
QUORVEX_ALWAYS_INLINE inline u32 Cpu386::inc_op(u32 a) {
    using Size = OperandSize<S>;
    const u32 cf = carry();
    a &= Size::mask;
    const u32 r = (a + 1) & Size::mask;
    set_result_flags<S>(r, (a & 1) | ((a | 1) & ~r));
    lazy_carries ^= (((lazy_carries >> 31) ^ cf) & 1) * 0xC0000000u;
    return r;
}

template <int S>
QUORVEX_ALWAYS_INLINE inline u32 Cpu386::dec_op(u32 a) {
    using Size = OperandSize<S>;
    const u32 cf = carry();
    a &= Size::mask;
    const u32 r = (a - 1) & Size::mask;
    set_result_flags<S>(r, (~a & 1) | ((~a ^ 1) & r));
    lazy_carries ^= (((lazy_carries >> 31) ^ cf) & 1) * 0xC0000000u;
    return r;
}

// The result of ROL, ROR, SHL, SHR or SAR by a count of 1 to 31 (already masked) alone, for a form
// whose flags no one reads as well as for shift_op.
template <int S>
QUORVEX_ALWAYS_INLINE inline u32 shift_result(int op, u32 v, u32 c) {
    using Size = OperandSize<S>;
    constexpr u32 n = Size::bits;
    v &= Size::mask;
    switch (op & 7) {
    case SHIFT_ROL:
    case SHIFT_ROR: {
        const u32 k = c % n;
        if (k == 0)
            return v;
        return (op & 7) == SHIFT_ROL ? ((v << k) | (v >> (n - k))) & Size::mask : ((v >> k) | (v << (n - k))) & Size::mask;
    }
    case SHIFT_SHL:
    case SHIFT_SAL: return c < n ? (v << c) & Size::mask : 0;
    case SHIFT_SHR: return c < n ? v >> c : 0;
    case SHIFT_SAR:
        if (c < n)
            return static_cast<u32>(sign_extend<S>(v) >> c) & Size::mask;
        return (v & Size::sign) ? Size::mask : 0;
    default: return v;  // RCL and RCR read CF: shift_op alone runs them
    }
}

template <int S>
inline u32 Cpu386::shift_op(int op, u32 value, u32 count) {
    using Size = OperandSize<S>;
    constexpr u32 n = Size::bits;
    const u32 c = count & 0x1F;
    if (c == 0)
        return value;
    const u32 v = value & Size::mask;
    const auto msb = [](u32 x) { return (x & Size::sign) != 0; };
    const auto bit = [](u32 x, u32 i) { return ((x >> i) & 1) != 0; };
    u32 r = v;
    bool cf = false;
    bool of = false;
    bool szp = false;
    switch (op & 7) {
    case SHIFT_ROL:
        r = shift_result<S>(op, v, c);
        cf = bit(r, 0);
        of = msb(r) != cf;
        break;
    case SHIFT_ROR:
        r = shift_result<S>(op, v, c);
        cf = msb(r);
        of = msb(r) != bit(r, n - 2);
        break;
    case SHIFT_RCL: {
        const u32 steps = c % (n + 1);
        cf = carry() != 0;
        for (u32 i = 0; i < steps; ++i) {
            const bool out = msb(r);
            r = ((r << 1) | (cf ? 1 : 0)) & Size::mask;
            cf = out;
        }
        of = msb(r) != cf;
        break;
    }
    case SHIFT_RCR: {
        const u32 steps = c % (n + 1);
        cf = carry() != 0;
        of = overflow();
        const bool of_single = msb(v) != cf;
        for (u32 i = 0; i < steps; ++i) {
            const bool out = bit(r, 0);
            r = (r >> 1) | (cf ? Size::sign : 0);
            cf = out;
        }
        if (c == 1)
            of = of_single;
        else if (steps != 0)
            of = bit(r, n - 1) != bit(r, n - 2);
        break;
    }
    case SHIFT_SHL:
    case SHIFT_SAL:
        r = shift_result<S>(op, v, c);
        cf = c <= n ? bit(v, n - c) : false;
        of = c <= n ? msb(r) != cf : false;
        szp = true;
        break;
    case SHIFT_SHR:
        r = shift_result<S>(op, v, c);
        cf = c <= n ? bit(v, c - 1) : false;
        of = c == 1 ? msb(v) : overflow();
        szp = true;
        break;
    case SHIFT_SAR:
        r = shift_result<S>(op, v, c);
        cf = c < n ? bit(v, c - 1) : msb(v);
        of = false;
        szp = true;
        break;
    }
    if (szp)
        set_shift_flags<S>(r, cf, of);
    else
        set_cf_of(cf, of);
    return r;
}

QUORVEX_ALWAYS_INLINE inline bool Cpu386::condition(int cc) const {
    const u32 result = lazy_result;
    const bool cf = carry() != 0, of = overflow();
    const bool zf = flags_lazy ? result == 0 : (flags & ZF) != 0;
    const bool sf = flags_lazy ? (result >> 31) != 0 : (flags & SF) != 0;
    const bool pf = flags_lazy ? alu_detail::parity_flag[result & 0xFF] != 0 : (flags & PF) != 0;
    bool r = false;
    switch ((cc >> 1) & 7) {
    case 0: r = of; break;
    case 1: r = cf; break;
    case 2: r = zf; break;
    case 3: r = cf || zf; break;
    case 4: r = sf; break;
    case 5: r = pf; break;
    case 6: r = sf != of; break;
    case 7: r = zf || sf != of; break;
    }
    return (cc & 1) ? !r : r;
}
