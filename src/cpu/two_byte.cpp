// The rarer 0Fh opcodes: bit tests, double shifts and bit scans. The map is in two_byte.h.

#include "cpu/alu.h"
#include "cpu/operands.h"

namespace {
constexpr int bit_test = 0, bit_set = 1, bit_reset = 2, bit_complement = 3;

// Kind by the reg field of group 8 (4-7) and by bits 4-3 of A3h/ABh/B3h/BBh.
u32 apply_bit(u32 value, u32 mask, int kind) {
    switch (kind) {
    case bit_set: return value | mask;
    case bit_reset: return value & ~mask;
    case bit_complement: return value ^ mask;
    default: return value;
    }
}
}  // namespace

// BT, BTS, BTR, BTC with the bit offset in a register. On memory the signed offset may reach
// outside the operand: the byte holding the bit is addressed directly, wrapping in the segment.
template <int S>
void Cpu386::bit_test_reg(int kind) {
    const ModRm m = modrm();
    const i32 index = sign_extend<S>(reg<S>(m.reg));
    if (!m.is_memory) {
        const u32 mask = 1u << (static_cast<u32>(index) & (8 * S - 1));
        const u32 v = reg<S>(m.rm);
        set_flag(CF, (v & mask) != 0);
        if (kind != bit_test)
            set_reg<S>(m.rm, apply_bit(v, mask, kind));
        return;
    }
    const i32 byte_offset = index >> 3;  // rounds toward minus infinity
    const u8 mask = static_cast<u8>(1u << (index & 7));
    const u32 address = linear(m.segment, static_cast<u16>(m.offset + byte_offset));
    const u8 v = read_mem<1>(address);
    set_flag(CF, (v & mask) != 0);
    if (kind != bit_test)
        write_mem<1>(address, static_cast<u8>(apply_bit(v, mask, kind)));
}

// Group 8: the bit number is an immediate taken modulo the operand width. Reg fields 0-3 are
// undefined on the 386 and act as BT here.
template <int S>
void Cpu386::bit_test_imm() {
    const ModRm m = modrm();
    const u32 mask = 1u << (fetch<1>() & (8 * S - 1));
    const u32 v = operand<S>(m);
    set_flag(CF, (v & mask) != 0);
    if (m.reg >= 5)
        set_operand<S>(m, apply_bit(v, mask, m.reg - 4));
}

// SHLD and SHRD: a count of 0 changes and writes nothing, not even to video memory.
template <int S>
void Cpu386::double_shift(bool left, bool count_in_cl) {
    using Size = OperandSize<S>;
    constexpr u32 n = Size::bits;
    const ModRm m = modrm();
    const u32 count = (count_in_cl ? r8(1) : fetch<1>()) & 0x1F;
    if (count == 0)
        return;
    const u32 dest = operand<S>(m);
    const u32 src = reg<S>(m.reg);
    const u32 r = count % n;
    const auto bit = [](u32 x, u32 i) { return ((x >> i) & 1) != 0; };
    u32 result = dest;
    bool cf = false, of = false;
    if (left) {
        if (r != 0)
            result = ((dest << r) | (src >> (n - r))) & Size::mask;
        cf = r != 0 ? count <= n && bit(dest, n - count) : bit(dest, 0);
        of = ((result & Size::sign) != 0) != cf;
    } else {
        if (r != 0) {
            result = ((dest >> r) | (src << (n - r))) & Size::mask;
            cf = count <= n && bit(dest, count - 1);
            of = ((dest ^ result) & Size::sign) != 0;
        } else {
            cf = bit(dest, n - 1);
        }
    }
    set_shift_flags<S>(result, cf, of);
    set_operand<S>(m, result);
}

template <int S>
void Cpu386::bit_scan(bool reverse) {
    const ModRm m = modrm();
    const u32 v = operand<S>(m);
    set_flag(ZF, v == 0);
    if (v == 0)
        return;
    set_reg<S>(m.reg, reverse ? 31u - static_cast<u32>(__builtin_clz(v)) : static_cast<u32>(__builtin_ctz(v)));
}

template void Cpu386::bit_test_reg<2>(int);
template void Cpu386::bit_test_reg<4>(int);
template void Cpu386::bit_test_imm<2>();
template void Cpu386::bit_test_imm<4>();
template void Cpu386::double_shift<2>(bool, bool);
template void Cpu386::double_shift<4>(bool, bool);
template void Cpu386::bit_scan<2>(bool);
template void Cpu386::bit_scan<4>(bool);
