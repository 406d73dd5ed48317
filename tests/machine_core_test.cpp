// The machine's interrupt dispatch and its I/O port tables.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "machine_fixture.h"
#include "temp_folder.h"

// call() returns whether the machine served the interrupt itself. For the timer that means
// advancing the tick word at 450h, and it depends on the vector still holding the BIOS address.
TEST_F(MachineTest, TimerVectorIsServedOnlyWhileItPointsAtTheBios) {
    const u16 sp = cpu.r16(Cpu386::ESP);
    EXPECT_TRUE(call(0x08, 0));
    EXPECT_EQ(word_at(0x450), 1);
    EXPECT_EQ(cpu.r16(Cpu386::ESP), sp);  // served in place: nothing pushed

    put_word(0x450, 0xFFFF);
    EXPECT_TRUE(call(0x08, 0));
    EXPECT_EQ(word_at(0x450), 0);  // wraps

    // Vector 8 occupies 20h to 23h, so this replaces only its segment; that is enough for the
    // vector to count as hooked.
    put_word(0x22, 0x1234);  // the game's own handler
    EXPECT_FALSE(call(0x08, 0));
    EXPECT_EQ(word_at(0x450), 0);
}

TEST_F(MachineTest, KeyboardVectorTakesOneScanCodeWhileUnhooked) {
    EXPECT_TRUE(call(0x09, 0));  // empty queue: nothing changes
    EXPECT_EQ(machine.keyboard.last_scan_code, 0);
    // Press and release each queue a scan code. One INT 09h takes the press code, 1Ch, and leaves
    // the release code pending.
    machine.key_event(0x1C, 0x1C0D, true);
    machine.key_event(0x1C, 0x1C0D, false);
    EXPECT_TRUE(call(0x09, 0));
    EXPECT_EQ(machine.keyboard.last_scan_code, 0x1C);
    EXPECT_TRUE(machine.scancode_pending());
    // 26h is the segment word of vector 9. Once it is hooked, the queue must stay untouched so
    // that the game's handler can read the code from the port.
    put_word(0x26, 0x2000);
    EXPECT_FALSE(call(0x09, 0));
    EXPECT_EQ(machine.keyboard.scan_codes.size(), 1u);
}

TEST_F(MachineTest, ServedAndUnservedVectors) {
    struct Case {
        u8 vector;
        bool served;
    };
    // The fixture points each vector at its own stub, so a false result here comes from the vector
    // number and not from a hook.
    const Case cases[] = {{0x10, true}, {0x16, true}, {0x1A, true}, {0x21, true}, {0x2F, true}, {0x33, true},
                          {0x67, true}, {0x00, false}, {0x13, false}, {0x28, false}, {0x8E, false}, {0xB5, false},
                          {0xFF, false}};
    for (const Case& c : cases)
        EXPECT_EQ(call(c.vector, 0x0000), c.served) << std::hex << int{c.vector};
}

TEST_F(MachineTest, CdRomCheckReportsNoDrivesAndOtherMultiplexCallsChangeNothing) {
    // BX goes in as 1234h so that the zero drive count must have been written by the call.
    EXPECT_TRUE(call(0x2F, 0x1500, 0x1234));
    EXPECT_EQ(cpu.r16(Cpu386::EBX), 0);
    const u32 flags = cpu.flags;
    EXPECT_TRUE(call(0x2F, 0x1600, 0x1234, 0x5678, 0x9ABC));
    EXPECT_EQ(cpu.r16(Cpu386::EAX), 0x1600);
    EXPECT_EQ(cpu.r16(Cpu386::EBX), 0x1234);
    EXPECT_EQ(cpu.flags, flags);
}

TEST_F(MachineTest, PortReads) {
    struct Case {
        u16 port;
        int size;
        u16 value;
    };
    // Ports 43h, 62h and 300h read as all ones at the width asked for: FFh for a byte, FFFFh for a
    // word.
    const Case cases[] = {
        {0x20, 1, 0x00}, {0x21, 1, 0x00}, {0x40, 1, 0x00}, {0x42, 1, 0x00},   {0x61, 1, 0x00},
        {0x64, 1, 0x00}, {0x22C, 1, 0x00}, {0x22E, 1, 0x80}, {0x22A, 1, 0xAA}, {0x43, 1, 0xFF},
        {0x43, 2, 0xFFFF}, {0x62, 1, 0xFF}, {0x3C4, 2, 0x0000}, {0x300, 2, 0xFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(machine.on_port_in(c.port, c.size), c.value) << std::hex << c.port << " size " << c.size;
    // The status register answers in the low byte only, also for a word read.
    EXPECT_EQ(machine.on_port_in(0x3DA, 2), 0x0001);
}

TEST_F(MachineTest, KeyboardControllerRepeatsTheLastByte) {
    EXPECT_EQ(machine.on_port_in(0x60, 1), 0x00);
    machine.key_event(0x1E, 0x1E61, true);
    // Bit 0 of port 64h says a scan code is waiting. The first read of port 60h takes it from the
    // queue, and later reads repeat it while the status falls back to 0.
    EXPECT_EQ(machine.on_port_in(0x64, 1), 0x01);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(machine.on_port_in(0x60, 1), 0x1E);
    EXPECT_EQ(machine.on_port_in(0x64, 1), 0x00);
}

TEST_F(MachineTest, SoundCardResetAnswersAA) {
    // A fresh machine already answers AAh on port 22Ah, so the data byte is cleared first to show
    // that the reset sets it.
    machine.sound_card.dsp_data = 0x00;
    machine.on_port_out(0x226, 0x01, 1);
    EXPECT_EQ(machine.on_port_in(0x22A, 1), 0x00);  // still in reset
    // The answer appears when the 1 written to 226h is followed by a 0, and reading it does not
    // use it up.
    machine.on_port_out(0x226, 0x00, 1);
    EXPECT_EQ(machine.on_port_in(0x22A, 1), 0xAA);
    EXPECT_EQ(machine.on_port_in(0x22A, 1), 0xAA);
}

TEST_F(MachineTest, WordOutToTheAdapterWritesIndexThenData) {
    // The low byte, 02h, goes to the index port 3C4h and the high byte, 03h, to the data port
    // 3C5h. The two byte writes below do the same in separate steps for the graphics controller.
    machine.on_port_out(0x3C4, 0x0302, 2);
    EXPECT_EQ(vga.seq_index, 2);
    EXPECT_EQ(vga.seq[2], 0x03);
    machine.on_port_out(0x3CE, 0x08, 1);
    machine.on_port_out(0x3CF, 0x0F, 1);
    EXPECT_EQ(vga.gc[8], 0x0F);
    machine.on_port_out(0x20, 0x20, 1);  // end of interrupt: no effect, no failure
}

namespace {

// Counts this process's open descriptors through Linux's /proc. The iterator's own descriptor is
// included in each call, so only differences between two results are meaningful.
std::size_t open_descriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

}  // namespace

TEST(MachineLifetime, DestroyingTheMachineClosesItsFiles) {
    const TempFolder game;
    // Taken before the machine exists, so that anything it opens shows up in the difference.
    const std::size_t before = open_descriptors();
    {
        const auto machine = std::make_unique<Machine>();
        // No boot is needed; create_file() only has to know which host folder to use.
        machine->dos.data_folder = (game.path() / "").string();
        for (const char* name : {"A.SAV", "B.SAV", "C.SAV"})
            ASSERT_TRUE(machine->dos.create_file(name));
        EXPECT_EQ(open_descriptors(), before + 3);
    }
    // The inner scope has ended and destroyed the machine, which must have closed the three files
    // that were never closed explicitly.
    EXPECT_EQ(open_descriptors(), before);
}
