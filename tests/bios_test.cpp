/*
 * Checks the machine's BIOS services from the guest's side: the tests prepare registers, memory or
 * key events, raise an interrupt, and compare registers, flags, queues and video state afterwards.
 * A key event feeds two separate queues, scan codes for the keyboard controller and key words for
 * the BIOS; INT 09h takes from the first and INT 16h from the second. The clock tests follow the
 * tick word from INT 08h, which advances it, to INT 1Ah, which reports it. The video tests call
 * INT 10h and compare the adapter's state with fixed values or with a plain model of the same
 * operation.
 */
#include <array>
#include <vector>

#include "dos/bios_data_area.h"
#include "machine_fixture.h"

namespace {

struct Key {
    u8 scan_code;
    // Scan code in the high byte and character in the low one, as INT 16h returns it; 0 marks a
    // key that queues no word.
    u16 key_word;
    bool pressed;
};

// A sequence of key events and the full contents both queues must have after it.
struct KeyCase {
    const char* what;
    std::vector<Key> keys;
    std::vector<u8> scan_codes;
    std::vector<u16> bios_keys;
};

// A release queues the scan code with bit 7 set, 1Ch becoming 9Ch, and adds no key word. In the
// last case the caller's own bit 7 contradicts the direction, and the direction wins.
const KeyCase key_cases[] = {
    {"enter press and release", {{0x1C, 0x1C0D, true}, {0x1C, 0x1C0D, false}}, {0x1C, 0x9C}, {0x1C0D}},
    {"shift has no key word", {{0x2A, 0x0000, true}, {0x2A, 0x0000, false}}, {0x2A, 0xAA}, {}},
    {"two presses", {{0x1E, 0x1E61, true}, {0x30, 0x3062, true}}, {0x1E, 0x30}, {0x1E61, 0x3062}},
    {"bit 7 follows the direction", {{0x9C, 0x1C0D, true}, {0x1C, 0x1C0D, false}}, {0x1C, 0x9C}, {0x1C0D}},
};

}  // namespace

using BiosKeyboardTest = MachineTest;

TEST_F(BiosKeyboardTest, KeyEventsFillTheControllerAndBiosQueues) {
    for (const KeyCase& c : key_cases) {
        SCOPED_TRACE(c.what);
        // One machine serves all the cases, so both queues are emptied before each.
        machine.keyboard.scan_codes.clear();
        machine.bios_keys.words.clear();
        for (const Key& k : c.keys)
            machine.key_event(k.scan_code, k.key_word, k.pressed);
        EXPECT_EQ(std::vector<u8>(machine.keyboard.scan_codes.begin(), machine.keyboard.scan_codes.end()),
                  c.scan_codes);
        EXPECT_EQ(std::vector<u16>(machine.bios_keys.words.begin(), machine.bios_keys.words.end()), c.bios_keys);
    }
}

// A flood of keys: the BIOS buffer keeps the first 15 words, the controller's queue the first 16
// codes and every release of a press it kept, so nothing stays down for the guest.
TEST_F(BiosKeyboardTest, FloodsAreBounded) {
    for (int i = 0; i < 40; ++i) {
        machine.key_event(0x1E, 0x1E61, true);
        machine.key_event(0x1E, 0x1E61, false);
    }
    EXPECT_EQ(machine.bios_keys.words.size(), 15u);
    std::vector<u8> expected;
    // Sixteen codes are eight whole press and release pairs; the later pairs leave nothing, since
    // their presses found the queue full.
    for (int i = 0; i < 8; ++i)
        expected.insert(expected.end(), {0x1E, 0x9E});
    EXPECT_EQ(std::vector<u8>(machine.keyboard.scan_codes.begin(), machine.keyboard.scan_codes.end()), expected);

    // Held keys pressed into a full queue are lost with their releases; one pressed before is released.
    machine.keyboard.scan_codes.clear();
    // Shift and 15 repeats make 16 codes, the bound. The ctrl press is then refused, while the
    // releases of shift and of key 30h are still added at positions 16 and 17, giving 18 codes in
    // all.
    machine.key_event(0x2A, 0, true);  // shift, kept
    for (int i = 0; i < 15; ++i)
        machine.key_event(0x30, 0x3062, true);  // repeats fill the queue
    machine.key_event(0x1D, 0, true);   // ctrl, dropped
    machine.key_event(0x2A, 0, false);  // kept past the bound
    machine.key_event(0x1D, 0, false);  // dropped with its press
    machine.key_event(0x30, 0x3062, false);
    EXPECT_EQ(machine.keyboard.scan_codes.size(), 18u);
    EXPECT_EQ(machine.keyboard.scan_codes[16], 0xAA);
    EXPECT_EQ(machine.keyboard.scan_codes[17], 0xB0);
    machine.keyboard.scan_codes.clear();
    machine.key_event(0x1D, 0, true);  // the next press of ctrl is seen again
    EXPECT_EQ(machine.keyboard.scan_codes.size(), 1u);

    // A key held with a fast repeat: the repeats past the bound are lost, its release is not.
    machine.keyboard.scan_codes.clear();
    for (int i = 0; i < 40; ++i)
        machine.key_event(0x16, 0x1675, true);
    machine.key_event(0x16, 0x1675, false);
    // Sixteen of the 40 presses fit, and the release makes 17.
    EXPECT_EQ(machine.keyboard.scan_codes.size(), 17u);
    EXPECT_EQ(machine.keyboard.scan_codes.back(), 0x96);
}

// An empty queue yields the byte taken last, or 0 before the first key. Such a repeat does not
// count as a pending scan code.
TEST_F(BiosKeyboardTest, ControllerRepeatsItsLastByteUntilTheNextArrives) {
    EXPECT_EQ(machine.keyboard.take_scan_code(), 0x00);
    machine.key_event(0x1C, 0x1C0D, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(machine.keyboard.take_scan_code(), 0x1C);
    EXPECT_FALSE(machine.scancode_pending());
    machine.key_event(0x1C, 0x1C0D, false);
    EXPECT_EQ(machine.keyboard.take_scan_code(), 0x9C);
}

// Of the two queued codes the handler takes the press and leaves the release. The key word was
// queued by the key event itself, so the count stays at one, and the stack pointer is back where
// it began.
TEST_F(BiosKeyboardTest, DefaultKeyboardInterruptConsumesOneByte) {
    machine.key_event(0x1E, 0x1E61, true);
    machine.key_event(0x1E, 0x1E61, false);
    ASSERT_TRUE(machine.on_interrupt(0x09));
    EXPECT_EQ(machine.keyboard.last_scan_code, 0x1E);
    EXPECT_EQ(machine.keyboard.scan_codes.size(), 1u);
    EXPECT_EQ(machine.bios_keys.words.size(), 1u);
    EXPECT_EQ(cpu.r16(Cpu386::ESP), stack_top);
}

TEST_F(BiosKeyboardTest, Int16ServesTheQueueWithoutWaitingOrTouchingCarry) {
    struct Step {
        u16 ax_in;
        u16 ax_out;
        int zf;  // -1: not looked at
    };
    // The order matters, because the steps share one queue: the peeks see the first word, the two
    // reads remove both words, and the later steps meet an empty queue. Functions 10h to 12h must
    // act like 00h to 02h.
    static constexpr Step steps[] = {
        {0x0100, 0x1E61, 0}, {0x1100, 0x1E61, 0},  // peeks leave the word queued
        {0x0000, 0x1E61, -1}, {0x1000, 0x3062, -1},
        {0x0100, 0x0100, 1}, {0x11AB, 0x11AB, 1},  // empty: AX unchanged
        {0x0000, 0x0000, -1}, {0x1000, 0x0000, -1},  // empty: never waits
        {0x02FF, 0x0200, -1}, {0x12FF, 0x1200, -1},  // no shift keys down
        {0x05AB, 0x05AB, -1}, {0x13AB, 0x13AB, -1},
    };
    machine.key_event(0x1E, 0x1E61, true);
    machine.key_event(0x30, 0x3062, true);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << std::hex << "AX=" << s.ax_in);
        // Carry is set before each call, so a service that cleared it would be noticed.
        cpu.flags |= Cpu386::CF;
        ASSERT_TRUE(call(0x16, s.ax_in));
        EXPECT_EQ(ax(), s.ax_out);
        EXPECT_TRUE(cpu.flag(Cpu386::CF));
        if (s.zf >= 0) {
            EXPECT_EQ(cpu.flag(Cpu386::ZF), s.zf == 1);
        }
    }
}

using BiosClockTest = MachineTest;

TEST_F(BiosClockTest, TimerTickWrapsAndInt1aReportsIt) {
    // Starting two below the wrap shows the 16-bit word pass through FFFFh to 0 without a carry
    // into anything INT 1Ah reports.
    put_word(bios_tick_word, 0xFFFE);
    ASSERT_TRUE(machine.on_interrupt(0x08));
    EXPECT_EQ(word_at(bios_tick_word), 0xFFFF);
    ASSERT_TRUE(machine.on_interrupt(0x08));
    EXPECT_EQ(word_at(bios_tick_word), 0x0000);
    EXPECT_FALSE(cpu.word_read) << "the machine's own increment is not a guest poll";
    EXPECT_EQ(cpu.r16(Cpu386::ESP), stack_top);

    // AL, CX and DX go in non-zero, so the zeros that come back were written by the service and
    // not merely left there.
    ASSERT_TRUE(call(0x1A, 0x0055, 0, 0x1234, 0x5678));
    EXPECT_EQ(ax(), 0x0000);
    EXPECT_EQ(cx(), 0x0000);
    EXPECT_EQ(dx(), 0x0000);

    put_word(bios_tick_word, 0x4321);
    ASSERT_TRUE(call(0x1A, 0x0000));
    EXPECT_EQ(dx(), 0x4321);
}

// The guest handler jumps to the old vector, F000:0008, which is the bare IRET stub.
TEST_F(BiosClockTest, ChainedGuestTimerHandlerStopsTheTick) {
    constexpr u16 handler_segment = 0x4000;
    put_bytes(lin(handler_segment, 0), {0xEA, 0x08, 0x00, 0x00, 0xF0});  // JMP F000:0008
    // A vector is four bytes, offset first and then segment, so the entry for INT 08h starts at
    // address 20h.
    put_word(0x08 * 4, 0x0000);
    put_word(0x08 * 4 + 2, handler_segment);
    put_bytes(lin(code_segment, 0), {0xCD, 0x08, 0xF4});  // INT 08h; HLT
    put_word(bios_tick_word, 7);

    // The path is INT, JMP, IRET and HLT; the limit of ten steps ends the test even if the guest
    // goes astray.
    for (int i = 0; i < 10 && cpu.step(); ++i) {
    }
    EXPECT_TRUE(cpu.halted);
    EXPECT_EQ(cpu.ip, 3);
    EXPECT_EQ(cpu.r16(Cpu386::ESP), stack_top);
    // The count stays at 7 because the default INT 08h service advances it, and the old vector's
    // stub only returns.
    EXPECT_EQ(word_at(bios_tick_word), 7);
}

using BiosVideoTest = MachineTest;

// Setting a mode records AL in the BIOS data area at 0040:0049 and leaves the planes alone, so the
// picture is not cleared.
TEST_F(BiosVideoTest, ModeIsStoredAndReportedWithNoOtherEffect) {
    const auto planes_before = vga.planes;
    cpu.flags |= Cpu386::CF;
    ASSERT_TRUE(call(0x10, 0x0013, 0x1234, 0x5678, 0x9ABC));
    EXPECT_EQ(cpu.memory[0x449], 0x13);
    EXPECT_EQ(ax(), 0x0013);
    EXPECT_EQ(bx(), 0x1234);
    EXPECT_EQ(cx(), 0x5678);
    EXPECT_EQ(dx(), 0x9ABC);
    EXPECT_EQ(vga.planes, planes_before);

    ASSERT_TRUE(call(0x10, 0x0F00, 0x1234));
    // AH is 50h, 80 columns, and AL the stored mode. BH becomes page 0 while BL keeps its 34h.
    EXPECT_EQ(ax(), 0x5013);
    EXPECT_EQ(bx(), 0x0034);
    EXPECT_TRUE(cpu.flag(Cpu386::CF));
}

TEST_F(BiosVideoTest, UnservedFunctionsChangeNothing) {
    struct Call {
        u8 vector;
        u16 ax;
    };
    static constexpr Call calls[] = {
        {0x10, 0x1000}, {0x10, 0x1011}, {0x10, 0x1131}, {0x10, 0x0500},
        {0x16, 0x0300}, {0x16, 0x1300}, {0x1A, 0x0100},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(testing::Message() << std::hex << "INT " << int{c.vector} << " AX=" << c.ax);
        cpu.set_r16(Cpu386::EAX, c.ax);
        // The snapshots are taken after AX is loaded, so the comparison covers AX as well.
        const auto gpr = std::to_array(cpu.gpr);
        const auto sreg = std::to_array(cpu.sreg);
        const u32 flags = cpu.flags;
        const auto dac = vga.dac;
        ASSERT_TRUE(machine.on_interrupt(c.vector));
        EXPECT_EQ(std::to_array(cpu.gpr), gpr);
        EXPECT_EQ(std::to_array(cpu.sreg), sreg);
        EXPECT_EQ(cpu.flags, flags);
        EXPECT_EQ(vga.dac, dac);
    }
}

// The table runs past the end of ES, so its tail comes from offset 0 of the same segment.
TEST_F(BiosVideoTest, PaletteRegistersReadSeventeenBytesWrappingInTheSegment) {
    constexpr u16 start = 0xFFF8;
    // Eight bytes lie at FFF8h to FFFFh and the rest from offset 0. The two top bits are set in
    // each byte, and the palette must drop them.
    for (u16 i = 0; i < 17; ++i)
        cpu.memory[lin(data_segment, static_cast<u16>(start + i))] = static_cast<u8>(0xC0 | (15 - i));
    ASSERT_TRUE(call(0x10, 0x1002, 0, 0, start));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(vga.attr_palette[i], 15 - i) << "register " << i;
}

TEST_F(BiosVideoTest, SingleDacRegisterTakesBlAndDhChCl) {
    // BL selects register 5 and the 12h in BH is ignored. Red comes from DH, where 7Fh is cut to
    // six bits, 3Fh; green is CH and blue is CL.
    ASSERT_TRUE(call(0x10, 0x1010, 0x1205, 0x0203, 0x7F00));
    EXPECT_EQ(vga.dac[5], (std::array<u8, 3>{0x3F, 0x02, 0x03}));
}

TEST_F(BiosVideoTest, DacBlockWrapsFromEntryFfToZero) {
    // C7h loses its two top bits and is stored as 7.
    put_bytes(lin(data_segment, 0x100), {1, 2, 3, 4, 5, 6, 0xC7, 8, 9});
    const auto untouched = vga.dac[1];
    ASSERT_TRUE(call(0x10, 0x1012, 0x00FE, 3, 0x100));
    EXPECT_EQ(vga.dac[0xFE], (std::array<u8, 3>{1, 2, 3}));
    EXPECT_EQ(vga.dac[0xFF], (std::array<u8, 3>{4, 5, 6}));
    EXPECT_EQ(vga.dac[0x00], (std::array<u8, 3>{7, 8, 9}));
    EXPECT_EQ(vga.dac[1], untouched);
}

TEST_F(BiosVideoTest, EmptyDacBlockChangesNothing) {
    const auto dac = vga.dac;
    ASSERT_TRUE(call(0x10, 0x1012, 0, 0, 0));
    EXPECT_EQ(vga.dac, dac);
}

// 5556h entries need 10002h bytes: the last entry reads offsets FFFFh, 0000h and 0001h of ES.
TEST_F(BiosVideoTest, DacBlockLongerThanASegmentWrapsItsOffset) {
    cpu.memory[lin(data_segment, 0xFFFF)] = 7;
    put_bytes(lin(data_segment, 0), {1, 2});
    ASSERT_TRUE(call(0x10, 0x1012, 0x0000, 0x5556, 0x0000));
    EXPECT_EQ(vga.dac[0x55], (std::array<u8, 3>{7, 1, 2}));
}

// A block of AX=1012h as the whole loop does it, read byte by byte through the bus: the DAC it
// leaves, the latches of its last read inside the video window and whether it read the tick word.
namespace {

struct DacBlockCase {
    const char* what;
    u8 first;
    u16 count;
    u16 segment;
    u16 offset;
};

// Only the last 256 entries survive, so a block of 300 overwrites its first 44. With the tick word
// at 0040:006C, offset 0040h puts it 44 bytes in, in entry 14, which is lost; offset FF88h puts it
// 228 bytes in, in entry 76, which is kept. Both cases must still report the tick word as read.
const DacBlockCase dac_block_cases[] = {
    {"one entry", 0x10, 1, 0x3000, 0x0100},
    {"a whole table", 0x00, 256, 0x3000, 0x0000},
    {"one past the table lands on its first entry", 0x05, 257, 0x3000, 0x0010},
    {"from entry FFh on", 0xFF, 300, 0x3000, 0x0000},
    {"the largest count", 0x37, 0xFFFF, 0x3000, 0x1234},
    {"longer than the segment", 0x00, 0x5556, 0x3000, 0x0000},
    {"from near the segment's end", 0xC0, 0x1000, 0x3000, 0xFFF0},
    {"over the tick word among the overwritten entries", 0x00, 300, 0x0040, 0x0040},
    {"over the tick word among the kept entries", 0x00, 300, 0x0040, 0xFF88},
    {"past 1 MiB onto the tick word", 0x01, 0x8000, 0xFFFF, 0x0020},
    {"inside the video window", 0x20, 0x9000, 0xA000, 0x0100},
    {"from the window into RAM", 0x80, 0x5000, 0x9800, 0x8000},
    {"from RAM into the window", 0x40, 0x4000, 0x9800, 0x2000},
    {"onto the window only after the offset wraps", 0x00, 0x5555, 0xA800, 0x9000},
};

}  // namespace

TEST_F(BiosVideoTest, DacBlockEndsAsTheWholeLoopWould) {
    constexpr u32 sentinel_latch = 0xDEADBEEF;
    for (const DacBlockCase& c : dac_block_cases) {
        SCOPED_TRACE(c.what);
        // The multiplier is odd, so the 65,536 plane values all differ and the latch identifies
        // the offset read last.
        for (u32 o = 0; o < 0x10000; ++o) {
            cpu.memory[lin(c.segment, static_cast<u16>(o))] = static_cast<u8>(o * 7 + (o >> 8));
            vga.planes[o] = o * 0x9E3779B1u;
        }
        for (int i = 0; i < 256; ++i)
            vga.dac[i] = {static_cast<u8>(i & 0x3F), static_cast<u8>(~i & 0x3F), 0x15};
        vga.latch = sentinel_latch;
        cpu.word_read = false;

        // The model runs each entry in order, including those overwritten later, and so gives the
        // result a shorter loop must match.
        auto dac = vga.dac;
        u32 latch = sentinel_latch;
        bool tick_read = false;
        for (u32 k = 0; k < c.count; ++k) {
            std::array<u8, 3> entry{};
            for (u32 j = 0; j < 3; ++j) {
                const u32 at = lin(c.segment, static_cast<u16>(c.offset + 3 * k + j));
                // The subtraction is unsigned: an address below the window becomes a huge number,
                // so one comparison checks both ends. The tick word test below works the same way.
                const bool in_window = at - Cpu386::video_window_base < Cpu386::video_window_size;
                if (in_window)
                    latch = vga.planes[at - Cpu386::video_window_base];
                tick_read |= at - bios_tick_word < 2;
                // Read mode 0 with map 0, as the adapter starts.
                entry[j] = (in_window ? vga.plane_byte(0, at) : cpu.memory[at]) & 0x3F;
            }
            // The cast wraps the entry number at 256: from entry 05h, the 257th entry lands on 05h
            // again and replaces the first.
            dac[static_cast<u8>(c.first + k)] = entry;
        }

        cpu.set_r16(Cpu386::EAX, 0x1012);
        cpu.set_r16(Cpu386::EBX, c.first);
        cpu.set_r16(Cpu386::ECX, c.count);
        cpu.set_r16(Cpu386::EDX, c.offset);
        cpu.sreg[Cpu386::ES] = c.segment;
        const auto gpr = std::to_array(cpu.gpr);
        const auto sreg = std::to_array(cpu.sreg);
        const u32 flags = cpu.flags;
        ASSERT_TRUE(machine.on_interrupt(0x10));
        EXPECT_EQ(vga.dac, dac);
        EXPECT_EQ(vga.latch, latch);
        EXPECT_EQ(cpu.word_read, tick_read);
        EXPECT_EQ(std::to_array(cpu.gpr), gpr);
        EXPECT_EQ(std::to_array(cpu.sreg), sreg);
        EXPECT_EQ(cpu.flags, flags);
    }
}

// A guest may ask for the largest block in a tight loop; each call still reads no more than the
// bytes of the 256 entries that can survive it. The watch range counts the reads.
TEST_F(BiosVideoTest, DacBlockReadsOnlyTheEntriesThatSurvive) {
    struct Reads {
        u16 count;
        u32 bytes_read;
    };
    static constexpr Reads cases[] = {{0, 0}, {1, 3}, {256, 768}, {257, 768}, {0xFFFF, 768}};
    // The range spans the whole segment, so reads are counted wherever they fall. For a count of
    // FFFFh the surviving entries begin at offset 3CFDh, far from the 4000h passed in.
    cpu.watch_lo = lin(data_segment, 0);
    cpu.watch_hi = cpu.watch_lo + 0x10000;
    for (const Reads& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count);
        cpu.watch_count = Cpu386::watch_lines_max;  // past the lines the watch logs
        ASSERT_TRUE(call(0x10, 0x1012, 0, c.count, 0x4000));
        EXPECT_EQ(cpu.watch_count - Cpu386::watch_lines_max, c.bytes_read);
    }
}

TEST_F(BiosVideoTest, FontPointerKeepsTheUpperRegisterHalves) {
    // Marked upper halves reveal a service that writes the full 32-bit registers where only the
    // lower 16 bits belong to it.
    cpu.gpr[Cpu386::ECX] = 0xABCD0000;
    cpu.gpr[Cpu386::EDX] = 0x12340000;
    cpu.gpr[Cpu386::EBP] = 0x55550000;
    cpu.set_r16(Cpu386::EAX, 0x1130);
    cpu.set_r16(Cpu386::EBX, 0x0600);
    ASSERT_TRUE(machine.on_interrupt(0x10));
    EXPECT_EQ(cpu.sreg[Cpu386::ES], 0xF000);
    EXPECT_EQ(cpu.gpr[Cpu386::EBP], 0x5555FA6Eu);
    EXPECT_EQ(cpu.gpr[Cpu386::ECX], 0xABCD0008u);
    EXPECT_EQ(cpu.gpr[Cpu386::EDX], 0x12340018u);
    // F0000h plus FA6Eh is FFA6Eh, the customary ROM address of the 8x8 font.
    EXPECT_EQ(lin(cpu.sreg[Cpu386::ES], cpu.r16(Cpu386::EBP)), 0xFFA6Eu);
}
