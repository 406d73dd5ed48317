// Group 3 (TEST, NOT, NEG, multiply and divide) and the three-operand IMUL. The groups the batch
// loop runs most, and the operations of group 3 a decoded block runs, are inline in groups.h.

#include "cpu/groups.h"

// TEST with an immediate, NOT, NEG, multiply and divide.
template <int S>
void Cpu386::group3() {
    const ModRm m = modrm();
    if (m.reg < 2)
        alu_imm<S>(ALU_TEST, m, fetch<S>());
    else if (!unary<S>(m.reg, m))
        deliver_interrupt(0);
}
template void Cpu386::group3<1>();
template void Cpu386::group3<2>();
template void Cpu386::group3<4>();

// 69h, 6Bh and 0Fh AFh: the signed product of two operands, truncated into register reg.
template <int S>
void Cpu386::imul3(int immediate_kind) {
    const ModRm m = modrm();
    switch (immediate_kind) {
    case imul_imm_full: imul3<S>(m, fetch<S>()); break;
    case imul_imm8: imul3<S>(m, static_cast<u32>(static_cast<int8_t>(fetch<1>()))); break;
    default: imul3<S>(m, reg<S>(m.reg)); break;
    }
}
template void Cpu386::imul3<2>(int);
template void Cpu386::imul3<4>(int);

template <int S>
void Cpu386::imul3(const ModRm& m, u32 b) {
    const i64 product = i64{sign_extend<S>(operand<S>(m))} * sign_extend<S>(b);
    const u32 low = static_cast<u32>(product) & OperandSize<S>::mask;
    set_reg<S>(m.reg, low);
    const bool overflow = product != sign_extend<S>(low);
    set_cf_of(overflow, overflow);
}
template void Cpu386::imul3<2>(const ModRm&, u32);
template void Cpu386::imul3<4>(const ModRm&, u32);
