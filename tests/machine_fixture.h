#pragma once

// A whole machine with the BIOS vector table a boot leaves (every vector at its IRET stub at
// F000:vector), a stack, and helpers to raise an interrupt the way a program does.

#include <gtest/gtest.h>

#include <initializer_list>

#include "machine/machine.h"

class MachineTest : public ::testing::Test {
protected:
    static constexpr u16 code_segment = 0x1000;
    static constexpr u16 stack_segment = 0x2000;
    static constexpr u16 stack_top = 0x1000;
    static constexpr u16 data_segment = 0x3000;

    Machine whole;
    VgaAdapter& vga = whole.vga;
    Cpu386& cpu = whole.cpu;
    AudioEngine& audio = whole.audio;
    DosMachine& machine = whole.dos;

    MachineTest() {
        for (u32 v = 0; v < 256; ++v) {
            cpu.memory[0xF0000 + v] = 0xCF;
            put_word(v * 4, static_cast<u16>(v));
            put_word(v * 4 + 2, 0xF000);
        }
        cpu.sreg[Cpu386::CS] = code_segment;
        cpu.sreg[Cpu386::SS] = stack_segment;
        cpu.sreg[Cpu386::DS] = data_segment;
        cpu.sreg[Cpu386::ES] = data_segment;
        cpu.set_r16(Cpu386::ESP, stack_top);
    }

    static u32 lin(u16 segment, u16 offset) { return (u32{segment} * 16 + offset) & 0xFFFFF; }

    u16 word_at(u32 linear) const {
        return static_cast<u16>(cpu.memory[linear] | cpu.memory[(linear + 1) & 0xFFFFF] << 8);
    }
    void put_word(u32 linear, u16 value) {
        cpu.memory[linear] = static_cast<u8>(value);
        cpu.memory[(linear + 1) & 0xFFFFF] = static_cast<u8>(value >> 8);
    }
    void put_bytes(u32 linear, std::initializer_list<u8> bytes) {
        for (u8 b : bytes)
            cpu.memory[linear++ & 0xFFFFF] = b;
    }

    // Sets AX-DX and offers the vector to the machine, as an INT instruction does.
    bool call(u8 vector, u16 ax, u16 bx = 0, u16 cx = 0, u16 dx = 0) {
        cpu.set_r16(Cpu386::EAX, ax);
        cpu.set_r16(Cpu386::EBX, bx);
        cpu.set_r16(Cpu386::ECX, cx);
        cpu.set_r16(Cpu386::EDX, dx);
        return machine.on_interrupt(vector);
    }

    u16 ax() const { return cpu.r16(Cpu386::EAX); }
    u16 bx() const { return cpu.r16(Cpu386::EBX); }
    u16 cx() const { return cpu.r16(Cpu386::ECX); }
    u16 dx() const { return cpu.r16(Cpu386::EDX); }
    u8 ah() const { return static_cast<u8>(ax() >> 8); }
};
