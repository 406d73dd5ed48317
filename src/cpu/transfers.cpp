// Stack frames, far-pointer loads and control transfers. IP is 16 bits, so every target keeps
// only its low 16 bits; SP arithmetic wraps inside the stack segment.

#include "cpu/alu.h"
#include "cpu/operands.h"

void Cpu386::pusha() {
    if (opsize32) {
        const u32 t = gpr[ESP];
        for (int i = EAX; i <= EDI; ++i)
            push<4>(i == ESP ? t : gpr[i]);
    } else {
        const u16 t = r16(ESP);
        for (int i = EAX; i <= EDI; ++i)
            push<2>(i == ESP ? t : r16(i));
    }
}

// The stored SP is popped and discarded.
void Cpu386::popa() {
    for (int i = EDI; i >= EAX; --i) {
        const u32 v = pop_osz();
        if (i != ESP)
            opsize32 ? set_reg<4>(i, v) : set_reg<2>(i, v);
    }
}

// Always 16-bit: the nesting level copies level - 1 frame pointers from the enclosing frame.
void Cpu386::enter() {
    const u16 alloc = fetch<2>();
    const u8 level = fetch<1>() & 0x1F;
    push<2>(r16(EBP));
    const u16 frame = r16(ESP);
    if (level >= 1) {
        for (int i = 1; i < level; ++i) {
            set_r16(EBP, static_cast<u16>(r16(EBP) - 2));
            push<2>(read_mem<2>(linear(sreg[SS], r16(EBP))));
        }
        push<2>(frame);
    }
    set_r16(EBP, frame);
    set_r16(ESP, static_cast<u16>(r16(ESP) - alloc));
}

void Cpu386::leave() {
    set_r16(ESP, r16(EBP));
    set_r16(EBP, pop<2>());
}

// LES, LDS, LSS, LFS, LGS: the segment word wraps inside the operand's segment.
void Cpu386::load_far_pointer(int sreg_index) {
    const ModRm m = modrm();
    const int size = osz();
    const u32 offset = read_operand(m, size);
    const u16 segment = read_mem<2>(linear(m.segment, static_cast<u16>(m.offset + size)));
    write_reg(m.reg, size, offset);
    load_sreg(sreg_index, segment);
}

void Cpu386::call_far_imm() {
    const u16 offset = fetch<2>();
    const u16 segment = fetch<2>();
    push<2>(sreg[CS]);
    push<2>(ip);
    load_sreg(CS, segment);
    ip = offset;
}

void Cpu386::jmp_far_imm() {
    const u16 offset = fetch<2>();
    const u16 segment = fetch<2>();
    load_sreg(CS, segment);
    ip = offset;
}

void Cpu386::ret_far(u16 release) {
    ip = pop<2>();
    load_sreg(CS, pop<2>());
    set_r16(ESP, static_cast<u16>(r16(ESP) + release));
}

void Cpu386::pushf() {
    materialize_flags();
    if (opsize32)
        push<4>(flags & 0x00FCFFFFu);
    else
        push<2>(static_cast<u16>(flags));
}

void Cpu386::popf() {
    materialize_flags();
    if (opsize32)
        flags = (pop<4>() & 0x00FCFFFDu) | 2u;
    else
        flags = (pop<2>() & 0x0FD5u) | (flags & 0xFFFF0000u) | 2u;
}

// The address is formed before the pop, so an SP-based operand uses the old SP.
void Cpu386::pop_rm() {
    const ModRm m = modrm();
    const u32 v = pop_osz();
    write_operand(m, osz(), v);
}
