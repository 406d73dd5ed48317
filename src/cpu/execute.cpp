// The step: prefixes, then the one-byte opcode map as a table of handlers.

#include "cpu/alu.h"
#include "cpu/operands.h"

bool Cpu386::step() {
    if (halted)
        return false;
    insn_cs = sreg[CS];
    insn_ip = ip;
    seg_override = -1;
    opsize32 = false;
    addrsize32 = false;
    rep_mode = 0;
    for (;;) {
        const u8 op = fetch8();
        switch (op) {
        case 0x26: seg_override = ES; continue;
        case 0x2E: seg_override = CS; continue;
        case 0x36: seg_override = SS; continue;
        case 0x3E: seg_override = DS; continue;
        case 0x64: seg_override = FS; continue;
        case 0x65: seg_override = GS; continue;
        case 0x66: opsize32 = true; continue;
        case 0x67: addrsize32 = true; continue;
        case 0xF0: continue;  // LOCK
        case 0xF2: rep_mode = 1; continue;
        case 0xF3: rep_mode = 2; continue;
        default:
            ++insn_count;
            return execute(op);
        }
    }
}

template <int S>
void Cpu386::alu_modrm(int op, bool to_reg) {
    const ModRm m = decode_modrm();
    const u32 a = to_reg ? reg<S>(m.reg) : operand<S>(m);
    const u32 b = to_reg ? operand<S>(m) : reg<S>(m.reg);
    const u32 r = alu<S>(op, a, b);
    if (op == ALU_CMP)
        return;
    if (to_reg)
        set_reg<S>(m.reg, r);
    else
        set_operand<S>(m, r);
}

// The accumulator against an immediate; TEST is AND without the write-back, like CMP.
template <int S>
void Cpu386::alu_acc_imm(int op, bool write_back) {
    const u32 imm = S == 4 ? fetch32() : S == 2 ? fetch16() : fetch8();
    const u32 r = alu<S>(op, reg<S>(EAX), imm);
    if (write_back && op != ALU_CMP)
        set_reg<S>(EAX, r);
}

template <int S>
void Cpu386::test_modrm() {
    const ModRm m = decode_modrm();
    alu<S>(ALU_AND, operand<S>(m), reg<S>(m.reg));
}

template <int S>
void Cpu386::xchg_modrm() {
    const ModRm m = decode_modrm();
    const u32 a = operand<S>(m);
    set_operand<S>(m, reg<S>(m.reg));
    set_reg<S>(m.reg, a);
}

template <int S>
void Cpu386::mov_modrm(bool to_reg) {
    const ModRm m = decode_modrm();
    if (to_reg)
        set_reg<S>(m.reg, operand<S>(m));
    else
        set_operand<S>(m, reg<S>(m.reg));
}

template <int S>
void Cpu386::mov_rm_imm() {
    const ModRm m = decode_modrm();
    set_operand<S>(m, S == 4 ? fetch32() : S == 2 ? fetch16() : fetch8());
}

// MOV between the accumulator and a direct offset; 67h fetches a 32-bit offset of which the low
// 16 bits are used.
template <int S>
void Cpu386::moffs(bool store) {
    const u16 offset = static_cast<u16>(addrsize32 ? fetch32() : fetch16());
    const u32 address = linear(data_segment(), offset);
    if (store)
        write_mem<S>(address, reg<S>(EAX));
    else
        set_reg<S>(EAX, read_mem<S>(address));
}

void Cpu386::push_osz(u32 v) {
    if (opsize32)
        push32(v);
    else
        push16(static_cast<u16>(v));
}

u32 Cpu386::pop_osz() { return opsize32 ? pop32() : pop16(); }

bool Cpu386::execute(u8 op) {
    switch (op) {
    // ALU forms: op = bits 5-3, form = bits 2-0.
    case 0x00: case 0x08: case 0x10: case 0x18: case 0x20: case 0x28: case 0x30: case 0x38:
        alu_modrm<1>(op >> 3, false); break;
    case 0x01: case 0x09: case 0x11: case 0x19: case 0x21: case 0x29: case 0x31: case 0x39:
        opsize32 ? alu_modrm<4>(op >> 3, false) : alu_modrm<2>(op >> 3, false); break;
    case 0x02: case 0x0A: case 0x12: case 0x1A: case 0x22: case 0x2A: case 0x32: case 0x3A:
        alu_modrm<1>(op >> 3, true); break;
    case 0x03: case 0x0B: case 0x13: case 0x1B: case 0x23: case 0x2B: case 0x33: case 0x3B:
        opsize32 ? alu_modrm<4>(op >> 3, true) : alu_modrm<2>(op >> 3, true); break;
    case 0x04: case 0x0C: case 0x14: case 0x1C: case 0x24: case 0x2C: case 0x34: case 0x3C:
        alu_acc_imm<1>(op >> 3, true); break;
    case 0x05: case 0x0D: case 0x15: case 0x1D: case 0x25: case 0x2D: case 0x35: case 0x3D:
        opsize32 ? alu_acc_imm<4>(op >> 3, true) : alu_acc_imm<2>(op >> 3, true); break;

    case 0x06: case 0x0E: case 0x16: case 0x1E: push16(sreg[op >> 3]); break;
    case 0x07: case 0x17: case 0x1F: sreg[op >> 3] = pop16(); break;
    case 0x0F: return execute_0f();
    case 0x27: daa(); break;
    case 0x2F: das(); break;
    case 0x37: aaa(); break;
    case 0x3F: aas(); break;

    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46: case 0x47:
        if (opsize32) gpr[op & 7] = inc_op<4>(gpr[op & 7]);
        else set_r16(op & 7, static_cast<u16>(inc_op<2>(r16(op & 7))));
        break;
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F:
        if (opsize32) gpr[op & 7] = dec_op<4>(gpr[op & 7]);
        else set_r16(op & 7, static_cast<u16>(dec_op<2>(r16(op & 7))));
        break;
    // PUSH reg reads the register before SP moves, so PUSH SP pushes the old SP.
    case 0x50: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55: case 0x56: case 0x57:
        push_osz(opsize32 ? gpr[op & 7] : r16(op & 7)); break;
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F: {
        const u32 v = pop_osz();
        opsize32 ? set_reg<4>(op & 7, v) : set_reg<2>(op & 7, v);
        break;
    }

    case 0x60: pusha(); break;
    case 0x61: popa(); break;
    case 0x62: decode_modrm(); break;  // BOUND: operands decoded, no check made
    case 0x68: push_osz(opsize32 ? fetch32() : fetch16()); break;
    case 0x69: opsize32 ? imul3<4>(imul_imm_full) : imul3<2>(imul_imm_full); break;
    case 0x6A: push_osz(static_cast<u32>(static_cast<int8_t>(fetch8()))); break;
    case 0x6B: opsize32 ? imul3<4>(imul_imm8) : imul3<2>(imul_imm8); break;
    case 0x6C: ins(1); break;
    case 0x6D: ins(2); break;
    case 0x6E: outs(1); break;
    case 0x6F: outs(2); break;

    case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x76: case 0x77:
    case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F:
        jump_short_if(condition(op & 0x0F)); break;

    case 0x80: case 0x82: group1<1>(op); break;
    case 0x81: case 0x83: opsize32 ? group1<4>(op) : group1<2>(op); break;
    case 0x84: test_modrm<1>(); break;
    case 0x85: opsize32 ? test_modrm<4>() : test_modrm<2>(); break;
    case 0x86: xchg_modrm<1>(); break;
    case 0x87: opsize32 ? xchg_modrm<4>() : xchg_modrm<2>(); break;
    case 0x88: mov_modrm<1>(false); break;
    case 0x89: opsize32 ? mov_modrm<4>(false) : mov_modrm<2>(false); break;
    case 0x8A: mov_modrm<1>(true); break;
    case 0x8B: opsize32 ? mov_modrm<4>(true) : mov_modrm<2>(true); break;
    case 0x8C: {  // always 16 bits: a 32-bit register destination keeps its upper half
        const ModRm m = decode_modrm();
        set_operand<2>(m, sreg[m.reg % 6]);
        break;
    }
    case 0x8D: {
        const ModRm m = decode_modrm();
        opsize32 ? set_reg<4>(m.reg, m.offset) : set_reg<2>(m.reg, m.offset);
        break;
    }
    case 0x8E: {
        const ModRm m = decode_modrm();
        sreg[m.reg % 6] = static_cast<u16>(operand<2>(m));
        break;
    }
    case 0x8F: pop_rm(); break;

    case 0x90: break;  // NOP
    case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97:
        if (opsize32) {
            std::swap(gpr[EAX], gpr[op & 7]);
        } else {
            const u16 t = r16(EAX);
            set_r16(EAX, r16(op & 7));
            set_r16(op & 7, t);
        }
        break;
    case 0x98:
        if (opsize32) gpr[EAX] = static_cast<u32>(static_cast<int16_t>(r16(EAX)));
        else set_r16(EAX, static_cast<u16>(static_cast<int8_t>(r8(0))));
        break;
    case 0x99:
        if (opsize32) gpr[EDX] = (gpr[EAX] & 0x80000000u) ? 0xFFFFFFFFu : 0;
        else set_r16(EDX, (r16(EAX) & 0x8000) ? 0xFFFF : 0);
        break;
    case 0x9A: call_far_imm(); break;
    case 0x9B: break;  // WAIT
    case 0x9C: pushf(); break;
    case 0x9D: popf(); break;
    case 0x9E: flags = (flags & ~0xFFu) | (r8(4) & 0xD5u) | (flags & 0x2Au) | 2u; break;
    case 0x9F: set_r8(4, static_cast<u8>((flags & 0xD5u) | 2u)); break;

    case 0xA0: moffs<1>(false); break;
    case 0xA1: opsize32 ? moffs<4>(false) : moffs<2>(false); break;
    case 0xA2: moffs<1>(true); break;
    case 0xA3: opsize32 ? moffs<4>(true) : moffs<2>(true); break;
    case 0xA4: case 0xA5: case 0xA6: case 0xA7:
    case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF:
        string_op(op); break;
    case 0xA8: alu_acc_imm<1>(ALU_AND, false); break;
    case 0xA9: opsize32 ? alu_acc_imm<4>(ALU_AND, false) : alu_acc_imm<2>(ALU_AND, false); break;

    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7:
        set_r8(op & 7, fetch8()); break;
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
        if (opsize32) gpr[op & 7] = fetch32();
        else set_r16(op & 7, fetch16());
        break;

    case 0xC0: case 0xD0: case 0xD2: shift_group<1>(op); break;
    case 0xC1: case 0xD1: case 0xD3: opsize32 ? shift_group<4>(op) : shift_group<2>(op); break;
    case 0xC2: ret_near(fetch16()); break;
    case 0xC3: ret_near(0); break;
    case 0xC4: load_far_pointer(ES); break;
    case 0xC5: load_far_pointer(DS); break;
    case 0xC6: mov_rm_imm<1>(); break;
    case 0xC7: opsize32 ? mov_rm_imm<4>() : mov_rm_imm<2>(); break;
    case 0xC8: enter(); break;
    case 0xC9: leave(); break;
    case 0xCA: ret_far(fetch16()); break;
    case 0xCB: ret_far(0); break;
    case 0xCC: deliver_interrupt(3); break;
    case 0xCD: deliver_interrupt(fetch8()); break;
    case 0xCE: if (flag(OF)) deliver_interrupt(4); break;
    case 0xCF: iret(); break;

    case 0xD4: aam(); break;
    case 0xD5: aad(); break;
    case 0xD6: set_r8(0, flag(CF) ? 0xFF : 0x00); break;  // SALC
    case 0xD7: set_r8(0, read8(linear(data_segment(), static_cast<u16>(r16(EBX) + r8(0))))); break;

    case 0xE0: case 0xE1: case 0xE2: loop(op); break;
    case 0xE3: jcxz(); break;
    case 0xE4: in_acc(fetch8(), 1); break;
    case 0xE5: in_acc(fetch8(), osz()); break;
    case 0xE6: port_out(fetch8(), r8(0), 1); break;
    case 0xE7: port_out(fetch8(), r16(EAX), 2); break;
    case 0xE8: call_near_rel(); break;
    case 0xE9: jump_relative(opsize32 ? fetch32() : fetch16()); break;
    case 0xEA: jmp_far_imm(); break;
    case 0xEB: jump_short_if(true); break;
    case 0xEC:
        if (r16(EDX) == 0x03DA)
            status_polled = true;
        in_acc(r16(EDX), 1);
        break;
    case 0xED: in_acc(r16(EDX), osz()); break;
    case 0xEE: port_out(r16(EDX), r8(0), 1); break;
    case 0xEF: port_out(r16(EDX), r16(EAX), 2); break;

    case 0xF4: halted = true; return false;
    case 0xF5: flags ^= CF; break;
    case 0xF6: group3<1>(); break;
    case 0xF7: opsize32 ? group3<4>() : group3<2>(); break;
    case 0xF8: flags &= ~CF; break;
    case 0xF9: flags |= CF; break;
    case 0xFA: flags &= ~IF; break;
    case 0xFB: flags |= IF; break;
    case 0xFC: flags &= ~DF; break;
    case 0xFD: flags |= DF; break;
    case 0xFE: return group4();
    case 0xFF: return group5();

    default:  // 63h, D8h-DFh (no FPU), F1h
        report_unimplemented("primary opcode");
        return false;
    }
    return true;
}
