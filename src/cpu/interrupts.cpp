// Reset, interrupt delivery, the return from the machine's hooks, IRET and the report of opcodes
// this processor does not implement.

#include <cstdio>

#include "cpu/cpu386.h"

Cpu386::Cpu386(VideoWindow& video) : vga(video) {
    route_pages();
    reset();
}

// The hooks and the watch range survive a reset, so a watch set before boot sees the boot.
void Cpu386::reset() {
    memory.fill(0);
    for (u32& r : gpr)
        r = 0;
    for (u16& s : sreg)
        s = 0;
    ip = 0;
    flags = 0x0202;
    flags_lazy = false;
    halted = false;
    faulted = false;
    port_polled = false;
    word_read = false;
    insn_count = 0;
}

bool Cpu386::interrupt(u8 vector) {
    sync_bus();
    if (!flag(IF))
        return false;
    halted = false;
    deliver_interrupt(vector);
    return true;
}

// The machine serves its vectors in place; the rest enter the guest's handler through the
// vector table, with the IP of the next instruction on the stack.
void Cpu386::deliver_interrupt(u8 vector) {
    sync_bus();
    materialize_flags();
    if (on_interrupt) {
        const bool served = on_interrupt(vector);
        after_hook();
        if (served)
            return;
    }
    push<2>(static_cast<u16>(flags));
    push<2>(sreg[CS]);
    push<2>(ip);
    flags &= ~(IF | TF);
    ip = read_mem<2>(u32{vector} * 4);
    load_sreg(CS, read_mem<2>(u32{vector} * 4 + 2));
}

// The 16-bit form drops bits 3, 5 and 12-15 of the image; the 32-bit form drops bits 1, 16, 17
// and 24-31. Bit 1 is always set.
void Cpu386::iret() {
    materialize_flags();
    if (opsize32) {
        ip = static_cast<u16>(pop<4>());
        load_sreg(CS, static_cast<u16>(pop<4>()));
        flags = (pop<4>() & 0x00FCFFFDu) | 2u;
    } else {
        ip = pop<2>();
        load_sreg(CS, pop<2>());
        flags = (pop<2>() & 0x0FD5u) | (flags & 0xFFFF0000u) | 2u;
    }
}

// An interrupt hook may have changed the registers, memory (the code of the running block
// included), the watch range or anything that ends a batch.
void Cpu386::after_hook() {
    ip &= 0xFFFF;
    code_written();
    after_port_hook();
}

// A port hook reaches only the machine's devices, never guest memory or registers, so the running
// block goes on after it unless the batch ends or the routes change.
void Cpu386::after_port_hook() {
    sync_bus();
    if (halted || port_polled || word_read)
        end_batch();
}

void Cpu386::report_unimplemented(const char* what) {
    u8 bytes[4];
    for (int k = 0; k < 4; ++k)
        bytes[k] = read_mem<1>(linear(insn_cs, static_cast<u16>(insn_ip + k)));
    std::fprintf(stderr,
                 "[CPU386] Unimplemented %s at CS:IP=%04X:%04X (phys %05X), bytes: %02X %02X %02X %02X\n",
                 what, insn_cs, insn_ip, linear(insn_cs, insn_ip), bytes[0], bytes[1], bytes[2], bytes[3]);
    halted = true;
    faulted = true;
}
