// Stack frames, far-pointer loads and control transfers. IP is 16 bits, so every target keeps
// only its low 16 bits; SP arithmetic wraps inside the stack segment.

#include "cpu/alu.h"
#include "cpu/operands.h"

void Cpu386::pusha() {
    if (opsize32) {
        const u32 t = gpr[ESP];
        for (int i = EAX; i <= EDI; ++i)
            push32(i == ESP ? t : gpr[i]);
    } else {
        const u16 t = r16(ESP);
        for (int i = EAX; i <= EDI; ++i)
            push16(i == ESP ? t : r16(i));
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
    const u16 alloc = fetch16();
    const u8 level = fetch8() & 0x1F;
    push16(r16(EBP));
    const u16 frame = r16(ESP);
    if (level >= 1) {
        for (int i = 1; i < level; ++i) {
            set_r16(EBP, static_cast<u16>(r16(EBP) - 2));
            push16(read16(linear(sreg[SS], r16(EBP))));
        }
        push16(frame);
    }
    set_r16(EBP, frame);
    set_r16(ESP, static_cast<u16>(r16(ESP) - alloc));
}

void Cpu386::leave() {
    set_r16(ESP, r16(EBP));
    set_r16(EBP, pop16());
}

// LES, LDS, LSS, LFS, LGS: the segment word wraps inside the operand's segment.
void Cpu386::load_far_pointer(int sreg_index) {
    const ModRm m = decode_modrm();
    const int size = osz();
    const u32 offset = read_operand(m, size);
    const u16 segment = read16(linear(m.segment, static_cast<u16>(m.offset + size)));
    write_reg(m.reg, size, offset);
    sreg[sreg_index] = segment;
}

void Cpu386::jump_short_if(bool taken) {
    const u32 rel = static_cast<u32>(static_cast<int8_t>(fetch8()));
    if (taken)
        jump_relative(rel);
}

// A 66h near CALL pushes four bytes, but RET always pops two.
void Cpu386::call_near_rel() {
    const u32 rel = opsize32 ? fetch32() : fetch16();
    push_osz(ip);
    jump_relative(rel);
}

void Cpu386::call_far_imm() {
    const u16 offset = fetch16();
    const u16 segment = fetch16();
    push16(sreg[CS]);
    push16(ip);
    sreg[CS] = segment;
    ip = offset;
}

void Cpu386::jmp_far_imm() {
    const u16 offset = fetch16();
    const u16 segment = fetch16();
    sreg[CS] = segment;
    ip = offset;
}

void Cpu386::ret_near(u16 release) {
    ip = pop16();
    set_r16(ESP, static_cast<u16>(r16(ESP) + release));
}

void Cpu386::ret_far(u16 release) {
    ip = pop16();
    sreg[CS] = pop16();
    set_r16(ESP, static_cast<u16>(r16(ESP) + release));
}

// LOOP, LOOPE and LOOPNE always count in the 16-bit CX, also under 67h.
void Cpu386::loop(u8 op) {
    const u32 rel = static_cast<u32>(static_cast<int8_t>(fetch8()));
    const u16 cx = static_cast<u16>(r16(ECX) - 1);
    set_r16(ECX, cx);
    bool taken = cx != 0;
    if (op == 0xE0)
        taken = taken && !flag(ZF);
    else if (op == 0xE1)
        taken = taken && flag(ZF);
    if (taken)
        jump_relative(rel);
}

void Cpu386::jcxz() {
    const bool zero = addrsize32 ? gpr[ECX] == 0 : r16(ECX) == 0;
    jump_short_if(zero);
}

void Cpu386::pushf() {
    if (opsize32)
        push32(flags & 0x00FCFFFFu);
    else
        push16(static_cast<u16>(flags));
}

void Cpu386::popf() {
    if (opsize32)
        flags = (pop32() & 0x00FCFFFDu) | 2u;
    else
        flags = (pop16() & 0x0FD5u) | (flags & 0xFFFF0000u) | 2u;
}

// The address is formed before the pop, so an SP-based operand uses the old SP.
void Cpu386::pop_rm() {
    const ModRm m = decode_modrm();
    const u32 v = pop_osz();
    write_operand(m, osz(), v);
}
