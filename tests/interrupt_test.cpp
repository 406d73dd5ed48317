// Interrupt delivery with and without the machine's hook, IRET, HLT and the report of
// unimplemented opcodes.

#include <string>
#include <vector>

#include "cpu_fixture.h"

// Runs one instruction or one host request at a time on the fixture's cpu and checks the
// registers, flags, stack and stop state left behind. An interrupt is first offered to
// on_interrupt: a true answer ends delivery there, a false one sends it through the vector table
// that set_vector fills. Tests that loop over cases reuse one cpu, so each pass puts back the
// state it depends on before stepping.
class InterruptTest : public CpuTest {
protected:
    void set_vector(u8 vector, u16 segment, u16 offset) {
        // A vector takes four bytes from physical address 0, offset word first and segment word
        // second, so 21h has its offset at 0x84 and its segment at 0x86.
        cpu.write16(u32{vector} * 4, offset);
        cpu.write16(u32{vector} * 4 + 2, segment);
    }
};

TEST_F(InterruptTest, ServedByTheHookPushesNothing) {
    std::vector<u8> offered;
    cpu.on_interrupt = [&](u8 v) {
        offered.push_back(v);
        cpu.set_r16(Cpu386::EAX, 0x4C00);  // the machine works on the registers directly
        return true;
    };
    cpu.flags = 0x0202 | Cpu386::CF;
    load_code({0xCD, 0x21});
    ASSERT_TRUE(cpu.step());
    EXPECT_EQ(offered, std::vector<u8>{0x21});
    EXPECT_EQ(cpu.r16(Cpu386::ESP), 0x0100);
    EXPECT_EQ(cpu.flags, 0x0203u);
    EXPECT_EQ(cpu.ip, 2);
    EXPECT_EQ(cpu.r16(Cpu386::EAX), 0x4C00);
}

TEST_F(InterruptTest, UnservedGoesThroughTheVectorTable) {
    cpu.on_interrupt = [](u8) { return false; };
    set_vector(0x21, 0x5000, 0x0040);
    // 0x0202 with TF (0x100) and CF (1) makes 0x0303, the image expected on the stack; delivery
    // then clears 0x0300, leaving 0x0003.
    cpu.flags = 0x0202 | Cpu386::TF | Cpu386::CF;
    load_code({0xCD, 0x21});
    ASSERT_TRUE(cpu.step());
    EXPECT_EQ(cpu.sreg[Cpu386::CS], 0x5000);
    EXPECT_EQ(cpu.ip, 0x0040);
    EXPECT_EQ(cpu.flags, 0x0003u);  // IF and TF cleared
    // Three words went down from 0x0100, FLAGS first, then CS, then IP, which therefore lies
    // lowest at 0x00FA.
    EXPECT_EQ(cpu.r16(Cpu386::ESP), 0x00FA);
    EXPECT_EQ(word_at(lin(stack_segment, 0x00FA)), 0x0002);  // past the INT
    EXPECT_EQ(word_at(lin(stack_segment, 0x00FC)), code_segment);
    EXPECT_EQ(word_at(lin(stack_segment, 0x00FE)), 0x0303);
}

TEST_F(InterruptTest, SoftwareInterruptSources) {
    struct Case {
        const char* what;
        std::vector<u8> code;
        u32 flags;
        int vector;  // -1: nothing delivered
    };
    // INTO delivers only with OF set. AAM 0 is a division by zero, so it raises vector 0, with IP
    // already past both of its bytes and AX unchanged.
    const Case cases[] = {
        {"INT 3", {0xCC}, 0x0202, 3},
        {"INT 80h", {0xCD, 0x80}, 0x0202, 0x80},
        {"INTO with OF", {0xCE}, 0x0202 | Cpu386::OF, 4},
        {"INTO without OF", {0xCE}, 0x0202, -1},
        {"AAM 0", {0xD4, 0x00}, 0x0202, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a reset and relies on it to put IP at 0, because the check after
        // the step compares IP with the length of the code.
        cpu.reset();
        cpu.sreg[Cpu386::CS] = code_segment;
        cpu.sreg[Cpu386::SS] = stack_segment;
        cpu.set_r16(Cpu386::ESP, 0x0100);
        cpu.set_r16(Cpu386::EAX, 0x1234);
        cpu.flags = c.flags;
        // -1 is outside the range of a u8, so "nothing delivered" can't be confused with the
        // vector 0 of AAM.
        int seen = -1;
        cpu.on_interrupt = [&](u8 v) {
            seen = v;
            return true;
        };
        for (size_t i = 0; i < c.code.size(); ++i)
            cpu.memory[lin(code_segment, static_cast<u16>(i))] = c.code[i];
        ASSERT_TRUE(cpu.step()) << c.what;
        EXPECT_EQ(seen, c.vector) << c.what;
        EXPECT_EQ(cpu.ip, c.code.size()) << c.what;
        EXPECT_EQ(cpu.r16(Cpu386::EAX), 0x1234) << c.what;
    }
}

TEST_F(InterruptTest, HostRequestsNeedIfAndResumeFromHlt) {
    set_vector(8, 0x6000, 0x0000);
    cpu.memory[lin(0x6000, 0)] = 0xCF;  // IRET
    load_code({0xF4, 0x90});
    // HLT makes its own step return false, yet it counts as an instruction and leaves IP after it.
    EXPECT_FALSE(cpu.step());
    EXPECT_TRUE(cpu.halted);
    EXPECT_FALSE(cpu.step());  // nothing fetched while halted
    EXPECT_EQ(cpu.insn_count, 1u);
    EXPECT_EQ(cpu.ip, 1);

    cpu.flags &= ~Cpu386::IF;
    // With IF clear the request is refused: the call returns false and the processor stays halted.
    EXPECT_FALSE(cpu.interrupt(8));
    EXPECT_TRUE(cpu.halted);

    cpu.flags |= Cpu386::IF;
    EXPECT_TRUE(cpu.interrupt(8));
    EXPECT_FALSE(cpu.halted);
    EXPECT_EQ(cpu.sreg[Cpu386::CS], 0x6000);
    // Delivery pushed IP 1 and flags with IF still set, so this IRET lands on the NOP and turns IF
    // back on.
    ASSERT_TRUE(cpu.step());  // IRET back to the instruction after HLT
    EXPECT_EQ(cpu.sreg[Cpu386::CS], code_segment);
    EXPECT_EQ(cpu.ip, 1);
    EXPECT_TRUE(cpu.flag(Cpu386::IF));
}

TEST_F(InterruptTest, IretMasks) {
    struct Case {
        bool wide;
        u32 image;
        u32 flags_before;
        u32 flags_after;
    };
    // The word form replaces only the low half: 0xF0D7 & 0x0FD7 is 0x00D7, under the old 0xABCD.
    // The dword form replaces the upper half too and keeps bits 3, 5 and 12-15, which the word
    // form drops.
    const Case cases[] = {
        {false, 0xF0D7, 0xABCD0202, 0xABCD00D7},  // bits 12-15 dropped, upper half kept
        {false, 0xFFFF, 0x00000202, 0x00000FD7},  // bits 3 and 5 dropped, bit 1 set
        {false, 0x0000, 0x00000202, 0x00000002},
        {true, 0xFFFFFFFF, 0x00000202, 0x00FCFFFF},  // drops bits 1, 16, 17, 24-31, then sets bit 1
        {true, 0x00030000, 0x00000202, 0x00000002},
    };
    for (const Case& c : cases) {
        cpu.ip = 0;
        cpu.set_r16(Cpu386::ESP, 0x0100);
        cpu.flags = c.flags_before;
        if (c.wide) {
            // Pushed in the reverse of the order IRET pops: flags, CS, IP. The 0xFFFF upper halves
            // of the CS and IP dwords must be ignored, giving 7000:0010.
            cpu.push32(c.image);
            cpu.push32(0xFFFF7000);
            cpu.push32(0xFFFF0010);
            load_code({0x66, 0xCF});
        } else {
            cpu.push16(static_cast<u16>(c.image));
            cpu.push16(0x7000);
            cpu.push16(0x0010);
            load_code({0xCF});
        }
        ASSERT_TRUE(cpu.step());
        EXPECT_EQ(cpu.flags, c.flags_after) << std::hex << c.image;
        EXPECT_EQ(cpu.sreg[Cpu386::CS], 0x7000);
        EXPECT_EQ(cpu.ip, 0x0010);
        EXPECT_EQ(cpu.r16(Cpu386::ESP), 0x0100);
        // The IRET left CS at 0x7000, and the next case has to run from code_segment again.
        cpu.sreg[Cpu386::CS] = code_segment;
    }
}

TEST_F(InterruptTest, UnimplementedOpcodesAreReportedAndStopTheProcessor) {
    struct Case {
        std::vector<u8> code;
        const char* report;
        u16 ip_after;
    };
    // The report gives the address of the first byte, prefix included, and always four bytes,
    // while ip_after counts only those consumed. FE 16 has a ModRM byte that calls for a 16-bit
    // displacement, so all four are used and IP ends at 0x14; D9 stops after one.
    const Case cases[] = {
        {{0xD9, 0xC0, 0x11, 0x22}, "[CPU386] Unimplemented primary opcode at CS:IP=1000:0010 (phys 10010), bytes: D9 C0 11 22\n", 0x11},
        {{0x26, 0x63, 0x00, 0x00}, "[CPU386] Unimplemented primary opcode at CS:IP=1000:0010 (phys 10010), bytes: 26 63 00 00\n", 0x12},
        {{0xF1, 0x00, 0x00, 0x00}, "[CPU386] Unimplemented primary opcode at CS:IP=1000:0010 (phys 10010), bytes: F1 00 00 00\n", 0x11},
        {{0x0F, 0xA2, 0x00, 0x00}, "[CPU386] Unimplemented 0F opcode at CS:IP=1000:0010 (phys 10010), bytes: 0F A2 00 00\n", 0x12},
        {{0xFE, 0x16, 0x34, 0x12}, "[CPU386] Unimplemented 0xFE sub-opcode at CS:IP=1000:0010 (phys 10010), bytes: FE 16 34 12\n", 0x14},
        {{0xFF, 0xF8, 0x00, 0x00}, "[CPU386] Unimplemented 0xFF sub-opcode at CS:IP=1000:0010 (phys 10010), bytes: FF F8 00 00\n", 0x12},
    };
    for (const Case& c : cases) {
        cpu.reset();
        cpu.sreg[Cpu386::CS] = code_segment;
        cpu.ip = 0x0010;
        for (size_t i = 0; i < c.code.size(); ++i)
            cpu.memory[lin(code_segment, static_cast<u16>(0x10 + i))] = c.code[i];
        testing::internal::CaptureStderr();
        EXPECT_FALSE(cpu.step());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
        EXPECT_TRUE(cpu.halted);
        EXPECT_TRUE(cpu.faulted);
        EXPECT_EQ(cpu.ip, c.ip_after) << c.report;
        // A further step must execute nothing, so the count stays at 1.
        EXPECT_FALSE(cpu.step());
        EXPECT_EQ(cpu.insn_count, 1u);
    }
    // An interrupt clears halted but not faulted; only reset clears faulted.
    cpu.flags |= Cpu386::IF;
    // The last case left the cpu halted and faulted. A hook that serves the request is enough to
    // clear halted, without a handler in memory.
    cpu.on_interrupt = [](u8) { return true; };
    EXPECT_TRUE(cpu.interrupt(8));
    EXPECT_FALSE(cpu.halted);
    EXPECT_TRUE(cpu.faulted);
    cpu.reset();
    EXPECT_FALSE(cpu.faulted);
}
