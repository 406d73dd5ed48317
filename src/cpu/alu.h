#pragma once

// Flag arithmetic, one body per operation for every operand size. Where the 386 leaves a flag
// undefined these bodies pick one fixed rule, since the game may read any visible result.

#include <array>

#include "cpu/cpu386.h"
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

enum AluOp : int { ALU_ADD, ALU_OR, ALU_ADC, ALU_SBB, ALU_AND, ALU_SUB, ALU_XOR, ALU_CMP };
enum ShiftOp : int { SHIFT_ROL, SHIFT_ROR, SHIFT_RCL, SHIFT_RCR, SHIFT_SHL, SHIFT_SHR, SHIFT_SAL, SHIFT_SAR };

// Parity always comes from the low byte, whatever the size.
template <int S>
inline void Cpu386::set_szp(u32 value) {
    using Size = OperandSize<S>;
    u32 f = flags & ~(ZF | SF | PF);
    if ((value & Size::mask) == 0)
        f |= ZF;
    if (value & Size::sign)
        f |= SF;
    f |= alu_detail::parity_flag[value & 0xFF];
    flags = f;
}

template <int S>
inline u32 Cpu386::alu(int op, u32 a, u32 b) {
    using Size = OperandSize<S>;
    a &= Size::mask;
    b &= Size::mask;
    u64 wide = 0;
    u32 r = 0;
    u32 f = flags & ~(CF | AF | OF);
    switch (op) {
    case ALU_ADD:
    case ALU_ADC: {
        wide = u64{a} + b + (op == ALU_ADC ? (flags & CF) : 0);
        r = static_cast<u32>(wide) & Size::mask;
        if (wide > Size::mask)
            f |= CF;
        if ((a ^ r) & (b ^ r) & Size::sign)
            f |= OF;
        if ((a ^ b ^ r) & 0x10)
            f |= AF;
        break;
    }
    case ALU_SUB:
    case ALU_SBB:
    case ALU_CMP: {
        const u64 subtrahend = u64{b} + (op == ALU_SBB ? (flags & CF) : 0);
        r = static_cast<u32>(u64{a} - subtrahend) & Size::mask;
        if (u64{a} < subtrahend)
            f |= CF;
        if ((a ^ b) & (a ^ r) & Size::sign)
            f |= OF;
        if ((a ^ b ^ r) & 0x10)
            f |= AF;
        break;
    }
    // The logic operations clear AF rather than leaving it: the game may read it.
    case ALU_OR: r = a | b; break;
    case ALU_AND: r = a & b; break;
    case ALU_XOR: r = a ^ b; break;
    default: return a;
    }
    flags = f;
    set_szp<S>(r);
    return op == ALU_CMP ? a : r;
}

template <int S>
inline u32 Cpu386::inc_op(u32 a) {
    using Size = OperandSize<S>;
    a &= Size::mask;
    const u32 r = (a + 1) & Size::mask;
    u32 f = flags & ~(AF | OF);
    if ((r & 0xF) == 0)
        f |= AF;
    if (a == Size::signed_max)
        f |= OF;
    flags = f;
    set_szp<S>(r);
    return r;
}

template <int S>
inline u32 Cpu386::dec_op(u32 a) {
    using Size = OperandSize<S>;
    a &= Size::mask;
    const u32 r = (a - 1) & Size::mask;
    u32 f = flags & ~(AF | OF);
    if ((a & 0xF) == 0)
        f |= AF;
    if (a == Size::sign)
        f |= OF;
    flags = f;
    set_szp<S>(r);
    return r;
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
    bool cf = flag(CF);
    bool of = flag(OF);
    bool szp = false;
    switch (op & 7) {
    case SHIFT_ROL: {
        const u32 k = c % n;
        if (k)
            r = ((v << k) | (v >> (n - k))) & Size::mask;
        cf = bit(r, 0);
        of = msb(r) != cf;
        break;
    }
    case SHIFT_ROR: {
        const u32 k = c % n;
        if (k)
            r = ((v >> k) | (v << (n - k))) & Size::mask;
        cf = msb(r);
        of = msb(r) != bit(r, n - 2);
        break;
    }
    case SHIFT_RCL: {
        const u32 steps = c % (n + 1);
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
        r = c < n ? (v << c) & Size::mask : 0;
        cf = c <= n ? bit(v, n - c) : false;
        of = c <= n ? msb(r) != cf : false;
        szp = true;
        break;
    case SHIFT_SHR:
        r = c < n ? v >> c : 0;
        cf = c <= n ? bit(v, c - 1) : false;
        if (c == 1)
            of = msb(v);
        szp = true;
        break;
    case SHIFT_SAR:
        if (c < n) {
            r = static_cast<u32>(sign_extend<S>(v) >> c) & Size::mask;
            cf = bit(v, c - 1);
        } else {
            r = msb(v) ? Size::mask : 0;
            cf = msb(v);
        }
        of = false;
        szp = true;
        break;
    }
    set_flag(CF, cf);
    set_flag(OF, of);
    if (szp)
        set_szp<S>(r);
    return r;
}

inline bool Cpu386::condition(int cc) const {
    const bool cf = flag(CF), zf = flag(ZF), sf = flag(SF), of = flag(OF), pf = flag(PF);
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
