// The interpreter's shortcuts must be invisible: code fetched straight from RAM, the per-page
// routing of the bus and the pending arithmetic flags give what the exact paths give, wherever
// code and data meet the video window, the watch range, a segment end or the machine's hooks.

#include <string>
#include <vector>

#include "cpu_fixture.h"

using Access = RecordingWindow::Access;

class CpuShortcutsTest : public CpuTest {
protected:
    void place(u16 segment, u16 offset, std::initializer_list<u8> bytes) {
        for (u8 b : bytes)
            cpu.memory[lin(segment, offset++)] = b;
    }
};

// MOV AX,imm16 whose last byte lies in the video window: that byte comes from the adapter.
TEST_F(CpuShortcutsTest, CodeRunningIntoTheVideoWindowIsFetchedFromTheAdapter) {
    cpu.sreg[Cpu386::CS] = 0x9FF0;
    cpu.ip = 0x00FD;
    place(0x9FF0, 0x00FD, {0x90, 0xB8, 0x34});
    window.plane[0] = 0x12;
    EXPECT_EQ(cpu.run(2), 2u);
    EXPECT_EQ(cpu.r16(Cpu386::EAX), 0x1234);
    EXPECT_EQ(window.accesses, (std::vector<Access>{{false, 0x0000, 0x12}}));
}

// The same immediate at the end of a segment continues at offset 0 of CS.
TEST_F(CpuShortcutsTest, AnInstructionCrossingOffsetFFFFWrapsInsideCs) {
    cpu.ip = 0xFFFE;
    place(code_segment, 0xFFFE, {0xB8, 0x34});
    place(code_segment, 0x0000, {0x12, 0xF4});
    EXPECT_EQ(cpu.run(5), 1u);
    EXPECT_EQ(cpu.r16(Cpu386::EAX), 0x1234);
    EXPECT_TRUE(cpu.halted);
    EXPECT_EQ(cpu.ip, 2);
}

// MOV [BX],AL rewrites the next instruction, which runs as written.
TEST_F(CpuShortcutsTest, CodeTheProgramWritesRunsAsWritten) {
    cpu.sreg[Cpu386::DS] = code_segment;
    cpu.set_r16(Cpu386::EBX, 0x0004);
    cpu.gpr[Cpu386::EAX] = 0x40;  // INC AX
    load_code({0x88, 0x07, 0x90, 0x90, 0x90});
    EXPECT_EQ(cpu.run(10), 4u);
    EXPECT_EQ(cpu.r16(Cpu386::EAX), 0x41);
}

// After a far jump the next instruction comes from the new CS, also when both segments map
// their code to the same offsets.
TEST_F(CpuShortcutsTest, AFarJumpFetchesFromTheNewSegment) {
    load_code({0xEA, 0x05, 0x00, 0x00, 0x20});  // JMP 2000:0005
    place(0x2000, 0x0005, {0x40, 0xF4});       // INC AX; HLT
    place(code_segment, 0x0005, {0x48, 0xF4});  // DEC AX; HLT, never reached
    EXPECT_EQ(cpu.run(10), 2u);
    EXPECT_EQ(cpu.r16(Cpu386::EAX), 1);
    EXPECT_EQ(cpu.insn_cs, 0x2000);
    EXPECT_EQ(cpu.insn_ip, 0x0006);
}

// Dwords whose second word starts on another page are routed word by word.
TEST_F(CpuShortcutsTest, ADwordAcrossThePageIntoTheWindowIsSplit) {
    cpu.sreg[Cpu386::DS] = 0x9000;
    place(0x9000, 0xFFFE, {0x78, 0x56});
    window.plane[0] = 0x34;
    window.plane[1] = 0x12;
    load_code({0x66, 0xA1, 0xFE, 0xFF,                    // MOV EAX,[FFFEh]
               0x66, 0xBB, 0xDD, 0xCC, 0xBB, 0xAA,        // MOV EBX,AABBCCDDh
               0x66, 0x89, 0x1E, 0xFE, 0xFF});            // MOV [FFFEh],EBX
    EXPECT_EQ(cpu.run(3), 3u);
    EXPECT_EQ(cpu.gpr[Cpu386::EAX], 0x12345678u);
    EXPECT_EQ(cpu.memory[0x9FFFE], 0xDD);
    EXPECT_EQ(cpu.memory[0x9FFFF], 0xCC);
    EXPECT_EQ(window.plane[0], 0xBB);
    EXPECT_EQ(window.plane[1], 0xAA);
}

// A hook that sets the watch range is obeyed from the next access on, in the same batch.
TEST_F(CpuShortcutsTest, AWatchSetByAHookTakesEffectAtOnce) {
    cpu.on_interrupt = [this](u8) {
        cpu.watch_lo = lin(0x3000, 0x0010);
        cpu.watch_hi = cpu.watch_lo + 2;
        return true;
    };
    load_code({0xA1, 0x10, 0x00,   // MOV AX,[0010h]
               0xCD, 0x21,         // INT 21h
               0xA1, 0x10, 0x00}); // MOV AX,[0010h]
    testing::internal::CaptureStderr();
    EXPECT_EQ(cpu.run(10), 3u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[WATCH] R 30010 at 1000:0008\n");
    EXPECT_EQ(cpu.watch_count, 1u);
}

// Code inside the watch range is fetched through the bus, so every fetched byte is logged.
TEST_F(CpuShortcutsTest, WatchedCodeIsFetchedThroughTheBus) {
    load_code({0x90, 0x90, 0x40});
    cpu.watch_lo = lin(code_segment, 1);
    cpu.watch_hi = lin(code_segment, 3);
    testing::internal::CaptureStderr();
    EXPECT_EQ(cpu.run(3), 3u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[WATCH] R 10001 at 1000:0001\n[WATCH] R 10002 at 1000:0002\n");
    EXPECT_EQ(cpu.r16(Cpu386::EAX), 1);
}

// The flags an instruction leaves are in FLAGS when a hook looks, and a hook's change to FLAGS
// is what the next instruction sees.
TEST_F(CpuShortcutsTest, HooksSeeAndSetTheFlags) {
    u32 seen = 0;
    cpu.on_interrupt = [&](u8) {
        seen = cpu.flags;
        cpu.set_flag(Cpu386::CF, true);
        return true;
    };
    cpu.set_r16(Cpu386::EAX, 0x0001);
    load_code({0x3D, 0x01, 0x00,   // CMP AX,1
               0xCD, 0x21,         // INT 21h
               0x72, 0x01,         // JC +1
               0x40,               // INC AX (skipped)
               0x9C});             // PUSHF
    EXPECT_EQ(cpu.run(10), 4u);
    EXPECT_EQ(seen & (Cpu386::ZF | Cpu386::CF | Cpu386::PF | Cpu386::SF), Cpu386::ZF | Cpu386::PF);
    EXPECT_EQ(cpu.r16(Cpu386::EAX), 1);
    EXPECT_EQ(word_at(lin(stack_segment, 0x00FE)) & 0x08D5, Cpu386::ZF | Cpu386::PF | Cpu386::CF);
}

// FLAGS is complete whenever run returns, and what the machine writes there counts.
TEST_F(CpuShortcutsTest, FlagsAreCompleteBetweenBatches) {
    load_code({0x04, 0xFF,   // ADD AL,FFh
               0x14, 0x00}); // ADC AL,0
    cpu.set_r8(0, 0x01);
    EXPECT_EQ(cpu.run(1), 1u);
    EXPECT_EQ(cpu.flags & 0x08D5, Cpu386::ZF | Cpu386::PF | Cpu386::CF | Cpu386::AF);
    cpu.flags &= ~Cpu386::CF;
    EXPECT_EQ(cpu.run(1), 1u);
    EXPECT_EQ(cpu.r8(0), 0x00);
}
