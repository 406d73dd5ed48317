// Decoding a block: instructions from CS:IP, each into the handler of its form, until a transfer,
// an instruction the opcode map runs instead, or the end of the fetch window.

#include "cpu/fixed_forms.h"
#include "cpu/handler_pick.h"

using namespace handler_pick;

namespace {
// The handler of an instruction fused with the conditional jump after it, by the jump's
// condition and likely way.
using FusedJump = DecodedHandler (*)(int cc, bool likely);

template <int S, int Op, bool Imm, bool ToReg>
DecodedHandler alu_jump(int cc, bool likely) {
    return pick_jump(cc, likely, [](auto c, auto l) { return &DecodedOps::alu_jump<S, Op, Imm, ToReg, c.value, l.value>; });
}

template <int S, bool Dec>
DecodedHandler inc_dec_jump(int cc, bool likely) {
    return pick_jump(cc, likely, [](auto c, auto l) { return &DecodedOps::inc_dec_jump<S, Dec, c.value, l.value>; });
}

// The register compares and tests, and the AND and SUB with an immediate, that jumps follow
// most, each with the jump after it.
template <int S, bool Imm, bool ToReg>
FusedJump fused_alu(int op) {
    switch (op) {
    case ALU_CMP: return &alu_jump<S, ALU_CMP, Imm, ToReg>;
    case ALU_TEST: return &alu_jump<S, ALU_TEST, Imm, ToReg>;
    case ALU_AND: return Imm ? &alu_jump<S, ALU_AND, Imm, ToReg> : nullptr;
    case ALU_SUB: return Imm ? &alu_jump<S, ALU_SUB, Imm, ToReg> : nullptr;
    default: return nullptr;
    }
}
}  // namespace

// The return addresses of the calls a block has followed, innermost last.
struct FollowedCalls {
    static constexpr int max_depth = 4;
    u16 returns[max_depth] = {};
    int depth = 0;
};

// What an instruction does with the arithmetic flags, for finding the flags no one reads, and the
// forms it may run in instead.
struct FlagUse {
    static constexpr u32 all = Cpu386::CF | Cpu386::PF | Cpu386::AF | Cpu386::ZF | Cpu386::SF | Cpu386::OF;
    static constexpr u32 shift_flags = all & ~Cpu386::AF;  // a shift keeps AF
    u32 writes = 0;                  // the flags it always sets
    u32 reads = all;                 // the flags its form that sets them reads
    bool may_end = true;             // whether the run may end right after it
    DecodedHandler quiet = nullptr;  // its form that leaves the flags alone, if it has one
    FusedJump fused = nullptr;       // its forms with a conditional jump after it, if it has them
    int jump_cc = -1;                // a conditional jump's condition, and its likely way
    bool jump_likely = false;
    FixedForms fixed = {};           // its forms with the register numbers fixed, if it has them
};

struct BlockDecoder {
    Cpu386& c;
    DecodedInsn& d;
    FollowedCalls& calls;
    int continuation = -1;  // where the block goes on, when not after this instruction
    FlagUse use = {};       // as little as is known, until a case says more

    // An instruction that sets the flags named, reading those named; only one with a memory
    // operand may end the run.
    void sets(u32 writes, u32 reads, bool mem, DecodedHandler quiet = nullptr) {
        use = {writes, reads, mem, mem ? nullptr : quiet};
    }
    // The register forms of compares and tests that a conditional jump may follow.
    void fuses(int size, bool imm, bool to_reg, int alu) {
        const auto forms = [&](auto s) {
            return imm ? fused_alu<s.value, true, false>(alu)
                       : to_reg ? fused_alu<s.value, false, true>(alu) : fused_alu<s.value, false, false>(alu);
        };
        use.fused = size == 1 ? forms(std::integral_constant<int, 1>{})
                  : size == 2 ? forms(std::integral_constant<int, 2>{})
                              : forms(std::integral_constant<int, 4>{});
    }

    // An instruction that leaves the flags alone.
    void keeps_flags(bool mem) { sets(0, 0, mem); }

    // ADD, OR, ADC, SBB, AND, SUB, XOR, CMP and TEST; quiet is the form for no one reading them.
    template <typename F>
    void sets_alu_flags(int op, bool mem, F quiet) {
        const bool reads_carry = op == ALU_ADC || op == ALU_SBB;
        sets(FlagUse::all, reads_carry ? Cpu386::CF : 0, mem,
             reads_carry                           ? nullptr
             : op == ALU_CMP || op == ALU_TEST ? &DecodedOps::no_operation
                                               : quiet());
    }

    // Run in its forms with the register numbers fixed, where it has them.
    void fixes(FixedForms forms) { use.fixed = forms; }

    // A register-to-register form's fields, as the direction whose rm field is the destination.
    int register_pair(bool to_reg) const { return to_reg ? d.rm * 8 + d.reg : d.reg * 8 + d.rm; }

    u32 immediate(int size) {
        return size == 1 ? c.fetch<1>() : size == 2 ? c.fetch<2>() : c.fetch<4>();
    }
    u32 immediate8_extended() { return static_cast<u32>(static_cast<int8_t>(c.fetch<1>())); }

    // The ModR/M byte and any address bytes after it; whether the operand is in memory.
    bool modrm() {
        const u8 byte = static_cast<u8>(c.fetch<1>());
        d.reg = (byte >> 3) & 7;
        d.rm = byte & 7;
        if (byte >= 0xC0)
            return false;
        memory_operand(c.address_form(byte >> 6, byte & 7));
        return true;
    }

    void memory_operand(const AddressForm& a) {
        d.address = a;
        const auto reg = [this](u8 r) { return r == AddressForm::none ? &Cpu386::zero_word : &c.gpr[r]; };
        d.base = reg(a.base);
        d.index = reg(a.index);
    }

    // Segment overrides, 66h and 67h; false for a repeat or LOCK prefix, or too many prefixes.
    bool prefixes(u8& op) {
        static_cast<InsnPrefixes&>(c) = {};
        for (int n = 0;; ++n) {
            if ((op & 0xE7) == 0x26)
                c.seg_override = static_cast<std::int8_t>((op >> 3) & 3);  // ES, CS, SS, DS
            else if (op == 0x64 || op == 0x65)
                c.seg_override = static_cast<std::int8_t>(op - 0x64 + Cpu386::FS);
            else if (op == 0x66)
                c.opsize32 = true;
            else if (op == 0x67)
                c.addrsize32 = true;
            else
                return op != 0xF0 && op != 0xF2 && op != 0xF3;
            if (n == 4)
                return false;
            op = static_cast<u8>(c.fetch<1>());
        }
    }

    // The one-byte map; whether the block goes on after this instruction.
    bool decode() {
        u8 op = static_cast<u8>(c.fetch<1>());
        if (!prefixes(op))
            return interpreted();
        d.prefixes = c;
        const int word = c.opsize32 ? 4 : 2;
        const int size = (op & 1) ? word : 1;
        if (op < 0x40 && (op & 7) < 6) {  // ADD, OR, ADC, SBB, AND, SUB, XOR, CMP
            const int alu = op >> 3;
            if ((op & 7) >= 4) {
                d.rm = Cpu386::EAX;
                d.imm = immediate(size);
                d.run = pick_size(size, [&](auto s) {
                    return pick_alu(alu, [&](auto o) { return &DecodedOps::alu_imm<s.value, o.value, false>; });
                });
                sets_alu_flags(alu, false, [&] {
                    return pick_size(size, [&](auto s) {
                        return pick_alu(alu, [&](auto o) { return &DecodedOps::alu_imm_quiet<s.value, o.value>; });
                    });
                });
                fuses(size, true, false, alu);
                fixes(fixed_alu_imm(size, alu, d.rm));
                return true;
            }
            const bool mem = modrm();
            d.run = pick_size(size, [&](auto s) {
                return pick_alu(alu, [&](auto o) {
                    return pick_bool(op & 2, [&](auto to_reg) {
                        return pick_bool(mem, [&](auto m) {
                            return &DecodedOps::alu_rm<s.value, o.value, to_reg.value, m.value>;
                        });
                    });
                });
            });
            sets_alu_flags(alu, mem, [&] {
                return pick_size(size, [&](auto s) {
                    return pick_alu(alu, [&](auto o) {
                        return pick_bool(op & 2, [&](auto to_reg) {
                            return &DecodedOps::alu_rm_quiet<s.value, o.value, to_reg.value>;
                        });
                    });
                });
            });
            if (!mem) {
                fuses(size, false, op & 2, alu);
                fixes(fixed_alu_rm(size, alu, register_pair(op & 2)));
            }
            return true;
        }
        switch (op) {
        case 0x40 ... 0x4F:
            d.rm = op & 7;
            d.run = pick_word(word, [&](auto s) {
                return pick_bool(op >= 0x48, [&](auto dec) { return &DecodedOps::inc_dec<s.value, dec.value, false>; });
            });
            sets(FlagUse::all & ~Cpu386::CF, Cpu386::CF, false, pick_word(word, [&](auto s) {
                     return pick_bool(op >= 0x48, [&](auto dec) { return &DecodedOps::inc_dec_quiet<s.value, dec.value>; });
                 }));
            use.fused = word == 4 ? (op >= 0x48 ? &inc_dec_jump<4, true> : &inc_dec_jump<4, false>)
                                  : (op >= 0x48 ? &inc_dec_jump<2, true> : &inc_dec_jump<2, false>);
            fixes(fixed_inc_dec(word, op >= 0x48, d.rm));
            return true;
        case 0x50 ... 0x57:
            d.rm = op & 7;
            d.run = pick_word(word, [&](auto s) { return &DecodedOps::push_reg<s.value>; });
            fixes(fixed_push(word, d.rm));
            return true;
        case 0x58 ... 0x5F:
            d.rm = op & 7;
            d.run = pick_word(word, [&](auto s) { return &DecodedOps::pop_reg<s.value>; });
            fixes(fixed_pop(word, d.rm));
            return true;
        case 0x68:
        case 0x6A:
            d.imm = op == 0x68 ? immediate(word) : immediate8_extended();
            d.run = pick_word(word, [&](auto s) { return &DecodedOps::push_imm<s.value>; });
            return true;
        case 0x69:
        case 0x6B: {
            const bool mem = modrm();
            d.imm = op == 0x69 ? immediate(word) : immediate8_extended();
            d.run = pick_word(word, [&](auto s) {
                return pick_bool(mem, [&](auto m) { return &DecodedOps::imul<s.value, m.value, false>; });
            });
            sets(Cpu386::CF | Cpu386::OF, 0, mem,
                 pick_word(word, [&](auto s) { return &DecodedOps::imul_quiet<s.value, false>; }));
            if (!mem)
                fixes(fixed_imul(word, false, d.reg * 8 + d.rm));
            return true;
        }
        case 0x70 ... 0x7F:
            return jump_if(op & 15, immediate8_extended());
        case 0xE0 ... 0xE3:
            return loop(op, immediate8_extended());
        case 0x80 ... 0x83: {
            const bool mem = modrm();
            const int imm_size = op == 0x81 ? word : 1;
            d.imm = op == 0x83 ? immediate8_extended() : immediate(imm_size);
            d.run = pick_size(op & 1 ? word : 1, [&](auto s) {
                return pick_alu(d.reg, [&](auto o) {
                    return pick_bool(mem, [&](auto m) { return &DecodedOps::alu_imm<s.value, o.value, m.value>; });
                });
            });
            sets_alu_flags(d.reg, mem, [&] {
                return pick_size(op & 1 ? word : 1, [&](auto s) {
                    return pick_alu(d.reg, [&](auto o) { return &DecodedOps::alu_imm_quiet<s.value, o.value>; });
                });
            });
            if (!mem) {
                fuses(op & 1 ? word : 1, true, false, d.reg);
                fixes(fixed_alu_imm(op & 1 ? word : 1, d.reg, d.rm));
            }
            return true;
        }
        case 0x84:
        case 0x85: {
            const bool mem = modrm();
            d.run = pick_size(size, [&](auto s) {
                return pick_bool(mem, [&](auto m) { return &DecodedOps::alu_rm<s.value, ALU_TEST, false, m.value>; });
            });
            sets_alu_flags(ALU_TEST, mem, [] { return nullptr; });
            if (!mem) {
                fuses(size, false, false, ALU_TEST);
                fixes(fixed_alu_rm(size, ALU_TEST, register_pair(false)));
            }
            return true;
        }
        case 0x88 ... 0x8B: {
            const bool mem = modrm();
            d.run = pick_size(size, [&](auto s) {
                return pick_bool(op & 2, [&](auto to_reg) {
                    return pick_bool(mem, [&](auto m) { return &DecodedOps::mov_rm<s.value, to_reg.value, m.value>; });
                });
            });
            keeps_flags(mem);
            if (!mem)
                fixes(fixed_mov_rm(size, register_pair(op & 2)));
            return true;
        }
        case 0x86:
        case 0x87: {
            const bool mem = modrm();
            d.run = pick_size(size, [&](auto s) {
                return pick_bool(mem, [&](auto m) { return &DecodedOps::xchg<s.value, m.value>; });
            });
            keeps_flags(mem);
            return true;
        }
        case 0x8C:
        case 0x8E: {
            const bool mem = modrm();
            if (op == 0x8E && d.reg % 6 == Cpu386::CS)
                return interpreted();  // a new CS closes the fetch window
            d.run = pick_bool(op == 0x8E, [&](auto to_sreg) {
                return pick_bool(mem, [&](auto m) { return &DecodedOps::mov_sreg<to_sreg.value, m.value>; });
            });
            keeps_flags(mem);
            return true;
        }
        case 0x8D:
            if (!modrm())
                return interpreted();
            d.run = pick_word(word, [&](auto s) { return &DecodedOps::lea<s.value>; });
            keeps_flags(false);
            return true;
        case 0xA0 ... 0xA3: {  // MOV between the accumulator and a direct offset
            AddressForm direct;
            direct.disp = immediate(c.addrsize32 ? 4 : 2);
            direct.segment = static_cast<u8>(c.seg_override >= 0 ? c.seg_override : int{Cpu386::DS});
            memory_operand(direct);
            d.reg = Cpu386::EAX;
            d.run = pick_size(size, [&](auto s) {
                return pick_bool(op < 0xA2, [&](auto to_reg) {
                    return &DecodedOps::mov_rm<s.value, to_reg.value, true>;
                });
            });
            keeps_flags(true);
            return true;
        }
        case 0xA8:
        case 0xA9:
            d.rm = Cpu386::EAX;
            d.imm = immediate(size);
            d.run = pick_size(size, [&](auto s) { return &DecodedOps::alu_imm<s.value, ALU_TEST, false>; });
            sets_alu_flags(ALU_TEST, false, [] { return nullptr; });
            fuses(size, true, false, ALU_TEST);
            return true;
        case 0xB0 ... 0xBF: {
            const int s = op >= 0xB8 ? word : 1;
            d.rm = op & 7;
            d.imm = immediate(s);
            d.run = pick_size(s, [&](auto s) { return &DecodedOps::mov_imm<s.value, false>; });
            keeps_flags(false);
            fixes(fixed_mov_imm(s, d.rm));
            return true;
        }
        case 0xC0:
        case 0xC1:
        case 0xD0 ... 0xD3: {
            const bool mem = modrm();
            d.imm = (op <= 0xC1 ? c.fetch<1>() : 1) & 0x1F;  // the count's low five bits, as the processor takes it
            d.run = pick_size(size, [&](auto s) {
                return pick<0, 1, 2, 3, 4, 5, 6, 7>(d.reg, [&](auto o) {
                    return pick_bool(mem, [&](auto m) {
                        return pick<-1, 0, 1>(op >= 0xD2 ? -1 : d.imm == 1 ? 1 : 0, [&](auto count) {
                            return &DecodedOps::shift<s.value, o.value, m.value, count.value>;
                        });
                    });
                });
            });
            if (op < 0xD2)
                shift_flags(d.reg, d.imm, size, mem);
            else
                use.may_end = mem;
            if (!mem)
                fixes(fixed_shift(size, d.reg, op >= 0xD2 ? -1 : d.imm == 1 ? 1 : 0, d.rm));
            return true;
        }
        case 0xC2:
        case 0xC3:
            d.imm = op == 0xC2 ? c.fetch<2>() : 0;
            if (calls.depth == 0) {
                d.run = &DecodedOps::ret<false>;
                return false;
            }
            d.run = &DecodedOps::ret<true>;
            continuation = calls.returns[--calls.depth];
            return true;
        case 0xC6:
        case 0xC7: {
            const bool mem = modrm();
            d.imm = immediate(size);
            d.run = pick_size(size, [&](auto s) {
                return pick_bool(mem, [&](auto m) { return &DecodedOps::mov_imm<s.value, m.value>; });
            });
            keeps_flags(mem);
            return true;
        }
        case 0xE8: {
            const u32 rel = immediate(word);
            d.imm = c.ip;
            d.run = pick_word(word, [&](auto s) { return &DecodedOps::call<s.value>; });
            continuation = static_cast<u16>(c.ip + rel);
            if (calls.depth == FollowedCalls::max_depth)
                return false;  // the block ends at the target
            calls.returns[calls.depth++] = static_cast<u16>(c.ip);
            return true;
        }
        case 0xE9:
        case 0xEB: {
            const u32 rel = op == 0xE9 ? immediate(word) : immediate8_extended();
            d.run = &DecodedOps::jump;
            continuation = static_cast<u16>(c.ip + rel);
            keeps_flags(false);
            return true;
        }
        case 0xF6:
        case 0xF7: {
            const bool mem = modrm();
            if (d.reg < 2) {
                d.imm = immediate(size);
                d.run = pick_size(size, [&](auto s) {
                    return pick_bool(mem, [&](auto m) { return &DecodedOps::alu_imm<s.value, ALU_TEST, m.value>; });
                });
                sets_alu_flags(ALU_TEST, mem, [] { return nullptr; });
                return true;
            }
            d.run = pick_size(size, [&](auto s) {
                return pick<2, 3, 4, 5, 6, 7>(d.reg, [&](auto o) {
                    return pick_bool(mem, [&](auto m) { return &DecodedOps::unary<s.value, o.value, m.value>; });
                });
            });
            // NOT sets no flag, NEG all, a multiply CF and OF; a divide sets none and may leave
            // for its error.
            static constexpr u32 writes[8] = {0, 0, 0, FlagUse::all, Cpu386::CF | Cpu386::OF, Cpu386::CF | Cpu386::OF,
                                              0, 0};
            sets(writes[d.reg], 0, mem || d.reg >= 6);
            if (!mem)
                fixes(fixed_unary(size, d.reg, d.rm));
            return true;
        }
        case 0xFE:
        case 0xFF: {
            const bool mem = modrm();
            if (d.reg >= 2)
                return interpreted();
            d.run = pick_size(size, [&](auto s) {
                return pick_bool(d.reg, [&](auto dec) {
                    return pick_bool(mem, [&](auto m) { return &DecodedOps::inc_dec<s.value, dec.value, m.value>; });
                });
            });
            sets(FlagUse::all & ~Cpu386::CF, Cpu386::CF, mem, pick_size(size, [&](auto s) {
                     return pick_bool(d.reg, [&](auto dec) { return &DecodedOps::inc_dec_quiet<s.value, dec.value>; });
                 }));
            return true;
        }
        case 0x0F:
            return decode_0f(word);
        default:
            if (const DecodedHandler h = Cpu386::one_byte_handler(word, op)) {
                d.run = h;
                return true;
            }
            return interpreted();
        }
    }

    // Long conditional jumps, IMUL, MOVZX and MOVSX.
    bool decode_0f(int word) {
        const u8 op = static_cast<u8>(c.fetch<1>());
        if (op >= 0x80 && op <= 0x8F) {
            return jump_if(op & 15, immediate(word));
        }
        if (op != 0xAF && op != 0xB6 && op != 0xB7 && op != 0xBE && op != 0xBF)
            return interpreted();
        const bool mem = modrm();
        if (op == 0xAF)
            sets(Cpu386::CF | Cpu386::OF, 0, mem,
                 pick_word(word, [&](auto s) { return &DecodedOps::imul_quiet<s.value, true>; }));
        else
            keeps_flags(mem);
        if (op == 0xAF && !mem)
            fixes(fixed_imul(word, true, d.reg * 8 + d.rm));
        d.run = pick_word(word, [&](auto s) {
            return pick_bool(mem, [&](auto m) -> DecodedHandler {
                if (op == 0xAF)
                    return &DecodedOps::imul<s.value, m.value, true>;
                return pick<1, 2>(op & 1 ? 2 : 1, [&](auto from) {
                    return pick_bool(op >= 0xBE, [&](auto sign) {
                        return &DecodedOps::movx<s.value, m.value, from.value, sign.value>;
                    });
                });
            });
        });
        return true;
    }

    // A shift or rotate by an immediate count, already masked. SHR by more than 1 keeps OF, and
    // RCL and RCR read CF (RCR OF too).
    void shift_flags(int shift, u32 count, int size, bool mem) {
        if (count == 0)
            return keeps_flags(mem);
        const auto quiet = pick_size(size, [&](auto s) {
            return pick<SHIFT_ROL, SHIFT_ROR, SHIFT_SHL, SHIFT_SHR, SHIFT_SAL, SHIFT_SAR>(
                shift, [&](auto o) { return &DecodedOps::shift_quiet<s.value, o.value>; });
        });
        switch (shift) {
        case SHIFT_ROL:
        case SHIFT_ROR: return sets(Cpu386::CF | Cpu386::OF, 0, mem, quiet);
        case SHIFT_RCL:
        case SHIFT_RCR: return sets(Cpu386::CF | Cpu386::OF, Cpu386::CF | Cpu386::OF, mem);
        case SHIFT_SHR: return sets(FlagUse::shift_flags, count == 1 ? 0 : Cpu386::OF, mem, quiet);
        default: return sets(FlagUse::shift_flags, 0, mem, quiet);
        }
    }

    // The block goes on where a jump back goes, or after a jump forward; imm is the other way.
    // Whether the jump is likely taken.
    bool likely_taken(u32 rel) {
        const u16 after = static_cast<u16>(c.ip);
        const u16 target = static_cast<u16>(after + rel);
        const bool likely = target <= d.ip;
        continuation = likely ? target : after;
        d.imm = likely ? after : target;
        return likely;
    }

    bool jump_if(int cc, u32 rel) {
        const bool likely = likely_taken(rel);
        d.run = pick_jump(cc, likely, [](auto c, auto l) { return &DecodedOps::jump_if<c.value, l.value>; });
        use.jump_cc = cc;
        use.jump_likely = likely;
        return true;
    }

    bool loop(u8 op, u32 rel) {
        const bool likely = likely_taken(rel);
        d.run = pick<0xE0, 0xE1, 0xE2, 0xE3>(op, [&](auto o) {
            return pick_bool(likely, [&](auto l) {
                return pick_bool(op == 0xE3 && d.prefixes.addrsize32, [&](auto wide) {
                    return &DecodedOps::loop<o.value, l.value, wide.value>;
                });
            });
        });
        return true;
    }

    bool interpreted() {
        d.run = &DecodedOps::interpret;
        return false;
    }
};


// Decodes the instructions from CS:IP into b, along the path the program most likely takes. An
// instruction left to the opcode map ends the block; its bytes are read again when it runs, so
// they are not part of the block. While a watch range is set every instruction goes through the
// map, which logs each access at its exact IP.
void Cpu386::decode_block(DecodedBlock& b) {
    constexpr u32 longest_insn = 16;  // four prefixes, 0Fh, ModR/M, SIB, two dwords
    const u32 start = ip;
    b.count = 0;
    b.span_count = 0;
    u32 bytes = 0;
    u32 span_start = start;
    u32 span_end = start;
    const auto close_span = [&] {
        const u32 size = span_end - span_start;
        if (size == 0)
            return;
        b.spans[b.span_count++] = {fetch_base + span_start, size};
        std::memcpy(&b.code[bytes], &memory[fetch_base + span_start], size);
        bytes += size;
    };
    FollowedCalls calls;
    std::array<FlagUse, DecodedBlock::max_insns> uses;
    bool more = routed_watch_lo == routed_watch_hi;
    while (more && b.count < DecodedBlock::max_insns && ip + longest_insn <= fetch_end &&
           bytes + (ip - span_start) + longest_insn <= DecodedBlock::max_bytes) {
        DecodedInsn& d = b.insns[b.count];
        d = {};
        d.ip = static_cast<u16>(ip);
        BlockDecoder decoder{*this, d, calls};
        more = decoder.decode();
        uses[b.count++] = decoder.use;
        if (d.run == &DecodedOps::interpret)
            break;
        span_end = ip;
        if (decoder.continuation >= 0 && static_cast<u32>(decoder.continuation) != ip) {
            close_span();
            ip = span_start = span_end = static_cast<u32>(decoder.continuation);
            more = more && b.span_count < DecodedBlock::max_spans;
        }
        d.next_ip = static_cast<u16>(ip);
        more = more && ip != start;  // back at the start, the block would only decode itself again
    }
    // Backwards along the path: an instruction whose flags are all set again before anything
    // reads them, and before the run can end, runs in its form that leaves the flags alone.
    u32 live = FlagUse::all;
    for (u32 i = b.count; i-- > 0;) {
        const FlagUse& use = uses[i];
        b.flag_setting[i] = b.insns[i].run;
        if (use.may_end)
            live = FlagUse::all;
        const bool quiet = use.quiet && (live & use.writes) == 0;
        if (quiet)
            b.insns[i].run = use.quiet;
        live = (live & ~use.writes) | (quiet ? 0 : use.reads);
    }
    // A conditional jump after an instruction that can run with it runs in one handler with it.
    for (u32 i = 1; i < b.count; ++i)
        if (uses[i].jump_cc >= 0 && uses[i - 1].fused && b.insns[i - 1].run == b.flag_setting[i - 1])
            b.insns[i - 1].run = uses[i - 1].fused(uses[i].jump_cc, uses[i].jump_likely);
    // Then every form that has one runs with its register numbers fixed.
    for (u32 i = 0; i < b.count; ++i) {
        DecodedHandler& run = b.insns[i].run;
        const FlagUse& use = uses[i];
        if (run == b.flag_setting[i] && use.fixed.flags)
            run = use.fixed.flags;
        else if (run == use.quiet && use.fixed.quiet)
            run = use.fixed.quiet;
    }
    close_span();
    // Where the path leads back to the start, the record after the last one runs the block again.
    DecodedInsn& sentinel = b.insns[b.count];
    sentinel = {};
    sentinel.ip = sentinel.next_ip = b.count != 0 ? b.insns[b.count - 1].next_ip : static_cast<u16>(start);
    sentinel.run = sentinel.next_ip == start ? &DecodedOps::repeat : &DecodedOps::end;
    sentinel.imm = b.count;
    for (u32 i = 0; i < b.span_count; ++i)
        for (u32 at = b.spans[i].first; at < b.spans[i].first + b.spans[i].size; ++at)
            (*byte_routes)[at] |= holds_code;
    ip = start;
}

// The block at CS:IP, decoded again if it is new or its bytes have changed; none when the window
// ends too soon after IP for a whole instruction.
const DecodedBlock* Cpu386::find_block() {
    const u32 slot = (fetch_base + ip) & (block_slots - 1);
    const u32 key = (u32{fetch_cs} << 16) | ip;
    DecodedBlock* b = block_at(slot);
    if (block_keys[slot] != key || (b->epoch != code_epoch && !b->matches(memory.data()))) {
        if (block_keys[slot] != key)
            b = new (b) DecodedBlock;
        block_keys[slot] = key;
        decode_block(*b);
    }
    b->epoch = code_epoch;
    return b->count != 0 ? b : nullptr;
}

// The running block stops too: the code it runs may now have to go through the bus.
void Cpu386::forget_blocks() {
    block_keys.fill(DecodedBlock::empty);
    block_stopped = true;
}
