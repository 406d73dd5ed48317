#pragma once

// What each decoded form runs: the operand rebuilt from the record, then the interpreter's own
// operation. The operation, direction, size and register-or-memory choice are template
// arguments, so each form compiles to its own short handler.

#include "cpu/groups.h"
#include "cpu/hot_inline.h"
#include "cpu/operations.h"
#include "cpu/transfers.h"
#include "cpu/two_byte.h"

struct DecodedOps {
    // The rest of the block, from the record after d.
    QUORVEX_ALWAYS_INLINE static const DecodedInsn* next(Cpu386& c, const DecodedInsn& d) {
        const DecodedInsn& n = (&d)[1];
        return n.run(c, n);
    }

    QUORVEX_ALWAYS_INLINE static const DecodedInsn* exit(Cpu386& c, const DecodedInsn& d, Flow why) {
        c.block_exit = why;
        return &d;
    }

    // Only a memory access or a hook can stop the block, so only the handlers that make one ask.
    template <bool Accessed>
    QUORVEX_ALWAYS_INLINE static const DecodedInsn* go_on(Cpu386& c, const DecodedInsn& d) {
        if (Accessed && c.block_stopped)
            return exit(c, d, Flow::stop);
        return next(c, d);
    }

    // The ModR/M reg and rm fields: the record's, or, for the commonest forms, fixed when compiled
    // as Reg and Rm. A register at a fixed place in the processor is written by a store whose
    // address the host knows early, and forwarded to the next instruction that reads it without
    // waiting, so a chain of instructions through registers runs at the speed of the arithmetic.
    static constexpr int from_record = -1;

    template <int Reg>
    QUORVEX_ALWAYS_INLINE static int reg_field(const DecodedInsn& d) {
        if (d.reg > 7)
            __builtin_unreachable();
        return Reg < 0 ? d.reg : Reg;
    }

    template <int Rm>
    QUORVEX_ALWAYS_INLINE static int rm_field(const DecodedInsn& d) {
        if (d.rm > 7)
            __builtin_unreachable();
        return Rm < 0 ? d.rm : Rm;
    }

    template <bool Mem, int Reg = from_record, int Rm = from_record>
    QUORVEX_ALWAYS_INLINE static ModRm operand(const Cpu386& c, const DecodedInsn& d) {
        ModRm m;
        m.reg = static_cast<u8>(reg_field<Reg>(d));
        m.rm = static_cast<u8>(rm_field<Rm>(d));
        m.is_memory = Mem;
        if constexpr (Mem) {
            m.segment = c.sreg[d.address.segment];
            m.offset = d.address.offset(*d.base, *d.index);
        }
        return m;
    }

    // The common memory forms run with no call where their operand is plain RAM (holding no
    // decoded code, where they write it), which nothing can make stop the block: plain says
    // whether it is. Anywhere else Exact, the same form through the bus, runs out of line.
    template <int S, bool Reads, bool Writes>
    QUORVEX_ALWAYS_INLINE static bool plain_bytes(const Cpu386& c, u32 p) {
        constexpr u8 route =
            (Reads ? Cpu386::route_read : 0) | (Writes ? Cpu386::route_write | Cpu386::holds_code : 0);
        return c.plain_access<S>(p, route);
    }

    template <int S, bool Reads, bool Writes>
    QUORVEX_ALWAYS_INLINE static bool plain(const Cpu386& c, ModRm& m) {
        m.plain = plain_bytes<S, Reads, Writes>(c, m.linear());
        return m.plain;
    }

    template <DecodedHandler Exact>
    [[gnu::noinline, gnu::cold]] static const DecodedInsn* exactly(Cpu386& c, const DecodedInsn& d) {
        return Exact(c, d);
    }

    template <int S, int Op, bool ToReg, bool Mem, bool Exact = false, int Reg = from_record, int Rm = from_record>
    static const DecodedInsn* alu_rm(Cpu386& c, const DecodedInsn& d) {
        ModRm m = operand<Mem, Reg, Rm>(c, d);
        constexpr bool writes = !ToReg && Op != ALU_CMP && Op != ALU_TEST;
        if (Mem && !Exact && !plain<S, true, writes>(c, m)) [[unlikely]]
            return exactly<&alu_rm<S, Op, ToReg, Mem, true>>(c, d);
        c.alu_rm<S>(Op, ToReg, m);
        return go_on<Exact>(c, d);
    }

    template <int S, int Op, bool Mem, bool Exact = false, int Rm = from_record>
    static const DecodedInsn* alu_imm(Cpu386& c, const DecodedInsn& d) {
        ModRm m = operand<Mem, from_record, Rm>(c, d);
        if (Mem && !Exact && !plain<S, true, Op != ALU_CMP && Op != ALU_TEST>(c, m)) [[unlikely]]
            return exactly<&alu_imm<S, Op, Mem, true>>(c, d);
        c.alu_imm<S>(Op, m, d.imm);
        return go_on<Exact>(c, d);
    }

    // The register forms that leave the flags as they are, for where no one reads the flags the
    // instruction sets before another instruction sets them again. CMP and TEST then do nothing.
    template <int S, int Op, bool ToReg, int Reg = from_record, int Rm = from_record>
    static const DecodedInsn* alu_rm_quiet(Cpu386& c, const DecodedInsn& d) {
        const int reg = reg_field<Reg>(d), rm = rm_field<Rm>(d);
        const int to = ToReg ? reg : rm;
        c.set_reg<S>(to, alu_result<S>(Op, c.reg_bits<S>(to), c.reg_bits<S>(ToReg ? rm : reg)));
        return next(c, d);
    }

    template <int S, int Op, int Rm = from_record>
    static const DecodedInsn* alu_imm_quiet(Cpu386& c, const DecodedInsn& d) {
        const int rm = rm_field<Rm>(d);
        c.set_reg<S>(rm, alu_result<S>(Op, c.reg_bits<S>(rm), d.imm));
        return next(c, d);
    }

    static const DecodedInsn* no_operation(Cpu386& c, const DecodedInsn& d) { return next(c, d); }

    template <int S, bool Dec, int Rm = from_record>
    static const DecodedInsn* inc_dec_quiet(Cpu386& c, const DecodedInsn& d) {
        const int rm = rm_field<Rm>(d);
        c.set_reg<S>(rm, c.reg<S>(rm) + (Dec ? -1u : 1u));
        return next(c, d);
    }

    // The count, 1 to 31, is the immediate.
    template <int S, int Op, int Rm = from_record>
    static const DecodedInsn* shift_quiet(Cpu386& c, const DecodedInsn& d) {
        const int rm = rm_field<Rm>(d);
        c.set_reg<S>(rm, shift_result<S>(Op, c.reg<S>(rm), d.imm));
        return next(c, d);
    }

    template <int S, bool ByReg, int Reg = from_record, int Rm = from_record>
    static const DecodedInsn* imul_quiet(Cpu386& c, const DecodedInsn& d) {
        const int reg = reg_field<Reg>(d);
        const u32 b = ByReg ? c.reg<S>(reg) : d.imm;
        c.set_reg<S>(reg, static_cast<u32>(i64{sign_extend<S>(c.reg<S>(rm_field<Rm>(d)))} * sign_extend<S>(b)));
        return next(c, d);
    }

    // A load or store that is not plain goes through the bus from where it stands, as a tail
    // call, so MOV through the video window costs no more than it did inline.
    template <int S, bool Load>
    [[gnu::noinline, gnu::cold]] static const DecodedInsn* move_exact(Cpu386& c, const DecodedInsn& d, u32 p, u32 v) {
        if (Load)
            c.set_reg<S>(d.reg, c.read_mem<S>(p));
        else
            c.write_mem<S>(p, v);
        return go_on<true>(c, d);
    }

    template <int S, bool ToReg, bool Mem, int Reg = from_record, int Rm = from_record>
    static const DecodedInsn* mov_rm(Cpu386& c, const DecodedInsn& d) {
        ModRm m = operand<Mem, Reg, Rm>(c, d);
        if (Mem && !plain<S, ToReg, !ToReg>(c, m)) [[unlikely]]
            return move_exact<S, ToReg>(c, d, m.linear(), ToReg ? 0 : c.reg<S>(d.reg));
        c.mov_rm<S>(ToReg, m);
        return next(c, d);
    }

    template <int S, bool Mem, int Rm = from_record>
    static const DecodedInsn* mov_imm(Cpu386& c, const DecodedInsn& d) {
        ModRm m = operand<Mem, from_record, Rm>(c, d);
        if (Mem && !plain<S, false, true>(c, m)) [[unlikely]]
            return move_exact<S, false>(c, d, m.linear(), d.imm);
        c.set_operand<S>(m, d.imm);
        return next(c, d);
    }

    template <int S, bool Mem>
    static const DecodedInsn* xchg(Cpu386& c, const DecodedInsn& d) {
        c.xchg<S>(operand<Mem>(c, d));
        return go_on<Mem>(c, d);
    }

    template <bool ToSreg, bool Mem>
    static const DecodedInsn* mov_sreg(Cpu386& c, const DecodedInsn& d) {
        c.mov_sreg<ToSreg>(operand<Mem>(c, d));
        return go_on<Mem>(c, d);
    }

    template <int S>
    static const DecodedInsn* lea(Cpu386& c, const DecodedInsn& d) {
        c.lea<S>(operand<true>(c, d));
        return next(c, d);
    }

    template <int S, bool Dec, bool Mem, int Rm = from_record>
    static const DecodedInsn* inc_dec(Cpu386& c, const DecodedInsn& d) {
        c.inc_dec<S>(Dec, operand<Mem, from_record, Rm>(c, d));
        return go_on<Mem>(c, d);
    }

    // The count is CL (Count -1), the immediate (0), or 1, the commonest, known when compiled.
    template <int S, int Op, bool Mem, int Count, int Rm = from_record>
    static const DecodedInsn* shift(Cpu386& c, const DecodedInsn& d) {
        c.shift<S>(Op, operand<Mem, from_record, Rm>(c, d), Count < 0 ? c.r8(1) : Count > 0 ? 1 : d.imm);
        return go_on<Mem>(c, d);
    }

    // NOT, NEG, multiply and divide. A divide error enters the guest's handler, which the block
    // does not hold.
    template <int S, int Op, bool Mem, int Rm = from_record>
    static const DecodedInsn* unary(Cpu386& c, const DecodedInsn& d) {
        if (c.unary<S>(Op, operand<Mem, from_record, Rm>(c, d)))
            return go_on<Mem>(c, d);
        return divide_error(c, d);
    }

    // Out of line, so a divide saves no registers for it.
    [[gnu::noinline, gnu::cold]] static const DecodedInsn* divide_error(Cpu386& c, const DecodedInsn& d) {
        c.start_insn(d);
        c.ip = d.next_ip;
        c.deliver_interrupt(0);
        return exit(c, d, Flow::leave);
    }

    // The second factor is the immediate, or the register the product goes to.
    template <int S, bool Mem, bool ByReg, int Reg = from_record, int Rm = from_record>
    static const DecodedInsn* imul(Cpu386& c, const DecodedInsn& d) {
        c.imul3<S>(operand<Mem, Reg, Rm>(c, d), ByReg ? c.reg<S>(reg_field<Reg>(d)) : d.imm);
        return go_on<Mem>(c, d);
    }

    template <int S, bool Mem, int From, bool Sign, bool Exact = false>
    static const DecodedInsn* movx(Cpu386& c, const DecodedInsn& d) {
        ModRm m = operand<Mem>(c, d);
        if (Mem && !Exact && !plain<From, true, false>(c, m)) [[unlikely]]
            return exactly<&movx<S, Mem, From, Sign, true>>(c, d);
        c.movx<S>(From, Sign, m);
        return go_on<Exact>(c, d);
    }

    // The stack operations run with no call where the S bytes at SS:SP are plain RAM (for a
    // push, holding no decoded code either), which nothing can make stop the block; anywhere
    // else through the bus, out of line, so the common path saves no registers for it.
    enum StackOp { push_register, push_immediate, pop_register };

    template <int S, StackOp Op>
    [[gnu::noinline, gnu::cold]] static const DecodedInsn* stack_exact(Cpu386& c, const DecodedInsn& d) {
        if constexpr (Op == pop_register)
            c.set_reg<S>(d.rm, c.pop<S>());
        else
            c.push<S>(Op == push_register ? c.reg<S>(d.rm) : d.imm);
        return go_on<true>(c, d);
    }

    // The value is read before SP moves, so PUSH SP pushes the old SP.
    template <int S, StackOp Op>
    QUORVEX_ALWAYS_INLINE static const DecodedInsn* push(Cpu386& c, const DecodedInsn& d, u32 value) {
        const u16 sp = static_cast<u16>(c.r16(Cpu386::ESP) - S);
        const u32 p = Cpu386::linear(c.sreg[Cpu386::SS], sp);
        if (!plain_bytes<S, false, true>(c, p)) [[unlikely]]
            return stack_exact<S, Op>(c, d);
        c.set_r16(Cpu386::ESP, sp);
        c.set_ram<S>(p, value);
        return next(c, d);
    }

    template <int S, int Rm = from_record>
    static const DecodedInsn* push_reg(Cpu386& c, const DecodedInsn& d) {
        return push<S, push_register>(c, d, c.reg<S>(rm_field<Rm>(d)));
    }

    template <int S>
    static const DecodedInsn* push_imm(Cpu386& c, const DecodedInsn& d) {
        return push<S, push_immediate>(c, d, d.imm);
    }

    // POP SP leaves SP holding the value popped.
    template <int S, int Rm = from_record>
    static const DecodedInsn* pop_reg(Cpu386& c, const DecodedInsn& d) {
        const u16 sp = c.r16(Cpu386::ESP);
        const u32 p = Cpu386::linear(c.sreg[Cpu386::SS], sp);
        if (!plain_bytes<S, true, false>(c, p)) [[unlikely]]
            return stack_exact<S, pop_register>(c, d);
        c.set_r16(Cpu386::ESP, static_cast<u16>(sp + S));
        c.set_reg<S>(rm_field<Rm>(d), c.ram<S>(p));
        return next(c, d);
    }

    // The block goes on along a jump's likely way: taken for a jump back, not taken for a jump
    // forward. The other way leaves, for the IP in imm.
    QUORVEX_ALWAYS_INLINE static const DecodedInsn* branch(Cpu386& c, const DecodedInsn& d, bool likely_way) {
        if (likely_way)
            return next(c, d);
        c.ip = d.imm;
        return exit(c, d, Flow::leave);
    }

    template <int Cc, bool Likely>
    static const DecodedInsn* jump_if(Cpu386& c, const DecodedInsn& d) {
        return branch(c, d, c.condition(Cc) == Likely);
    }

    // A register instruction that sets the flags and the conditional jump after it, run in one
    // handler, so the jump tests the flags as they are computed. The jump's record stays, for
    // the count and for leaving the other way.
    template <int S, int Op, bool Imm, bool ToReg, int Cc, bool Likely>
    static const DecodedInsn* alu_jump(Cpu386& c, const DecodedInsn& d) {
        if constexpr (Imm)
            c.alu_imm<S>(Op, operand<false>(c, d), d.imm);
        else
            c.alu_rm<S>(Op, ToReg, operand<false>(c, d));
        return branch(c, (&d)[1], c.condition(Cc) == Likely);
    }

    template <int S, bool Dec, int Cc, bool Likely>
    static const DecodedInsn* inc_dec_jump(Cpu386& c, const DecodedInsn& d) {
        c.inc_dec<S>(Dec, operand<false>(c, d));
        return branch(c, (&d)[1], c.condition(Cc) == Likely);
    }

    // LOOP, LOOPE, LOOPNE and JCXZ; the count is ECX only for a JCXZ under 67h.
    template <u8 Op, bool Likely, bool WideCount>
    static const DecodedInsn* loop(Cpu386& c, const DecodedInsn& d) {
        return branch(c, d, c.loop_taken(Op, WideCount) == Likely);
    }

    // A direct JMP: the next record is its target.
    static const DecodedInsn* jump(Cpu386& c, const DecodedInsn& d) { return next(c, d); }

    // A direct CALL pushes its return address, imm; the next record is its target.
    template <int S>
    static const DecodedInsn* call(Cpu386& c, const DecodedInsn& d) {
        return push<S, push_immediate>(c, d, d.imm);
    }

    // Back to where a CALL in the block came from, the next record; anywhere else leaves.
    template <bool Expected>
    static const DecodedInsn* ret(Cpu386& c, const DecodedInsn& d) {
        const u16 sp = c.r16(Cpu386::ESP);
        const u32 p = Cpu386::linear(c.sreg[Cpu386::SS], sp);
        if (!plain_bytes<2, true, false>(c, p)) [[unlikely]]
            return ret_exact<Expected>(c, d);
        c.ip = c.ram<2>(p);
        c.set_r16(Cpu386::ESP, static_cast<u16>(sp + 2 + d.imm));
        if (!Expected || c.ip != d.next_ip)
            return exit(c, d, Flow::leave);
        return next(c, d);
    }

    template <bool Expected>
    [[gnu::noinline, gnu::cold]] static const DecodedInsn* ret_exact(Cpu386& c, const DecodedInsn& d) {
        c.ret_near(static_cast<u16>(d.imm));
        if (!Expected || c.ip != d.next_ip)
            return exit(c, d, Flow::leave);
        return go_on<true>(c, d);
    }

    // An instruction of one opcode byte and no operands, as the opcode map runs it.
    template <int S, u8 Op>
    static const DecodedInsn* one_byte(Cpu386& c, const DecodedInsn& d) {
        c.start_insn(d);
        c.ip = d.next_ip;
        if (!c.execute<S>(Op))
            return exit(c, d, Flow::failed);
        return go_on<true>(c, d);
    }

    static const DecodedInsn* end(Cpu386& c, const DecodedInsn& d) { return exit(c, d, Flow::end); }

    // The end of a block whose path leads back to its first instruction, imm records before: while
    // the batch has room for another whole pass, the pass just run is counted and the block runs
    // again. (Anything that ends the batch has already stopped the block.)
    static const DecodedInsn* repeat(Cpu386& c, const DecodedInsn& d) {
        if (c.batch_end - c.insn_count < 2 * u64{d.imm})
            return exit(c, d, Flow::end);
        c.insn_count += d.imm;
        return exit(c, d, Flow::again);
    }

    // Anything else runs through the opcode map from its first byte, and ends the block.
    static const DecodedInsn* interpret(Cpu386& c, const DecodedInsn& d) {
        c.insn_ip = d.ip;
        c.ip = d.ip;
        return exit(c, d, c.interpret() ? Flow::leave : Flow::failed);
    }
};
