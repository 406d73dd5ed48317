// Batches of steps: where run stops and what it counts.

#include "cpu_fixture.h"

class CpuRunTest : public CpuTest {};

TEST_F(CpuRunTest, StopsWhereItShould) {
    struct Case {
        const char* what;
        std::initializer_list<u8> code;  // HLT follows
        u32 max_steps;
        u32 expected_steps;
        u16 expected_ip;
    };
    const Case cases[] = {
        {"budget used up", {0x90, 0x90, 0x90, 0x90}, 3, 3, 3},
        {"zero budget", {0x90}, 0, 0, 0},
        {"HLT is not counted", {0x90, 0x90}, 10, 2, 3},
        {"after the 3DAh status read", {0xBA, 0xDA, 0x03, 0xEC, 0x90}, 10, 2, 4},
        {"another port does not stop", {0xBA, 0xDA, 0x02, 0xEC, 0x90}, 10, 3, 6},
        {"after a tick word read", {0x31, 0xC0, 0x8E, 0xD8, 0xA1, 0x50, 0x04, 0x90}, 10, 3, 7},
        {"after a tick word read through ModR/M", {0x31, 0xC0, 0x8E, 0xD8, 0x8B, 0x06, 0x50, 0x04, 0x90}, 10, 3, 8},
        {"a tick word write does not stop", {0x31, 0xC0, 0x8E, 0xD8, 0xA3, 0x50, 0x04, 0x90}, 10, 4, 9},
        {"an unimplemented opcode is not counted", {0x90, 0xD8, 0xC0}, 10, 1, 2},
        {"prefixes belong to their instruction", {0x66, 0x2E, 0x90, 0x90}, 2, 2, 4},
    };
    for (const Case& c : cases) {
        cpu.ip = 0;
        cpu.port_polled = cpu.word_read = false;
        cpu.insn_count = 0;
        load_code(c.code);
        EXPECT_EQ(cpu.run(c.max_steps), c.expected_steps) << c.what;
        EXPECT_EQ(cpu.ip, c.expected_ip) << c.what;
    }
}

TEST_F(CpuRunTest, CountsLikeStep) {
    load_code({0xB9, 0x05, 0x00, 0x49, 0x75, 0xFD});  // MOV CX,5; DEC CX; JNZ back; HLT
    EXPECT_EQ(cpu.run(1000), 11u);
    EXPECT_TRUE(cpu.halted);
    EXPECT_EQ(cpu.insn_count, 12u);  // HLT executed, though run does not count it
    EXPECT_EQ(cpu.run(1000), 0u);
}

// The hooks may rewrite memory between instructions, so code written by an interrupt handler
// runs as written.
TEST_F(CpuRunTest, SeesCodeWrittenByAHook) {
    cpu.on_interrupt = [this](u8) {
        cpu.memory[lin(code_segment, 3)] = 0x40;  // INC AX over the NOP
        return true;
    };
    load_code({0xCD, 0x21, 0x90, 0x90});
    EXPECT_EQ(cpu.run(3), 3u);
    EXPECT_EQ(cpu.r16(Cpu386::EAX), 1);
}
