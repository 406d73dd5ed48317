// The batch loop, and the one-byte opcode map with its prefixes as a table of handlers.

#include <algorithm>
#include <utility>

#include "cpu/decoded_ops.h"
#include "cpu/hot_inline.h"
#include "cpu/two_byte.h"

// The immediate follows the ModR/M operand.
template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::mov_rm_imm() {
    const ModRm m = modrm();
    set_operand<S>(m, fetch<S>());
}

// The register forms whose register is in the opcode's low three bits. The register is read
// before SP moves, so PUSH SP pushes the old SP.
template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::push_reg(int i) { push<S>(reg<S>(i)); }

template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::pop_reg(int i) { set_reg<S>(i, pop<S>()); }

template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::xchg_acc(int i) {
    const u32 t = reg<S>(EAX);
    set_reg<S>(EAX, reg<S>(i));
    set_reg<S>(i, t);
}

void Cpu386::convert_acc() {
    if (opsize32)
        gpr[EAX] = static_cast<u32>(static_cast<int16_t>(r16(EAX)));
    else
        set_r16(EAX, static_cast<u16>(static_cast<int8_t>(r8(0))));
}

void Cpu386::convert_acc_to_dx() {
    if (opsize32)
        gpr[EDX] = (gpr[EAX] & 0x80000000u) ? 0xFFFFFFFFu : 0;
    else
        set_r16(EDX, (r16(EAX) & 0x8000) ? 0xFFFF : 0);
}

void Cpu386::sahf() {
    materialize_flags();
    flags = (flags & ~0xFFu) | (r8(4) & 0xD5u) | (flags & 0x2Au) | 2u;
}

// A poll of the batch-ending port (how a game waits for the retrace) ends the batch so the
// machine can advance the display.
void Cpu386::in_acc_dx() {
    if (r16(EDX) == batch_port) {
        port_polled = true;
        end_batch();
    }
    in_acc(r16(EDX), 1);
}

// Inlined into run, whose loop is the only caller. There is one copy of the map per operand size
// S, so that the inline forms never test the size at run time; a 66h prefix continues in the
// 32-bit copy. The rarer out-of-line instructions (CBW, PUSHA, PUSHF, far pointers and the like)
// read opsize32 instead.
template <int S>
QUORVEX_ALWAYS_INLINE inline bool Cpu386::execute(u8 op) {
next_byte:
    switch (op) {
    // Prefixes: each is noted and the next byte decoded as the same instruction.
    case 0x26: seg_override = ES; op = static_cast<u8>(fetch<1>()); goto next_byte;
    case 0x2E: seg_override = CS; op = static_cast<u8>(fetch<1>()); goto next_byte;
    case 0x36: seg_override = SS; op = static_cast<u8>(fetch<1>()); goto next_byte;
    case 0x3E: seg_override = DS; op = static_cast<u8>(fetch<1>()); goto next_byte;
    case 0x64: seg_override = FS; op = static_cast<u8>(fetch<1>()); goto next_byte;
    case 0x65: seg_override = GS; op = static_cast<u8>(fetch<1>()); goto next_byte;
    case 0x66:
        opsize32 = true;
        if constexpr (S == 2)
            return execute<4>(static_cast<u8>(fetch<1>()));
        op = static_cast<u8>(fetch<1>());
        goto next_byte;
    case 0x67: addrsize32 = true; op = static_cast<u8>(fetch<1>()); goto next_byte;
    case 0xF0: op = static_cast<u8>(fetch<1>()); goto next_byte;  // LOCK
    case 0xF2: rep_mode = 1; op = static_cast<u8>(fetch<1>()); goto next_byte;
    case 0xF3: rep_mode = 2; op = static_cast<u8>(fetch<1>()); goto next_byte;

    case 0x00: alu_rm<1>(ALU_ADD, false, modrm()); break;
    case 0x01: alu_rm<S>(ALU_ADD, false, modrm()); break;
    case 0x02: alu_rm<1>(ALU_ADD, true, modrm()); break;
    case 0x03: alu_rm<S>(ALU_ADD, true, modrm()); break;
    case 0x04: alu_imm<1>(ALU_ADD, register_operand(EAX), fetch<1>()); break;
    case 0x05: alu_imm<S>(ALU_ADD, register_operand(EAX), fetch<S>()); break;
    case 0x06: push<2>(sreg[ES]); break;
    case 0x07: load_sreg(ES, pop<2>()); break;
    case 0x08: alu_rm<1>(ALU_OR, false, modrm()); break;
    case 0x09: alu_rm<S>(ALU_OR, false, modrm()); break;
    case 0x0A: alu_rm<1>(ALU_OR, true, modrm()); break;
    case 0x0B: alu_rm<S>(ALU_OR, true, modrm()); break;
    case 0x0C: alu_imm<1>(ALU_OR, register_operand(EAX), fetch<1>()); break;
    case 0x0D: alu_imm<S>(ALU_OR, register_operand(EAX), fetch<S>()); break;
    case 0x0E: push<2>(sreg[CS]); break;
    case 0x0F: return execute_0f<S>();

    case 0x10: alu_rm<1>(ALU_ADC, false, modrm()); break;
    case 0x11: alu_rm<S>(ALU_ADC, false, modrm()); break;
    case 0x12: alu_rm<1>(ALU_ADC, true, modrm()); break;
    case 0x13: alu_rm<S>(ALU_ADC, true, modrm()); break;
    case 0x14: alu_imm<1>(ALU_ADC, register_operand(EAX), fetch<1>()); break;
    case 0x15: alu_imm<S>(ALU_ADC, register_operand(EAX), fetch<S>()); break;
    case 0x16: push<2>(sreg[SS]); break;
    case 0x17: load_sreg(SS, pop<2>()); break;
    case 0x18: alu_rm<1>(ALU_SBB, false, modrm()); break;
    case 0x19: alu_rm<S>(ALU_SBB, false, modrm()); break;
    case 0x1A: alu_rm<1>(ALU_SBB, true, modrm()); break;
    case 0x1B: alu_rm<S>(ALU_SBB, true, modrm()); break;
    case 0x1C: alu_imm<1>(ALU_SBB, register_operand(EAX), fetch<1>()); break;
    case 0x1D: alu_imm<S>(ALU_SBB, register_operand(EAX), fetch<S>()); break;
    case 0x1E: push<2>(sreg[DS]); break;
    case 0x1F: load_sreg(DS, pop<2>()); break;

    case 0x20: alu_rm<1>(ALU_AND, false, modrm()); break;
    case 0x21: alu_rm<S>(ALU_AND, false, modrm()); break;
    case 0x22: alu_rm<1>(ALU_AND, true, modrm()); break;
    case 0x23: alu_rm<S>(ALU_AND, true, modrm()); break;
    case 0x24: alu_imm<1>(ALU_AND, register_operand(EAX), fetch<1>()); break;
    case 0x25: alu_imm<S>(ALU_AND, register_operand(EAX), fetch<S>()); break;
    case 0x27: daa(); break;
    case 0x28: alu_rm<1>(ALU_SUB, false, modrm()); break;
    case 0x29: alu_rm<S>(ALU_SUB, false, modrm()); break;
    case 0x2A: alu_rm<1>(ALU_SUB, true, modrm()); break;
    case 0x2B: alu_rm<S>(ALU_SUB, true, modrm()); break;
    case 0x2C: alu_imm<1>(ALU_SUB, register_operand(EAX), fetch<1>()); break;
    case 0x2D: alu_imm<S>(ALU_SUB, register_operand(EAX), fetch<S>()); break;
    case 0x2F: das(); break;

    case 0x30: alu_rm<1>(ALU_XOR, false, modrm()); break;
    case 0x31: alu_rm<S>(ALU_XOR, false, modrm()); break;
    case 0x32: alu_rm<1>(ALU_XOR, true, modrm()); break;
    case 0x33: alu_rm<S>(ALU_XOR, true, modrm()); break;
    case 0x34: alu_imm<1>(ALU_XOR, register_operand(EAX), fetch<1>()); break;
    case 0x35: alu_imm<S>(ALU_XOR, register_operand(EAX), fetch<S>()); break;
    case 0x37: aaa(); break;
    case 0x38: alu_rm<1>(ALU_CMP, false, modrm()); break;
    case 0x39: alu_rm<S>(ALU_CMP, false, modrm()); break;
    case 0x3A: alu_rm<1>(ALU_CMP, true, modrm()); break;
    case 0x3B: alu_rm<S>(ALU_CMP, true, modrm()); break;
    case 0x3C: alu_imm<1>(ALU_CMP, register_operand(EAX), fetch<1>()); break;
    case 0x3D: alu_imm<S>(ALU_CMP, register_operand(EAX), fetch<S>()); break;
    case 0x3F: aas(); break;

    case 0x40: inc_dec<S>(false, register_operand(EAX)); break;
    case 0x41: inc_dec<S>(false, register_operand(ECX)); break;
    case 0x42: inc_dec<S>(false, register_operand(EDX)); break;
    case 0x43: inc_dec<S>(false, register_operand(EBX)); break;
    case 0x44: inc_dec<S>(false, register_operand(ESP)); break;
    case 0x45: inc_dec<S>(false, register_operand(EBP)); break;
    case 0x46: inc_dec<S>(false, register_operand(ESI)); break;
    case 0x47: inc_dec<S>(false, register_operand(EDI)); break;
    case 0x48: inc_dec<S>(true, register_operand(EAX)); break;
    case 0x49: inc_dec<S>(true, register_operand(ECX)); break;
    case 0x4A: inc_dec<S>(true, register_operand(EDX)); break;
    case 0x4B: inc_dec<S>(true, register_operand(EBX)); break;
    case 0x4C: inc_dec<S>(true, register_operand(ESP)); break;
    case 0x4D: inc_dec<S>(true, register_operand(EBP)); break;
    case 0x4E: inc_dec<S>(true, register_operand(ESI)); break;
    case 0x4F: inc_dec<S>(true, register_operand(EDI)); break;

    case 0x50: push_reg<S>(EAX); break;
    case 0x51: push_reg<S>(ECX); break;
    case 0x52: push_reg<S>(EDX); break;
    case 0x53: push_reg<S>(EBX); break;
    case 0x54: push_reg<S>(ESP); break;
    case 0x55: push_reg<S>(EBP); break;
    case 0x56: push_reg<S>(ESI); break;
    case 0x57: push_reg<S>(EDI); break;
    case 0x58: pop_reg<S>(EAX); break;
    case 0x59: pop_reg<S>(ECX); break;
    case 0x5A: pop_reg<S>(EDX); break;
    case 0x5B: pop_reg<S>(EBX); break;
    case 0x5C: pop_reg<S>(ESP); break;
    case 0x5D: pop_reg<S>(EBP); break;
    case 0x5E: pop_reg<S>(ESI); break;
    case 0x5F: pop_reg<S>(EDI); break;

    case 0x60: pusha(); break;
    case 0x61: popa(); break;
    case 0x62: modrm(); break;  // BOUND: operands decoded, no check made
    case 0x68: push<S>(fetch<S>()); break;
    case 0x69: imul3<S>(imul_imm_full); break;
    case 0x6A: push<S>(static_cast<u32>(static_cast<int8_t>(fetch<1>()))); break;
    case 0x6B: imul3<S>(imul_imm8); break;
    case 0x6C: ins(1); break;
    case 0x6D: ins(2); break;
    case 0x6E: outs(1); break;
    case 0x6F: outs(2); break;

    case 0x70: jump_short_if(condition(0x0)); break;  // JO
    case 0x71: jump_short_if(condition(0x1)); break;  // JNO
    case 0x72: jump_short_if(condition(0x2)); break;  // JB
    case 0x73: jump_short_if(condition(0x3)); break;  // JAE
    case 0x74: jump_short_if(condition(0x4)); break;  // JE
    case 0x75: jump_short_if(condition(0x5)); break;  // JNE
    case 0x76: jump_short_if(condition(0x6)); break;  // JBE
    case 0x77: jump_short_if(condition(0x7)); break;  // JA
    case 0x78: jump_short_if(condition(0x8)); break;  // JS
    case 0x79: jump_short_if(condition(0x9)); break;  // JNS
    case 0x7A: jump_short_if(condition(0xA)); break;  // JP
    case 0x7B: jump_short_if(condition(0xB)); break;  // JNP
    case 0x7C: jump_short_if(condition(0xC)); break;  // JL
    case 0x7D: jump_short_if(condition(0xD)); break;  // JGE
    case 0x7E: jump_short_if(condition(0xE)); break;  // JLE
    case 0x7F: jump_short_if(condition(0xF)); break;  // JG

    case 0x80: group1<1>(op); break;
    case 0x81: group1<S>(op); break;
    case 0x82: group1<1>(op); break;
    case 0x83: group1<S>(op); break;
    case 0x84: alu_rm<1>(ALU_TEST, false, modrm()); break;
    case 0x85: alu_rm<S>(ALU_TEST, false, modrm()); break;
    case 0x86: xchg<1>(modrm()); break;
    case 0x87: xchg<S>(modrm()); break;
    case 0x88: mov_rm<1>(false, modrm()); break;
    case 0x89: mov_rm<S>(false, modrm()); break;
    case 0x8A: mov_rm<1>(true, modrm()); break;
    case 0x8B: mov_rm<S>(true, modrm()); break;
    case 0x8C: mov_sreg<false>(modrm()); break;
    case 0x8D: lea<S>(modrm()); break;
    case 0x8E: mov_sreg<true>(modrm()); break;
    case 0x8F: pop_rm(); break;

    case 0x90: break;  // NOP
    case 0x91: xchg_acc<S>(ECX); break;
    case 0x92: xchg_acc<S>(EDX); break;
    case 0x93: xchg_acc<S>(EBX); break;
    case 0x94: xchg_acc<S>(ESP); break;
    case 0x95: xchg_acc<S>(EBP); break;
    case 0x96: xchg_acc<S>(ESI); break;
    case 0x97: xchg_acc<S>(EDI); break;
    case 0x98: convert_acc(); break;  // CBW, CWDE
    case 0x99: convert_acc_to_dx(); break;  // CWD, CDQ
    case 0x9A: call_far_imm(); break;
    case 0x9B: break;  // WAIT
    case 0x9C: pushf(); break;
    case 0x9D: popf(); break;
    case 0x9E: sahf(); break;
    case 0x9F: set_r8(4, static_cast<u8>((current_flags() & 0xD5u) | 2u)); break;  // LAHF

    case 0xA0: mov_rm<1>(true, moffs()); break;
    case 0xA1: mov_rm<S>(true, moffs()); break;
    case 0xA2: mov_rm<1>(false, moffs()); break;
    case 0xA3: mov_rm<S>(false, moffs()); break;
    case 0xA4: string_op(op); break;
    case 0xA5: string_op(op); break;
    case 0xA6: string_op(op); break;
    case 0xA7: string_op(op); break;
    case 0xA8: alu_imm<1>(ALU_TEST, register_operand(EAX), fetch<1>()); break;
    case 0xA9: alu_imm<S>(ALU_TEST, register_operand(EAX), fetch<S>()); break;
    case 0xAA: string_op(op); break;
    case 0xAB: string_op(op); break;
    case 0xAC: string_op(op); break;
    case 0xAD: string_op(op); break;
    case 0xAE: string_op(op); break;
    case 0xAF: string_op(op); break;

    case 0xB0: set_reg<1>(0, fetch<1>()); break;  // MOV AL,imm8
    case 0xB1: set_reg<1>(1, fetch<1>()); break;  // MOV CL,imm8
    case 0xB2: set_reg<1>(2, fetch<1>()); break;  // MOV DL,imm8
    case 0xB3: set_reg<1>(3, fetch<1>()); break;  // MOV BL,imm8
    case 0xB4: set_reg<1>(4, fetch<1>()); break;  // MOV AH,imm8
    case 0xB5: set_reg<1>(5, fetch<1>()); break;  // MOV CH,imm8
    case 0xB6: set_reg<1>(6, fetch<1>()); break;  // MOV DH,imm8
    case 0xB7: set_reg<1>(7, fetch<1>()); break;  // MOV BH,imm8
    case 0xB8: set_reg<S>(EAX, fetch<S>()); break;
    case 0xB9: set_reg<S>(ECX, fetch<S>()); break;
    case 0xBA: set_reg<S>(EDX, fetch<S>()); break;
    case 0xBB: set_reg<S>(EBX, fetch<S>()); break;
    case 0xBC: set_reg<S>(ESP, fetch<S>()); break;
    case 0xBD: set_reg<S>(EBP, fetch<S>()); break;
    case 0xBE: set_reg<S>(ESI, fetch<S>()); break;
    case 0xBF: set_reg<S>(EDI, fetch<S>()); break;

    case 0xC0: shift_group<1>(op); break;
    case 0xC1: shift_group<S>(op); break;
    case 0xC2: ret_near(static_cast<u16>(fetch<2>())); break;
    case 0xC3: ret_near(0); break;
    case 0xC4: load_far_pointer(ES); break;
    case 0xC5: load_far_pointer(DS); break;
    case 0xC6: mov_rm_imm<1>(); break;
    case 0xC7: mov_rm_imm<S>(); break;
    case 0xC8: enter(); break;
    case 0xC9: leave(); break;
    case 0xCA: ret_far(static_cast<u16>(fetch<2>())); break;
    case 0xCB: ret_far(0); break;
    case 0xCC: deliver_interrupt(3); break;
    case 0xCD: deliver_interrupt(static_cast<u8>(fetch<1>())); break;
    case 0xCE: if (flag(OF)) deliver_interrupt(4); break;  // INTO
    case 0xCF: iret(); break;

    case 0xD0: shift_group<1>(op); break;
    case 0xD1: shift_group<S>(op); break;
    case 0xD2: shift_group<1>(op); break;
    case 0xD3: shift_group<S>(op); break;
    case 0xD4: aam(); break;
    case 0xD5: aad(); break;
    case 0xD6: set_r8(0, flag(CF) ? 0xFF : 0x00); break;  // SALC
    case 0xD7: set_r8(0, static_cast<u8>(read_mem<1>(linear(data_segment(), r16(EBX) + r8(0))))); break;  // XLAT
    case 0xE0: jump_short_if(loop_taken(op, addrsize32)); break;
    case 0xE1: jump_short_if(loop_taken(op, addrsize32)); break;
    case 0xE2: jump_short_if(loop_taken(op, addrsize32)); break;
    case 0xE3: jump_short_if(loop_taken(op, addrsize32)); break;
    case 0xE4: in_acc(static_cast<u8>(fetch<1>()), 1); break;
    case 0xE5: in_acc(static_cast<u8>(fetch<1>()), S); break;
    case 0xE6: port_out(static_cast<u8>(fetch<1>()), r8(0), 1); break;
    case 0xE7: port_out(static_cast<u8>(fetch<1>()), r16(EAX), 2); break;
    case 0xE8: call_near<S>(fetch<S>()); break;
    case 0xE9: jump_relative(fetch<S>()); break;
    case 0xEA: jmp_far_imm(); break;
    case 0xEB: jump_short_if(true); break;
    case 0xEC: in_acc_dx(); break;
    case 0xED: in_acc(r16(EDX), S); break;
    case 0xEE: port_out(r16(EDX), r8(0), 1); break;
    case 0xEF: port_out(r16(EDX), r16(EAX), 2); break;

    case 0xF4: halted = true; return false;
    case 0xF5: set_flag(CF, !flag(CF)); break;
    case 0xF6: group3<1>(); break;
    case 0xF7: group3<S>(); break;
    case 0xF8: set_flag(CF, false); break;
    case 0xF9: set_flag(CF, true); break;
    case 0xFA: flags &= ~IF; break;
    case 0xFB: flags |= IF; break;
    case 0xFC: flags &= ~DF; break;
    case 0xFD: flags |= DF; break;
    case 0xFE: return group4();
    case 0xFF: return group5<S>();

    default:  // 63h, D8h-DFh (no FPU), F1h
        report_unimplemented("primary opcode");
        return false;
    }
    return true;
}

// The one-byte instructions without operand bytes that neither transfer nor reach the machine's
// interrupt hook, which a decoded block runs through the map itself; the string instructions only
// without a repeat prefix, which ends the block.
DecodedHandler Cpu386::one_byte_handler(int size, u8 op) {
    static constexpr u8 ops[] = {0x06, 0x07, 0x0E, 0x16, 0x17, 0x1E, 0x1F, 0x27, 0x2F, 0x37, 0x3F, 0x60, 0x61,
                                 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9B, 0x9C, 0x9D,
                                 0x9E, 0x9F, 0xA4, 0xA5, 0xA6, 0xA7, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xC9,
                                 0xD6, 0xD7, 0xEC, 0xED, 0xEE, 0xEF, 0xF5, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD};
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        DecodedHandler h = nullptr;
        ((op == ops[I] ? (h = size == 4 ? &DecodedOps::one_byte<4, ops[I]> : &DecodedOps::one_byte<2, ops[I]>)
                       : h),
         ...);
        return h;
    }(std::make_index_sequence<std::size(ops)>{});
}

// One instruction through the opcode map, from its first prefix at CS:IP.
bool Cpu386::interpret() {
    static_cast<InsnPrefixes&>(*this) = {};
    return execute<2>(static_cast<u8>(fetch<1>()));
}

// Runs the records from first until one leaves or stops the run, or the end record, which may
// send the run round again. IP is set by the handlers that leave or can reach a hook, and here for
// the rest; the prefixes and insn_ip likewise.
bool Cpu386::run_records(const DecodedInsn* first) {
    block_stopped = false;
    const DecodedInsn* d;
    do
        d = first->run(*this, *first);
    while (block_exit == Flow::again);
    const Flow flow = block_exit;
    insn_count += static_cast<u64>(d - first) + (flow == Flow::end ? 0 : 1);
    if (flow != Flow::leave && flow != Flow::failed)
        ip = d->next_ip;
    if (flow == Flow::end)
        --d;
    if (d->run != &DecodedOps::interpret)
        start_insn(*d);
    return flow != Flow::failed;
}

bool Cpu386::run_block(const DecodedBlock& b) {
    return batch_end - insn_count >= b.count ? run_records(b.insns.data()) : run_block_part(b);
}

// Where the batch ends inside the block, a copy of its first records runs, with an end record
// after them. Once a batch at most, so out of the way.
bool Cpu386::run_block_part(const DecodedBlock& b) {
    std::array<DecodedInsn, DecodedBlock::max_insns> part;
    const auto n = static_cast<u32>(batch_end - insn_count);
    std::copy_n(b.insns.begin(), n, part.begin());
    for (u32 i = 0; i < n; ++i)
        part[i].run = b.flag_setting[i];
    part[n] = {};
    part[n].run = &DecodedOps::end;
    part[n].ip = part[n].next_ip = part[n - 1].next_ip;
    return run_records(part.data());
}

// The caller may leave port_polled or word_read set; the batch then ends after one step,
// as it would after a step that set them. Code in plain RAM runs as decoded blocks; anywhere
// else, or too close to the end of the fetch window, instruction by instruction through the map.
u32 Cpu386::run(u32 max_steps) {
    if (halted || max_steps == 0)
        return 0;
    ip &= 0xFFFF;  // the machine may have moved IP by hand past FFFFh
    sync_bus();
    ++code_epoch;  // the machine may have written memory since the last batch
    const u64 first = insn_count;
    batch_end = first + ((port_polled || word_read) ? 1 : max_steps);
    bool stepped = true;
    do {
        const DecodedBlock* block = ip < fetch_end || open_fetch_window() ? find_block() : nullptr;
        if (block) {
            stepped = run_block(*block);
        } else {
            insn_ip = static_cast<u16>(ip);  // insn_cs is kept by the fetch window
            ++insn_count;
            stepped = interpret();
        }
    } while (stepped && insn_count < batch_end);
    materialize_flags();
    return static_cast<u32>(insn_count - first) - (stepped ? 0 : 1);
}

bool Cpu386::step() { return run(1) == 1; }
