// Each table below holds one instance per register number, so this file compiles the most code
// of the processor; it stands apart so the build compiles it beside the rest.

#include "cpu/fixed_forms.h"

#include "cpu/handler_pick.h"

using namespace handler_pick;

namespace {
// The forms Form(size, registers) makes for each of Count register numbers at one operand size.
template <int Size, int Count, typename Form>
constexpr std::array<DecodedHandler, Count> register_forms = []<int... R>(std::integer_sequence<int, R...>) {
    // R expands in order from 0 to Count - 1, so an entry's index is its register number. Form{}
    // builds the lambda afresh from its type alone, which works only for a lambda that captures
    // nothing.
    return std::array<DecodedHandler, Count>{
        Form{}(std::integral_constant<int, Size>{}, std::integral_constant<int, R>{})...};
}(std::make_integer_sequence<int, Count>{});

// Count is 64 for regs, 8 for rm.
template <int Count, typename Form>
DecodedHandler pick_registers(int size, int regs, Form) {
    // regs indexes the table unchecked, so the caller must keep it below Count. The unnamed
    // argument serves only to deduce Form. A byte size gives null here, which found passes on as
    // it is.
    return size == 4 ? register_forms<4, Count, Form>[regs] : size == 2 ? register_forms<2, Count, Form>[regs] : nullptr;
}

// What a pick left to the opcode map has no fixed form.
DecodedHandler found(DecodedHandler h) { return h == &DecodedOps::interpret ? nullptr : h; }

// The operations whose quiet form computes a result; CMP and TEST have nothing left to do, and
// ADC and SBB read CF.
template <typename F>
DecodedHandler pick_quiet_alu(int op, F f) {
    // ADC, SBB, CMP and TEST match no value in the list, so pick returns interpret and found turns
    // it into null.
    return found(pick<ALU_ADD, ALU_OR, ALU_AND, ALU_SUB, ALU_XOR>(op, f));
}
}  // namespace

// The operation is picked first, then the size and the register pair. Nine operations, two sizes
// and 64 pairs make 1152 entries with flags, and the five quiet operations add 640, so one more
// template choice here multiplies the build cost.
FixedForms fixed_alu_rm(int size, int op, int regs) {
    return {found(pick_alu(op, [&](auto o) {
                return pick_registers<64>(size, regs, [](auto s, auto r) {
                    // The operation comes from decltype(o), since capturing o would leave Form{}
                    // unable to build the lambda. regs holds reg above rm: 0Bh is 11, so 11 / 8
                    // gives reg 1 and 11 % 8 gives rm 3.
                    return &DecodedOps::alu_rm<s.value, decltype(o)::value, false, false, false, r.value / 8, r.value % 8>;
                });
            })),
            pick_quiet_alu(op, [&](auto o) {
                return pick_registers<64>(size, regs, [](auto s, auto r) {
                    return &DecodedOps::alu_rm_quiet<s.value, decltype(o)::value, false, r.value / 8, r.value % 8>;
                });
            })};
}

// The immediate's value plays no part in the choice, so eight entries per operation and size are
// enough.
FixedForms fixed_alu_imm(int size, int op, int rm) {
    return {found(pick_alu(op, [&](auto o) {
                return pick_registers<8>(size, rm, [](auto s, auto r) {
                    return &DecodedOps::alu_imm<s.value, decltype(o)::value, false, false, r.value>;
                });
            })),
            pick_quiet_alu(op, [&](auto o) {
                return pick_registers<8>(size, rm, [](auto s, auto r) {
                    return &DecodedOps::alu_imm_quiet<s.value, decltype(o)::value, r.value>;
                });
            })};
}

// pick_bool covers both values of dec, so interpret can't come back and found isn't needed; null
// comes only from the size.
FixedForms fixed_inc_dec(int size, bool dec, int rm) {
    return {pick_bool(dec, [&](auto down) {
                return pick_registers<8>(size, rm, [](auto s, auto r) {
                    return &DecodedOps::inc_dec<s.value, decltype(down)::value, false, r.value>;
                });
            }),
            pick_bool(dec, [&](auto down) {
                return pick_registers<8>(size, rm, [](auto s, auto r) {
                    return &DecodedOps::inc_dec_quiet<s.value, decltype(down)::value, r.value>;
                });
            })};
}

// RCL and RCR have no quiet form: they read CF.
FixedForms fixed_shift(int size, int op, int count, int rm) {
    return {found(pick<0, 1, 2, 3, 4, 5, 6, 7>(op, [&](auto o) {
                // A count outside -1, 0 and 1 makes this inner pick return interpret, which the
                // outer pick hands on, so the one found around both catches a bad op and a bad
                // count alike.
                return pick<-1, 0, 1>(count, [&](auto n) {
                    return pick_registers<8>(size, rm, [](auto s, auto r) {
                        return &DecodedOps::shift<s.value, decltype(o)::value, false, decltype(n)::value, r.value>;
                    });
                });
            })),
            found(pick<SHIFT_ROL, SHIFT_ROR, SHIFT_SHL, SHIFT_SHR, SHIFT_SAL, SHIFT_SAR>(op, [&](auto o) {
                // count doesn't enter this choice: the same quiet handler is returned for CL, an
                // immediate and 1.
                return pick_registers<8>(size, rm, [](auto s, auto r) {
                    return &DecodedOps::shift_quiet<s.value, decltype(o)::value, r.value>;
                });
            }))};
}

FixedForms fixed_imul(int size, bool by_reg, int regs) {
    return {pick_bool(by_reg, [&](auto b) {
                return pick_registers<64>(size, regs, [](auto s, auto r) {
                    return &DecodedOps::imul<s.value, false, decltype(b)::value, r.value / 8, r.value % 8>;
                });
            }),
            pick_bool(by_reg, [&](auto b) {
                return pick_registers<64>(size, regs, [](auto s, auto r) {
                    return &DecodedOps::imul_quiet<s.value, decltype(b)::value, r.value / 8, r.value % 8>;
                });
            })};
}

// op is the reg field of group 3. 0 and 1, which are TEST there, match nothing and give null.
// quiet keeps its default null for every op.
FixedForms fixed_unary(int size, int op, int rm) {
    return {found(pick<2, 3, 4, 5, 6, 7>(op, [&](auto o) {
        return pick_registers<8>(size, rm, [](auto s, auto r) {
            return &DecodedOps::unary<s.value, decltype(o)::value, false, r.value>;
        });
    }))};
}

// MOV leaves the flags alone, so a quiet form would save nothing and that member stays null.
FixedForms fixed_mov_rm(int size, int regs) {
    return {pick_registers<64>(size, regs, [](auto s, auto r) { return &DecodedOps::mov_rm<s.value, false, false, r.value / 8, r.value % 8>; })};
}

FixedForms fixed_mov_imm(int size, int rm) {
    return {pick_registers<8>(size, rm, [](auto s, auto r) { return &DecodedOps::mov_imm<s.value, false, r.value>; })};
}

// A size of 2 with rm 5 gives push_reg<2, 5>; a size of 1 gives null.
FixedForms fixed_push(int size, int rm) {
    return {pick_registers<8>(size, rm, [](auto s, auto r) { return &DecodedOps::push_reg<s.value, r.value>; })};
}

FixedForms fixed_pop(int size, int rm) {
    return {pick_registers<8>(size, rm, [](auto s, auto r) { return &DecodedOps::pop_reg<s.value, r.value>; })};
}
