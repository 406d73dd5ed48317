// The 0Fh opcodes: long conditional jumps, SETcc, FS/GS, bit tests, double shifts, IMUL, far
// pointer loads, MOVZX/MOVSX and bit scans. Everything else behind 0Fh is unimplemented.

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

template <int S>
void Cpu386::movx(int from_size, bool sign) {
    const ModRm m = modrm();
    u32 v = 0;
    if (from_size == 1)
        v = sign ? static_cast<u32>(sign_extend<1>(operand<1>(m))) : operand<1>(m);
    else
        v = sign ? static_cast<u32>(sign_extend<2>(operand<2>(m))) : operand<2>(m);
    set_reg<S>(m.reg, v);
}

bool Cpu386::execute_0f() {
    const u8 op = fetch<1>();
    const bool wide = opsize32;
    switch (op) {
    case 0x80: case 0x81: case 0x82: case 0x83: case 0x84: case 0x85: case 0x86: case 0x87:
    case 0x88: case 0x89: case 0x8A: case 0x8B: case 0x8C: case 0x8D: case 0x8E: case 0x8F: {
        const u32 rel = wide ? fetch<4>() : fetch<2>();
        if (condition(op & 0x0F))
            jump_relative(rel);
        return true;
    }
    case 0x90: case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97:
    case 0x98: case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F: {
        const ModRm m = modrm();
        set_operand<1>(m, condition(op & 0x0F) ? 1 : 0);
        return true;
    }
    case 0xA0: push<2>(sreg[FS]); return true;
    case 0xA1: load_sreg(FS, pop<2>()); return true;
    case 0xA8: push<2>(sreg[GS]); return true;
    case 0xA9: load_sreg(GS, pop<2>()); return true;
    case 0xA3: case 0xAB: case 0xB3: case 0xBB:
        wide ? bit_test_reg<4>((op >> 3) & 3) : bit_test_reg<2>((op >> 3) & 3);
        return true;
    case 0xBA: wide ? bit_test_imm<4>() : bit_test_imm<2>(); return true;
    case 0xA4: case 0xA5: case 0xAC: case 0xAD:
        wide ? double_shift<4>(op < 0xA8, op & 1) : double_shift<2>(op < 0xA8, op & 1);
        return true;
    case 0xAF: wide ? imul3<4>(imul_by_reg) : imul3<2>(imul_by_reg); return true;
    case 0xB2: load_far_pointer(SS); return true;
    case 0xB4: load_far_pointer(FS); return true;
    case 0xB5: load_far_pointer(GS); return true;
    case 0xB6: case 0xB7: case 0xBE: case 0xBF:
        wide ? movx<4>(op & 1 ? 2 : 1, op >= 0xBE) : movx<2>(op & 1 ? 2 : 1, op >= 0xBE);
        return true;
    case 0xBC: case 0xBD: wide ? bit_scan<4>(op == 0xBD) : bit_scan<2>(op == 0xBD); return true;
    default:
        report_unimplemented("0F opcode");
        return false;
    }
}
