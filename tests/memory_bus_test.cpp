// The guest memory bus: 1 MiB wrap, the video window, the watch range and the tick-word probe.

#include <string>

#include "cpu_fixture.h"

using Access = RecordingWindow::Access;

// The tests compare two views of the same bytes: direct use of cpu.memory, which bypasses routing
// and watching, and the read and write methods, which go through the bus.
class MemoryBusTest : public CpuTest {};

TEST_F(MemoryBusTest, AddressesWrapAtOneMebibyte) {
    // Addresses are reduced to 20 bits, so 100005h lands on 00005h.
    cpu.write8(0x100005, 0xAB);
    EXPECT_EQ(cpu.memory[0x00005], 0xAB);

    cpu.memory[0xFFFFF] = 0x34;
    cpu.memory[0x00000] = 0x12;
    EXPECT_EQ(cpu.read16(0xFFFFF), 0x1234);

    // The wrap applies inside an access too: the low two bytes fill FFFFEh and FFFFFh, the high
    // two continue at 00000h.
    cpu.write32(0xFFFFE, 0xDDCCBBAA);
    EXPECT_EQ(cpu.memory[0xFFFFE], 0xAA);
    EXPECT_EQ(cpu.memory[0xFFFFF], 0xBB);
    EXPECT_EQ(cpu.memory[0x00000], 0xCC);
    EXPECT_EQ(cpu.memory[0x00001], 0xDD);
    EXPECT_EQ(cpu.read32(0xFFFFE), 0xDDCCBBAAu);
}

TEST_F(MemoryBusTest, WordIsRoutedByItsFirstByte) {
    // 9FFFFh is RAM, so the whole word goes to RAM, even the byte at A0000h that a separate byte
    // access would send to the adapter.
    cpu.write16(0x9FFFF, 0x1234);
    EXPECT_EQ(cpu.memory[0x9FFFF], 0x34);
    EXPECT_EQ(cpu.memory[0xA0000], 0x12);
    EXPECT_TRUE(window.accesses.empty());

    // The reverse case: the word starts in the window, so both bytes go to the adapter, and the
    // second one's offset wraps from FFFFh to 0 instead of reaching B0000h.
    cpu.write16(0xAFFFF, 0x1234);
    const std::vector<Access> expected = {{true, 0xFFFF, 0x34}, {true, 0x0000, 0x12}};
    EXPECT_EQ(window.accesses, expected);
    EXPECT_EQ(cpu.memory[0xAFFFF], 0x00);
    EXPECT_EQ(cpu.memory[0xB0000], 0x00);

    window.accesses.clear();
    EXPECT_EQ(cpu.read16(0xAFFFF), 0x1234);
    const std::vector<Access> reads = {{false, 0xFFFF, 0x34}, {false, 0x0000, 0x12}};
    EXPECT_EQ(window.accesses, reads);
}

TEST_F(MemoryBusTest, ByteAccessesInsideTheWindowGoToTheAdapter) {
    cpu.write8(0xA1234, 0x5A);
    EXPECT_EQ(cpu.memory[0xA1234], 0);
    EXPECT_EQ(cpu.read8(0xA1234), 0x5A);
    // A dword straddling the window's end: the first word to the adapter, the second to RAM.
    cpu.write32(0xAFFFE, 0x44332211);
    EXPECT_EQ(window.plane[0xFFFE], 0x11);
    EXPECT_EQ(window.plane[0xFFFF], 0x22);
    // A dword is routed as two words, and the second starts at B0000h, outside the window.
    EXPECT_EQ(cpu.memory[0xB0000], 0x33);
    EXPECT_EQ(cpu.memory[0xB0001], 0x44);
}

TEST_F(MemoryBusTest, TickWordProbe) {
    struct Case {
        const char* what;
        int size;
        bool write;
        u32 address;
        bool sets;
    };
    // The probe fires for a byte read at 450h or 451h and for a word read starting exactly at
    // 450h. A dword read at 44Eh counts because its second word starts there; words at 44Fh and
    // 451h overlap the tick word but do not count.
    const Case cases[] = {
        {"byte read 450", 1, false, 0x450, true},  {"byte read 451", 1, false, 0x451, true},
        {"word read 450", 2, false, 0x450, true},  {"word read 451", 2, false, 0x451, false},
        {"word read 44F", 2, false, 0x44F, false}, {"dword read 44E", 4, false, 0x44E, true},
        {"byte write 450", 1, true, 0x450, false}, {"word write 450", 2, true, 0x450, false},
        {"byte read 452", 1, false, 0x452, false}, {"wrapped byte read", 1, false, 0x100450, true},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that an earlier hit cannot carry over.
        cpu.word_read = false;
        // The write goes through a memory operand whose segment and offset rebuild the address:
        // 450h becomes 0045:0000.
        if (c.write)
            cpu.write_operand(ModRm{0, 0, 0, true, static_cast<u16>(c.address >> 4), static_cast<u16>(c.address & 0xF)},
                              c.size, 0);
        else if (c.size == 1)
            cpu.read8(c.address);
        else if (c.size == 2)
            cpu.read16(c.address);
        else
            cpu.read32(c.address);
        EXPECT_EQ(cpu.word_read, c.sets) << c.what;
    }
}

TEST_F(MemoryBusTest, WatchLogsTheFirstSixtyAccessesAndCountsAll) {
    cpu.watch_lo = 0x500;
    cpu.watch_hi = 0x600;
    // No instruction runs in this test, so each log line carries this fixed CS:IP.
    cpu.sreg[Cpu386::CS] = 0x1234;
    cpu.ip = 0x0042;
    testing::internal::CaptureStderr();
    cpu.read16(0x500);  // one line for a word
    cpu.read32(0x502);  // two lines for a dword
    cpu.read32(0x5FE);  // one line: its high word at 600h is outside the range
    cpu.write8(0x4FF, 1);
    // Four accesses are already logged, so 56 of these 70 reach the log before the limit of 60,
    // while the count goes on to 4 + 70 = 74.
    for (int i = 0; i < 70; ++i)
        cpu.write8(0x510, 2);
    cpu.write8(0xA0550, 3);  // window accesses are never watched
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(cpu.watch_count, 74u);
    EXPECT_EQ(cpu.watch_min, 0x500u);
    // The maximum records where an access starts, so the word at 5FEh gives 5FEh and not 5FFh.
    EXPECT_EQ(cpu.watch_max, 0x5FEu);
    EXPECT_EQ(log.rfind("[WATCH] R 00500 at 1234:0042\n[WATCH] R 00502 at 1234:0042\n"
                        "[WATCH] R 00504 at 1234:0042\n[WATCH] R 005FE at 1234:0042\n"
                        "[WATCH] W 00510 at 1234:0042\n", 0), 0u)
        << log;
    size_t lines = 0;
    for (char ch : log)
        lines += ch == '\n';
    EXPECT_EQ(lines, 60u);
}

TEST_F(MemoryBusTest, WatchRangeIsHalfOpenAndEmptyByDefault) {
    testing::internal::CaptureStderr();
    cpu.read8(0);
    cpu.write8(0, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(cpu.watch_count, 0u);
    // The minimum starts at the largest value and the maximum at zero, so the first watched access
    // sets both.
    EXPECT_EQ(cpu.watch_min, 0xFFFFFFFFu);
    EXPECT_EQ(cpu.watch_max, 0u);

    cpu.watch_lo = cpu.watch_hi = 0x1000;  // lo == hi watches nothing
    cpu.read8(0x1000);
    EXPECT_EQ(cpu.watch_count, 0u);
}

TEST_F(MemoryBusTest, FetchesAreWatchedReadsWithIpMidInstruction) {
    cpu.ip = 0x0010;
    load_code({0xB8, 0x34, 0x12});  // MOV AX,1234h
    const u32 start = lin(code_segment, 0x0010);
    // The range leaves out the opcode at 10010h and covers only the two immediate bytes. They are
    // fetched one at a time, so there are two lines, each with IP at the byte being read.
    cpu.watch_lo = start + 1;
    cpu.watch_hi = start + 3;
    testing::internal::CaptureStderr();
    cpu.step();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[WATCH] R 10011 at 1000:0011\n[WATCH] R 10012 at 1000:0012\n");
}

TEST_F(MemoryBusTest, ResetKeepsTheWatchButClearsMemory) {
    cpu.watch_lo = 0x10;
    cpu.watch_hi = 0x20;
    testing::internal::CaptureStderr();
    cpu.write8(0x10, 7);
    // Discards the log line; only the count it leaves behind matters here.
    testing::internal::GetCapturedStderr();
    cpu.word_read = true;
    cpu.reset();
    EXPECT_EQ(cpu.memory[0x10], 0);
    EXPECT_FALSE(cpu.word_read);
    EXPECT_EQ(cpu.watch_lo, 0x10u);
    EXPECT_EQ(cpu.watch_hi, 0x20u);
    // The access made before the reset is still counted, so a watch set before a boot survives it.
    EXPECT_EQ(cpu.watch_count, 1u);
}

TEST_F(MemoryBusTest, StackAndFetchWrapInsideTheirSegments) {
    cpu.set_r16(Cpu386::ESP, 0x0000);
    // The high half is given a pattern to show that the 16-bit stack pointer wraps from 0000h to
    // FFFEh without borrowing from it.
    cpu.gpr[Cpu386::ESP] |= 0xABCD0000;
    cpu.push16(0xBEEF);
    EXPECT_EQ(cpu.r16(Cpu386::ESP), 0xFFFE);
    EXPECT_EQ(cpu.gpr[Cpu386::ESP] >> 16, 0xABCDu);
    EXPECT_EQ(word_at(lin(stack_segment, 0xFFFE)), 0xBEEF);

    cpu.set_r16(Cpu386::ESP, 0xFFFE);
    cpu.push32(0x11223344);  // SP wraps: the dword sits at SS:FFFA
    EXPECT_EQ(cpu.r16(Cpu386::ESP), 0xFFFA);
    EXPECT_EQ(cpu.pop32(), 0x11223344u);
    EXPECT_EQ(cpu.r16(Cpu386::ESP), 0xFFFE);

    // An immediate that crosses offset FFFFh continues at offset 0 of CS.
    cpu.ip = 0xFFFF;
    cpu.memory[lin(code_segment, 0xFFFF)] = 0xCD;
    cpu.memory[lin(code_segment, 0x0000)] = 0xAB;
    // The low byte CDh comes from offset FFFFh and the high byte ABh from offset 0, and IP ends at
    // FFFFh + 2 = 0001h.
    EXPECT_EQ(cpu.fetch16(), 0xABCD);
    EXPECT_EQ(cpu.ip, 0x0001);
}
