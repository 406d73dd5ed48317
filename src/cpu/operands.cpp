/*
 * Turns a run-time size into the matching 1, 2 or 4 byte template through by_size; whatever may
 * fetch or reach memory calls sync_bus first, register-only access does not.
 */
#include "cpu/operands.h"

// Runtime-sized register and operand access for callers outside the decoder (the machine, tests).
ModRm Cpu386::decode_modrm() {
    sync_bus();
    return modrm();
}
// At size 1, indexes 4-7 are the high bytes: 5 reads CH, not EBP.
u32 Cpu386::read_reg(int index, int size) const {
    return by_size(size, [&](auto s) { return reg<decltype(s)::value>(index); });
}
void Cpu386::write_reg(int index, int size, u32 value) {
    by_size(size, [&](auto s) { set_reg<decltype(s)::value>(index, value); return 0u; });
}
u32 Cpu386::read_operand(const ModRm& m, int size) {
    sync_bus();
    return by_size(size, [&](auto s) { return operand<decltype(s)::value>(m); });
}
void Cpu386::write_operand(const ModRm& m, int size, u32 value) {
    sync_bus();
    by_size(size, [&](auto s) { set_operand<decltype(s)::value>(m, value); return 0u; });
}
