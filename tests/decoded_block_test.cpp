// Decoded blocks must be invisible: code changed between runs, or by the running block itself,
// runs as written, moving the watch range still sees every fetch it covers, a batch ends at its
// budget inside a block that runs itself again, and every register form runs as a single step
// runs it.

#include <algorithm>
#include <random>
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

// Each register form of words and dwords on every register, or pair of registers, from random
// registers and flags: run in a block, where it runs with its register numbers fixed, and by
// single steps, which run its general form. Alone, its flags are read after the block; before
// ADD SP,0 no one reads them.
TEST_F(DecodedBlockTest, EveryRegisterFormRunsInABlockAsInSingleSteps) {
    struct Form {
        std::vector<u8> opcode;  // the bytes before the ModR/M byte, or with the register in the last
        int immediate;           // 0, 1 for a byte, or 2 for one of the operand size
        bool modrm;              // the ModR/M byte follows, a register form of every reg and rm
        int group = -1;          // or only this reg field
    };
    std::vector<Form> forms;
    for (const u8 op : {0x01, 0x03, 0x09, 0x0B, 0x11, 0x13, 0x19, 0x1B, 0x21, 0x23, 0x29, 0x2B, 0x31, 0x33, 0x39,
                        0x3B, 0x85, 0x89, 0x8B})
        forms.push_back({{op}, 0, true});
    forms.push_back({{0x0F, 0xAF}, 0, true});
    forms.push_back({{0x69}, 2, true});
    forms.push_back({{0x6B}, 1, true});
    for (int alu = 0; alu < 8; ++alu) {
        forms.push_back({{static_cast<u8>(alu * 8 + 5)}, 2, false});
        forms.push_back({{0x81}, 2, true, alu});
        forms.push_back({{0x83}, 1, true, alu});
    }
    for (int shift = 0; shift < 8; ++shift)
        for (const u8 op : {0xC1, 0xD1, 0xD3})
            forms.push_back({{op}, op == 0xC1 ? 1 : 0, true, shift});
    for (int unary = 2; unary < 6; ++unary)  // NOT, NEG, MUL, IMUL
        forms.push_back({{0xF7}, 0, true, unary});
    for (int r = 0; r < 8; ++r)
        for (const int op : {0x40, 0x48, 0x50, 0x58, 0xB8})
            forms.push_back({{static_cast<u8>(op + r)}, op == 0xB8 ? 2 : 0, false});

    RecordingWindow stepped_window;
    auto stepped = std::make_unique<Cpu386>(stepped_window);
    std::mt19937 random(31);
    int cases = 0;
    for (const Form& form : forms) {
        for (const bool dword : {false, true}) {
            for (int regs = 0; regs < (form.modrm ? 64 : 1); ++regs) {
                if (form.group >= 0 && regs >> 3 != form.group)
                    continue;
                for (const bool flags_unread : {false, true}) {
                    std::vector<u8> code;
                    if (dword)
                        code.push_back(0x66);
                    code.insert(code.end(), form.opcode.begin(), form.opcode.end());
                    if (form.modrm)
                        code.push_back(static_cast<u8>(0xC0 | regs));
                    const int immediate_bytes = form.immediate == 2 ? (dword ? 4 : 2) : form.immediate;
                    for (int i = 0; i < immediate_bytes; ++i)
                        code.push_back(static_cast<u8>(random()));
                    if (flags_unread)
                        code.insert(code.end(), {0x83, 0xC4, 0x00});
                    code.push_back(0xF4);
                    for (Cpu386* c : {&cpu, stepped.get()}) {
                        c->sreg[Cpu386::CS] = code_segment;
                        c->sreg[Cpu386::SS] = stack_segment;
                        c->ip = 0;
                        c->halted = false;
                        std::copy(code.begin(), code.end(), &c->memory[lin(code_segment, 0)]);
                    }
                    for (int i = 0; i < 8; ++i)
                        cpu.gpr[i] = stepped->gpr[i] = static_cast<u32>(random());
                    cpu.flags = stepped->flags = (random() & 0x08D5u) | 0x0002u;
                    const u16 sp = cpu.r16(Cpu386::ESP);

                    cpu.run(100);
                    while (stepped->step()) {
                    }
                    const std::string what = "case " + std::to_string(cases) + ", opcode " +
                                             std::to_string(code[dword]) + ", ModR/M fields " + std::to_string(regs) +
                                             (dword ? ", dword" : "") + (flags_unread ? ", flags unread" : "");
                    for (int i = 0; i < 8; ++i)
                        ASSERT_EQ(cpu.gpr[i], stepped->gpr[i]) << what << ", register " << i;
                    ASSERT_EQ(cpu.flags, stepped->flags) << what;
                    ASSERT_EQ(cpu.ip, stepped->ip) << what;
                    for (int offset = -8; offset < 8; ++offset) {
                        const u32 at = lin(stack_segment, static_cast<u16>(sp + offset));
                        ASSERT_EQ(cpu.memory[at], stepped->memory[at]) << what << ", stack byte " << offset;
                    }
                    ++cases;
                }
            }
        }
    }
    EXPECT_GT(cases, 4000);
}
