#pragma once

// The commonest register forms of words and dwords with their register numbers fixed when
// compiled (DecodedOps::reg_field says why). regs is the ModR/M byte's low six bits, with the
// destination in the rm field; rm is the rm field alone. Each gives none for bytes, and where the
// operation has no such form.

#include "cpu/decoded_block.h"

// The form that sets the flags, and the one for where no one reads them.
struct FixedForms {
    DecodedHandler flags = nullptr;
    DecodedHandler quiet = nullptr;
};

FixedForms fixed_alu_rm(int size, int op, int regs);
FixedForms fixed_alu_imm(int size, int op, int rm);
FixedForms fixed_inc_dec(int size, bool dec, int rm);
FixedForms fixed_shift(int size, int op, int count, int rm);  // count: -1 CL, 0 the immediate, or 1
FixedForms fixed_imul(int size, bool by_reg, int regs);        // the product goes to the reg field
FixedForms fixed_unary(int size, int op, int rm);              // NOT, NEG, MUL, IMUL, DIV, IDIV
FixedForms fixed_mov_rm(int size, int regs);
FixedForms fixed_mov_imm(int size, int rm);
FixedForms fixed_push(int size, int rm);
FixedForms fixed_pop(int size, int rm);
