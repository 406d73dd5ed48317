// Decoded blocks must be invisible: code changed between runs, or by the running block itself,
// runs as written, moving the watch range still sees every fetch it covers, and a batch ends at
// its budget inside a block that runs itself again.

#include <algorithm>
#include <string>
#include <vector>

#include "cpu_fixture.h"

class DecodedBlockTest : public CpuTest {
protected:
    void place(u16 offset, const std::vector<u8>& bytes) {
        for (u8 b : bytes)
            cpu.memory[lin(code_segment, offset++)] = b;
    }
};

// A run of INC AX, run once, then one of its bytes turned into DEC AX: blocks of one, five,
// twelve and twenty bytes, changed at either end, cover each way a block compares its bytes.
TEST_F(DecodedBlockTest, CodeChangedBetweenRunsRunsAsChanged) {
    struct Case {
        u16 length;
        u16 changed;
    };
    const Case cases[] = {{1, 0}, {5, 0}, {5, 4}, {12, 0}, {12, 7}, {12, 11}, {20, 0}, {20, 15}, {20, 19}};
    for (const Case& c : cases) {
        std::vector<u8> code(c.length, 0x40);
        code.push_back(0xF4);
        place(0, code);
        for (int pass = 0; pass < 2; ++pass) {
            cpu.ip = 0;
            cpu.halted = false;
            cpu.gpr[Cpu386::EAX] = 0;
            EXPECT_EQ(cpu.run(100), c.length);
            const auto expected = static_cast<u16>(pass == 0 ? c.length : c.length - 2);
            EXPECT_EQ(cpu.r16(Cpu386::EAX), expected) << c.length << " bytes, changed at " << c.changed;
            cpu.memory[lin(code_segment, c.changed)] = 0x48;
        }
    }
}

// PUSH EAX with SP just past the block's start writes below the block and over the instruction
// after the push, which then runs as written.
TEST_F(DecodedBlockTest, AStoreFromBelowTheBlockOverTheNextInstructionIsSeen) {
    cpu.sreg[Cpu386::SS] = code_segment;
    cpu.ip = 0x10;
    cpu.set_r16(Cpu386::ESP, 0x13);
    cpu.gpr[Cpu386::EAX] = 0x40000000;  // its top byte is INC AX
    load_code({0x66, 0x50, 0x90});      // PUSH EAX; NOP
    EXPECT_EQ(cpu.run(10), 2u);
    EXPECT_EQ(cpu.r16(Cpu386::EAX), 1);
}

// MOV [BX],EAX across a page end, which the bus splits into two words, over the instructions that
// follow it.
TEST_F(DecodedBlockTest, ASplitStoreOverTheNextInstructionsIsSeen) {
    cpu.sreg[Cpu386::DS] = code_segment;
    cpu.ip = 0x0FFA;
    cpu.set_r16(Cpu386::EBX, 0x0FFE);
    cpu.gpr[Cpu386::EAX] = 0x40409090;  // NOP, NOP, INC AX, INC AX
    load_code({0x66, 0x89, 0x07, 0x90, 0x90, 0x90, 0x90, 0x90});
    EXPECT_EQ(cpu.run(10), 6u);
    EXPECT_EQ(cpu.r16(Cpu386::EAX), 0x9092);
}

// A block that crosses into the next page, run before that page is watched: once it is, the
// bytes fetched from it are logged.
TEST_F(DecodedBlockTest, AWatchSetAfterTheCodeRanSeesItsFetches) {
    cpu.ip = 0x0FFC;
    load_code({0x90, 0x90, 0x90, 0x90, 0x40, 0x40});  // the INCs at 11000h and 11001h
    EXPECT_EQ(cpu.run(10), 6u);
    cpu.watch_lo = 0x11000;
    cpu.watch_hi = 0x11001;
    cpu.ip = 0x0FFC;
    cpu.halted = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(cpu.run(10), 6u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[WATCH] R 11000 at 1000:1000\n");
    EXPECT_EQ(cpu.r16(Cpu386::EAX), 4);
}

// A loop whose MOV AX,imm16 has its immediate rewritten on every pass, after the block holding it
// was decoded: by the machine inside an INT 21h hook, or by REP MOVSB. BX sums the values read.
TEST_F(DecodedBlockTest, CodeRewrittenAroundTheBusWhileItsBlockIsCachedRunsAsWritten) {
    struct Case {
        const char* what;
        std::vector<u8> code;
    };
    const Case cases[] = {
        {"an interrupt hook",
         {0xB8, 0x11, 0x11,   // L: MOV AX,1111h
          0xCD, 0x21,         //    INT 21h, which writes the immediate's low byte
          0x01, 0xC3,         //    ADD BX,AX
          0x49,               //    DEC CX
          0x75, 0xF6,         //    JNZ L
          0xF4}},
        {"REP MOVSB",
         {0xB8, 0x11, 0x11,   // L: MOV AX,1111h
          0xBF, 0x01, 0x00,   //    MOV DI,1
          0x51,               //    PUSH CX
          0xB9, 0x01, 0x00,   //    MOV CX,1
          0xF3, 0xA4,         //    REP MOVSB from the table at 20h
          0x59,               //    POP CX
          0x01, 0xC3,         //    ADD BX,AX
          0x49,               //    DEC CX
          0x75, 0xEE,         //    JNZ L
          0xF4}},
    };
    u8 written = 0;
    cpu.on_interrupt = [&](u8) {
        cpu.memory[lin(code_segment, 1)] = ++written;
        return true;
    };
    for (const Case& c : cases) {
        written = 0;
        cpu.sreg[Cpu386::DS] = cpu.sreg[Cpu386::ES] = code_segment;
        cpu.ip = 0;
        cpu.halted = false;
        cpu.set_r16(Cpu386::EBX, 0);
        cpu.set_r16(Cpu386::ECX, 3);
        cpu.set_r16(Cpu386::ESI, 0x20);
        place(0, c.code);
        place(0x20, {0x01, 0x02, 0x03});
        cpu.run(1000);
        EXPECT_TRUE(cpu.halted) << c.what;
        EXPECT_EQ(cpu.r16(Cpu386::EBX), 0x1111 + 0x1101 + 0x1102) << c.what;
    }
}

// A loop that is one block, run again from its own end: each batch stops exactly at its budget,
// in the middle of a pass or not, and batches of any size add up to the whole loop.
TEST_F(DecodedBlockTest, ABlockThatLoopsBackRunsAgainOnlyWhileTheBatchHasRoom) {
    place(0, {0x40,         // L: INC AX
              0x43,         //    INC BX
              0xE2, 0xFC,   //    LOOP L, ten passes
              0xF4});
    const auto start = [&] {
        cpu.ip = 0;
        cpu.halted = false;
        cpu.gpr[Cpu386::EAX] = cpu.gpr[Cpu386::EBX] = 0;
        cpu.gpr[Cpu386::ECX] = 10;
    };
    for (const u32 budget : {1u, 2u, 3u, 4u, 5u, 7u, 29u, 30u, 31u, 100u}) {
        start();
        const u32 done = std::min(budget, 30u);
        EXPECT_EQ(cpu.run(budget), done) << budget;
        EXPECT_EQ(cpu.r16(Cpu386::EAX), (done + 2) / 3) << budget;
        EXPECT_EQ(cpu.r16(Cpu386::EBX), (done + 1) / 3) << budget;
        EXPECT_EQ(cpu.r16(Cpu386::ECX), 10 - done / 3) << budget;
        const u32 ip = budget > 30 ? 5 : done == 30 ? 4 : done % 3;  // past the HLT, at it, or in the loop
        EXPECT_EQ(cpu.ip, ip) << budget;
    }
    for (const u32 budget : {1u, 2u, 4u, 7u}) {
        start();
        u32 total = 0;
        while (!cpu.halted)
            total += cpu.run(budget);
        EXPECT_EQ(total, 30u) << budget;
        EXPECT_EQ(cpu.r16(Cpu386::EAX), 10) << budget;
        EXPECT_EQ(cpu.r16(Cpu386::EBX), 10) << budget;
    }
}
