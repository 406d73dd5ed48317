// MOVS, CMPS, STOS, LODS and SCAS. A repeated instruction runs its whole count inside one step.
// Addresses use the 16-bit SI and DI; DI always addresses ES, SI the data segment.

#include "cpu/alu.h"
#include "cpu/operands.h"

template <int S>
void Cpu386::string_op(u8 op) {
    const int delta = flag(DF) ? -S : S;
    const bool compares = op == 0xA6 || op == 0xA7 || op == 0xAE || op == 0xAF;
    u32 count = rep_mode ? string_count() : 1;
    while (count != 0) {
        const u32 source = linear(data_segment(), r16(ESI));
        const u32 destination = linear(sreg[ES], r16(EDI));
        switch (op) {
        case 0xA4:
        case 0xA5:
            write_mem<S>(destination, read_mem<S>(source));
            advance_index(ESI, delta);
            advance_index(EDI, delta);
            break;
        case 0xA6:
        case 0xA7: {
            const u32 a = read_mem<S>(source);
            alu<S>(ALU_CMP, a, read_mem<S>(destination));
            advance_index(ESI, delta);
            advance_index(EDI, delta);
            break;
        }
        case 0xAA:
        case 0xAB:
            write_mem<S>(destination, reg<S>(EAX));
            advance_index(EDI, delta);
            break;
        case 0xAC:
        case 0xAD:
            set_reg<S>(EAX, read_mem<S>(source));
            advance_index(ESI, delta);
            break;
        default:  // AEh, AFh
            alu<S>(ALU_CMP, reg<S>(EAX), read_mem<S>(destination));
            advance_index(EDI, delta);
            break;
        }
        --count;
        // REPE stops on a difference, REPNE on a match; CX then holds the iterations not done.
        if (rep_mode && compares && flag(ZF) != (rep_mode == 2))
            break;
    }
    if (rep_mode)
        set_string_count(count);
}

void Cpu386::string_op(u8 op) {
    if ((op & 1) == 0)
        string_op<1>(op);
    else if (opsize32)
        string_op<4>(op);
    else
        string_op<2>(op);
}
