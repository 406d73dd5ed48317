// Prefixes, register views and every ModR/M and SIB addressing form.

#include <vector>

#include "cpu_fixture.h"

namespace {
// Checks operand decoding at two levels. The form tables write raw ModR/M bytes at CS:IP, call
// decode_modrm directly and compare the segment, the offset and how far IP moved, while other
// tests run whole instructions so that prefixes reach the decoder through step. Registers are
// loaded before the bytes are decoded, because the expected offsets are sums of their values. The
// last test bypasses decoding and exercises the register accessors.
struct FormCase {
    std::vector<u8> bytes;  // ModR/M, SIB and displacement as fetched
    // An index into sreg, not a segment value; check_forms looks the value up when it compares.
    int segment;            // expected segment register
    u16 offset;
};

// Unlike load_code, appends no HLT, so it suits bytes that are decoded but not run.
void load_bytes(Cpu386& cpu, const std::vector<u8>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        cpu.memory[(u32{cpu.sreg[Cpu386::CS]} * 16 + cpu.ip + i) & 0xFFFFF] = bytes[i];
}
}  // namespace

class DecodeTest : public CpuTest {
protected:
    void check_forms(const std::vector<FormCase>& cases, bool address32) {
        for (const FormCase& c : cases) {
            cpu.ip = 0x0100;
            load_bytes(cpu, c.bytes);
            // No step runs here to collect prefixes, so their state is set by hand; -1 means no
            // override.
            cpu.addrsize32 = address32;
            cpu.seg_override = -1;
            const ModRm m = cpu.decode_modrm();
            const std::string what = ::testing::PrintToString(c.bytes);
            EXPECT_TRUE(m.is_memory) << what;
            // The decoder returns the register's contents. DS and SS hold 3000h and 2000h in the
            // fixture, so a wrong default segment shows up.
            EXPECT_EQ(m.segment, cpu.sreg[c.segment]) << what;
            EXPECT_EQ(m.offset, c.offset) << what;
            // IP must end just past the displacement, or the next fetch would start inside this
            // operand.
            EXPECT_EQ(cpu.ip, 0x0100 + c.bytes.size()) << what;
        }
    }
};

// The register values make the sums easy to trace: BX+DI-80h is 1000h+0030h-80h = 0FB0h, and
// BP+SI+1234h is 10434h, which wraps to 0434h. Forms based on BP default to SS, except mod 0 with
// rm 6, which is a bare disp16 in DS.
TEST_F(DecodeTest, SixteenBitForms) {
    cpu.set_r16(Cpu386::EBX, 0x1000);
    cpu.set_r16(Cpu386::ESI, 0x0200);
    cpu.set_r16(Cpu386::EDI, 0x0030);
    cpu.set_r16(Cpu386::EBP, 0xF000);
    cpu.gpr[Cpu386::EBX] |= 0x00010000;  // upper halves take no part
    const int DS = Cpu386::DS, SS = Cpu386::SS;
    check_forms(
        {
            {{0x00}, DS, 0x1200}, {{0x01}, DS, 0x1030}, {{0x02}, SS, 0xF200}, {{0x03}, SS, 0xF030},
            {{0x04}, DS, 0x0200}, {{0x05}, DS, 0x0030}, {{0x06, 0x34, 0x12}, DS, 0x1234}, {{0x07}, DS, 0x1000},
            // disp8 is sign-extended: -80h
            {{0x40, 0x80}, DS, 0x1180}, {{0x41, 0x80}, DS, 0x0FB0}, {{0x42, 0x80}, SS, 0xF180},
            {{0x43, 0x80}, SS, 0xEFB0}, {{0x44, 0x80}, DS, 0x0180}, {{0x45, 0x80}, DS, 0xFFB0},
            {{0x46, 0x80}, SS, 0xEF80}, {{0x47, 0x80}, DS, 0x0F80},
            // disp16; sums wrap at 10000h
            {{0x80, 0x34, 0x12}, DS, 0x2434}, {{0x81, 0x34, 0x12}, DS, 0x2264}, {{0x82, 0x34, 0x12}, SS, 0x0434},
            {{0x83, 0x34, 0x12}, SS, 0x0264}, {{0x84, 0x34, 0x12}, DS, 0x1434}, {{0x85, 0x34, 0x12}, DS, 0x1264},
            {{0x86, 0x34, 0x12}, SS, 0x0234}, {{0x87, 0x34, 0x12}, DS, 0x2234},
        },
        false);
}

// EDI*8 is 400000020h, cut to 20h; adding EAX and 1 gives 10031h, of which the offset keeps 0031h.
// An ESP or EBP base selects SS.
TEST_F(DecodeTest, ThirtyTwoBitFormsAndSib) {
    cpu.gpr[Cpu386::EAX] = 0x00010010;
    cpu.gpr[Cpu386::EBX] = 0x0000F000;
    cpu.gpr[Cpu386::ESP] = 0x00000100;
    cpu.gpr[Cpu386::EBP] = 0x00002000;
    cpu.gpr[Cpu386::ESI] = 0x00000300;
    cpu.gpr[Cpu386::EDI] = 0x80000004;
    const int DS = Cpu386::DS, SS = Cpu386::SS;
    check_forms(
        {
            {{0x00}, DS, 0x0010},                                   // [EAX], low 16 bits of the sum
            {{0x05, 0x78, 0x56, 0x34, 0x12}, DS, 0x5678},           // [disp32]
            {{0x45, 0x10}, SS, 0x2010},                             // [EBP+disp8]
            {{0x83, 0x00, 0x10, 0x00, 0x00}, DS, 0x0000},           // [EBX+disp32] = 10000h
            {{0x04, 0x24}, SS, 0x0100},                             // [ESP], no index
            {{0x04, 0x25, 0x78, 0x56, 0x34, 0x12}, DS, 0x5678},     // SIB base 5, mod 0: disp32 only
            {{0x04, 0xB5, 0x10, 0x00, 0x00, 0x00}, DS, 0x0C10},     // [ESI*4+disp32]
            {{0x44, 0xB5, 0x10}, SS, 0x2C10},                       // [EBP+ESI*4+10h]
            {{0x84, 0xF8, 0x01, 0x00, 0x00, 0x00}, DS, 0x0031},     // [EAX+EDI*8+1], index wraps at 2^32
            {{0x44, 0x1C, 0xFF}, SS, 0xF0FF},                       // [ESP+EBX*1-1]
            {{0x44, 0x65, 0x00}, SS, 0x2000},                       // [EBP+disp8], index 4 = none
        },
        true);
}

TEST_F(DecodeTest, RegisterOperandAndOverride) {
    cpu.ip = 0x0100;
    // C3h splits into mod 3, reg 0, rm 3; a register operand leaves segment and offset at zero.
    load_bytes(cpu, {0xC3});
    ModRm m = cpu.decode_modrm();
    EXPECT_FALSE(m.is_memory);
    EXPECT_EQ(m.mod, 3);
    EXPECT_EQ(m.reg, 0);
    EXPECT_EQ(m.rm, 3);
    EXPECT_EQ(m.segment, 0);
    EXPECT_EQ(m.offset, 0);

    // The first decode advanced IP, so it is set back before new bytes are placed.
    cpu.ip = 0x0100;
    load_bytes(cpu, {0x46, 0x00});  // [BP+0] defaults to SS; FS overrides it
    cpu.seg_override = Cpu386::FS;
    cpu.sreg[Cpu386::FS] = 0x7777;
    m = cpu.decode_modrm();
    EXPECT_EQ(m.segment, 0x7777);
}

// A repeated 66h keeps the operand size at 32 bits rather than toggling it back.
TEST_F(DecodeTest, PrefixesAccumulateAndTheLastSegmentAndRepeatWin) {
    load_code({0x66, 0x66, 0x26, 0x2E, 0x90});
    ASSERT_TRUE(cpu.step());
    EXPECT_EQ(cpu.seg_override, Cpu386::CS);
    EXPECT_TRUE(cpu.opsize32);
    EXPECT_FALSE(cpu.addrsize32);
    EXPECT_EQ(cpu.insn_count, 1u);
    EXPECT_EQ(cpu.ip, 5);
    // insn_ip marks the first prefix, not the opcode at offset 4.
    EXPECT_EQ(cpu.insn_ip, 0);
    EXPECT_EQ(cpu.insn_cs, code_segment);

    // The next step starts clean: F0 (LOCK) is ignored, F3 then F2 leaves REPNE.
    cpu.ip = 0;
    // load_code writes at the current IP, so IP is rewound first.
    load_code({0x67, 0xF0, 0xF3, 0xF2, 0x90});
    ASSERT_TRUE(cpu.step());
    EXPECT_EQ(cpu.seg_override, -1);
    EXPECT_FALSE(cpu.opsize32);
    EXPECT_TRUE(cpu.addrsize32);
    EXPECT_EQ(cpu.rep_mode, 1);
    EXPECT_EQ(cpu.insn_count, 2u);
}

// BP would default to SS and SI to DS, so each load finds its value only through its own override.
TEST_F(DecodeTest, SegmentOverrideReachesTheOperand) {
    // MOV AX,[ES:BP+2] and MOV EBX,[GS:SI]
    cpu.set_r16(Cpu386::EBP, 0x0010);
    cpu.set_r16(Cpu386::ESI, 0x0020);
    cpu.sreg[Cpu386::GS] = 0x5000;
    cpu.write16(lin(0x4000, 0x0012), 0xBEEF);
    cpu.write32(lin(0x5000, 0x0020), 0xCAFEF00D);
    load_code({0x26, 0x8B, 0x46, 0x02, 0x65, 0x66, 0x8B, 0x1C});
    run();
    EXPECT_EQ(cpu.r16(Cpu386::EAX), 0xBEEF);
    EXPECT_EQ(cpu.gpr[Cpu386::EBX], 0xCAFEF00Du);
}

// The size argument counts bytes. At size 1, indexes 4 to 7 name the high bytes, so 6 is DH. The
// writes build on one another, and only the 4-byte one replaces the upper half.
TEST_F(DecodeTest, RegisterViewsKeepTheOtherBits) {
    cpu.gpr[Cpu386::EDX] = 0x11223344;
    EXPECT_EQ(cpu.read_reg(2, 1), 0x44u);       // DL
    EXPECT_EQ(cpu.read_reg(6, 1), 0x33u);       // DH
    EXPECT_EQ(cpu.read_reg(10, 2), 0x3344u);    // index taken modulo 8
    cpu.write_reg(6, 1, 0xAA);
    EXPECT_EQ(cpu.gpr[Cpu386::EDX], 0x1122AA44u);
    cpu.write_reg(2, 2, 0xBBCC);
    EXPECT_EQ(cpu.gpr[Cpu386::EDX], 0x1122BBCCu);
    cpu.write_reg(2, 4, 0xDEADBEEF);
    EXPECT_EQ(cpu.gpr[Cpu386::EDX], 0xDEADBEEFu);
}
