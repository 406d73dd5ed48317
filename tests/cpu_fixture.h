#pragma once

// A processor with a recording video window, and helpers to place code and run it.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "cpu/cpu386.h"
#include "dos/bios_data_area.h"
#include "machine/machine.h"

// Records every access to the video window; reads answer from a 64 KiB backing array.
class RecordingWindow : public VideoWindow {
public:
    struct Access {
        bool write;
        u32 offset;
        u8 value;
        bool operator==(const Access&) const = default;
    };
    std::vector<Access> accesses;
    std::vector<u8> plane = std::vector<u8>(0x10000, 0);

    u8 read_byte(u32 offset) override {
        const u8 v = plane[offset & 0xFFFF];
        accesses.push_back({false, offset, v});
        return v;
    }
    void write_byte(u32 offset, u8 value) override {
        plane[offset & 0xFFFF] = value;
        accesses.push_back({true, offset, value});
    }
};

class CpuTest : public ::testing::Test {
protected:
    static constexpr u16 code_segment = 0x1000;
    static constexpr u16 stack_segment = 0x2000;

    RecordingWindow window;
    std::unique_ptr<Cpu386> owned = std::make_unique<Cpu386>(window);
    Cpu386& cpu = *owned;

    CpuTest() {
        // The routes the machine has end a batch: the retrace poll and the tick word's read.
        cpu.end_batch_on_port_poll(Machine::input_status_port);
        cpu.end_batch_on_word_read(bios_tick_word);
        cpu.sreg[Cpu386::CS] = code_segment;
        cpu.sreg[Cpu386::SS] = stack_segment;
        cpu.sreg[Cpu386::DS] = 0x3000;
        cpu.sreg[Cpu386::ES] = 0x4000;
        cpu.set_r16(Cpu386::ESP, 0x0100);
    }

    // Places the bytes at CS:IP (IP unchanged) followed by HLT, ready to run.
    void load_code(std::initializer_list<u8> bytes) {
        cpu.halted = false;
        u16 offset = cpu.ip;
        for (u8 b : bytes)
            cpu.memory[(u32{cpu.sreg[Cpu386::CS]} * 16 + offset++) & 0xFFFFF] = b;
        cpu.memory[(u32{cpu.sreg[Cpu386::CS]} * 16 + offset) & 0xFFFFF] = 0xF4;
    }

    // Steps until the processor stops; returns the number of steps that executed something.
    int run(int max_steps = 1000) {
        int n = 0;
        while (n < max_steps && cpu.step())
            ++n;
        return n;
    }

    u32 lin(u16 segment, u16 offset) const { return (u32{segment} * 16 + offset) & 0xFFFFF; }
    u16 word_at(u32 linear) const { return static_cast<u16>(cpu.memory[linear] | (cpu.memory[(linear + 1) & 0xFFFFF] << 8)); }
};
