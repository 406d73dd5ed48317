// IN, OUT, INS and OUTS. Ports reach the machine through the two port hooks; without a hook a read
// answers all ones and a write goes nowhere. There is no 32-bit port access: a dword IN reads a
// word and zero-extends it, a dword OUT sends AX.

#include <algorithm>

#include "cpu/operands.h"

u16 Cpu386::port_in(u16 port, int size) {
    if (!on_port_in)
        return size == 1 ? 0xFF : 0xFFFF;
    materialize_flags();
    const u16 v = on_port_in(port, size);
    after_port_hook();
    return size == 1 ? (v & 0xFF) : v;
}

void Cpu386::port_out(u16 port, u16 value, int size) {
    if (on_port_out) {
        materialize_flags();
        on_port_out(port, value, size);
        after_port_hook();
    }
}

void Cpu386::in_acc(u16 port, int size) {
    if (size == 1)
        set_r8(0, static_cast<u8>(port_in(port, 1)));
    else if (size == 2)
        set_r16(EAX, port_in(port, 2));
    else
        gpr[EAX] = port_in(port, 2);
}

// With a repeat prefix the count is CX (ECX under 67h) and ends at zero; without one, one element
// moves and CX is not touched.
u32 Cpu386::string_count() const { return std::min(addrsize32 ? gpr[ECX] : u32{r16(ECX)}, rep_count_limit); }

void Cpu386::set_string_count(u32 count) {
    if (addrsize32)
        gpr[ECX] = count;
    else
        set_r16(ECX, static_cast<u16>(count));
}

// SI and DI advance modulo 10000h, or as whole registers under 67h.
void Cpu386::advance_index(int index, int delta) {
    if (addrsize32)
        gpr[index] += static_cast<u32>(delta);
    else
        set_r16(index, static_cast<u16>(r16(index) + delta));
}

void Cpu386::ins(int size) {
    const int delta = flag(DF) ? -size : size;
    u32 count = rep_mode ? string_count() : 1;
    for (; count != 0; --count) {
        const u16 v = port_in(r16(EDX), size);
        const u32 address = linear(sreg[ES], r16(EDI));
        size == 1 ? write_mem<1>(address, static_cast<u8>(v)) : write_mem<2>(address, v);
        advance_index(EDI, delta);
    }
    if (rep_mode)
        set_string_count(0);
}

void Cpu386::outs(int size) {
    const int delta = flag(DF) ? -size : size;
    u32 count = rep_mode ? string_count() : 1;
    for (; count != 0; --count) {
        const u32 address = linear(data_segment(), r16(ESI));
        const u16 v = size == 1 ? read_mem<1>(address) : read_mem<2>(address);
        port_out(r16(EDX), v, size);
        advance_index(ESI, delta);
    }
    if (rep_mode)
        set_string_count(0);
}
