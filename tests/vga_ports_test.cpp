// The adapter's register file as the guest sees it through ports 03C0h-03DFh, and the BIOS
// palette operations.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "video/vga_adapter.h"

namespace {

using Rgb = std::array<u8, 3>;

// GoogleTest builds a new fixture object for every test, so each one starts from a freshly
// constructed adapter. Tests that expect default palette or DAC values without calling reset()
// depend on this.
class VgaPortsTest : public testing::Test {
protected:
    VgaAdapter vga;

    // Repeats the read because reads of some ports have side effects: 3DAh steps its alternating
    // bit and 3C9h moves on to the next colour component. The vector keeps the results in read
    // order.
    std::vector<u8> read_port(u16 port, int times) {
        std::vector<u8> values;
        for (int i = 0; i < times; ++i) values.push_back(vga.port_read(port));
        return values;
    }
};

TEST_F(VgaPortsTest, ResetRestoresEveryRegister) {
    // The writes up to the reset move state away from its defaults first; otherwise the checks
    // below would pass even if reset() did nothing.
    vga.port_write16(0x3C4, 0x0302);
    vga.port_write16(0x3CE, 0x0008);
    vga.port_write(0x3C0, 0x01);  // clears the palette address source bit
    vga.set_plane_byte(1, 0x10, 0x55);
    vga.read_byte(0x10);
    vga.write_byte(0x20, 1);
    vga.set_dac_register(3, 1, 2, 3);
    vga.set_dac_register(200, 1, 2, 3);
    vga.signal_retrace();
    vga.port_read(0x3DA);

    vga.reset();
    EXPECT_EQ(vga.plane_byte(1, 0x10), 0);
    EXPECT_EQ(vga.latch, 0u);
    EXPECT_EQ(vga.seq, (std::array<u8, 8>{0, 0, 0x0F, 0, 0, 0, 0, 0}));
    EXPECT_EQ(vga.gc, (std::array<u8, 16>{0, 0, 0, 0, 0, 0, 0, 0x0F, 0xFF, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(vga.seq_index, 0);
    EXPECT_EQ(vga.gc_index, 0);
    EXPECT_FALSE(vga.attr_flipflop);
    EXPECT_EQ(vga.attr_index, 0);
    EXPECT_EQ(vga.attr_pas, 1);
    for (u8 i = 0; i < 16; ++i) EXPECT_EQ(vga.attr_palette[i], i);
    EXPECT_EQ(vga.dac[1], (Rgb{0, 0, 42}));
    EXPECT_EQ(vga.dac[3], (Rgb{0, 42, 42}));
    EXPECT_EQ(vga.dac[6], (Rgb{42, 21, 0}));
    EXPECT_EQ(vga.dac[15], (Rgb{63, 63, 63}));
    EXPECT_EQ(vga.dac[200], (Rgb{0, 0, 0}));
    EXPECT_FALSE(vga.retrace_pending);
    EXPECT_FALSE(vga.retrace_reported);
    EXPECT_EQ(vga.status_reads, 0u);
    EXPECT_EQ(vga.vram_writes, 0u);
    // One status read was made before the reset, so a read count that survived it would give 0, 1
    // here instead of 1, 0.
    EXPECT_EQ(read_port(0x3DA, 2), (std::vector<u8>{1, 0}));
}

// One index/data port pair, with the data port at index_port + 1. The size is the mask plus one,
// so every masked index names an existing register.
struct IndexedFile {
    u16 index_port;
    u8 index_mask;
    u8 size;
};

TEST_F(VgaPortsTest, IndexedRegisterFilesMaskTheIndexAndReadBack) {
    const IndexedFile files[] = {{0x3C4, 0x07, 8}, {0x3CE, 0x0F, 16}, {0x3D4, 0x1F, 32}};
    for (const IndexedFile& f : files) {
        const u16 data_port = f.index_port + 1;
        vga.port_write(f.index_port, 0xFF);
        EXPECT_EQ(vga.port_read(f.index_port), f.index_mask) << std::hex << f.index_port;
        for (u8 i = 0; i < f.size; ++i) {
            vga.port_write(f.index_port, i);
            // Each register gets a value of its own, 80h plus its number, so two indexes that
            // landed on the same register would show up when read back.
            vga.port_write(data_port, static_cast<u8>(0x80 + i));
        }
        for (u8 i = 0; i < f.size; ++i) {
            // Sets all the bits outside the mask, which must be ignored: for the file at 3C4h,
            // index 2 is written as FAh and still selects register 2.
            vga.port_write(f.index_port, static_cast<u8>(i | ~f.index_mask));
            EXPECT_EQ(vga.port_read(data_port), 0x80 + i) << std::hex << f.index_port << " " << int(i);
        }
    }
    // Looks past the ports at the fields themselves, to tie each port pair to the right array.
    EXPECT_EQ(vga.seq[2], 0x82);
    EXPECT_EQ(vga.gc[8], 0x88);
    EXPECT_EQ(vga.crtc[0x0C], 0x8C);
}

TEST_F(VgaPortsTest, WordOutWritesIndexThenData) {
    // Register 2 holds 0Fh by default, the same value the word write stores, so it is changed
    // first to make the write visible.
    vga.seq[2] = 0x01;
    vga.port_write16(0x3C4, 0x0F02);
    EXPECT_EQ(vga.seq_index, 2);
    EXPECT_EQ(vga.seq[2], 0x0F);
    vga.port_write16(0x3D4, 0x340D);
    EXPECT_EQ(vga.crtc[0x0D], 0x34);
}

TEST_F(VgaPortsTest, UnmappedPortsReadAllOnesAndIgnoreWrites) {
    // All of these read as FFh, but not all ignore writes: 3C0h takes an attribute index and 3C7h
    // and 3C8h set the DAC counters. Writing 0 to them leaves the registers checked below
    // unchanged.
    const u16 ports[] = {
        0x3C0, 0x3C2, 0x3C3, 0x3C6, 0x3C7, 0x3C8, 0x3CC, 0x3D0, 0x3DF, 0x3BF, 0x3E0, 0x60, 0xFFFF,
    };
    for (u16 port : ports) {
        vga.port_write(port, 0x00);
        EXPECT_EQ(vga.port_read(port), 0xFF) << std::hex << port;
    }
    EXPECT_EQ(vga.seq[2], 0x0F);
    EXPECT_EQ(vga.gc[8], 0xFF);
    EXPECT_EQ(vga.attr_palette[0], 0);
    EXPECT_EQ(vga.status_reads, 0u);
}

struct AttributeCase {
    const char* name;
    std::vector<u8> writes;
    // Reads 3DAh between the first and second write, which makes the port expect an index again.
    bool status_read_after_first;
    u8 palette_1;
    u8 index;
    bool flipflop;
    u8 pas;
};

TEST_F(VgaPortsTest, AttributePortAlternatesIndexAndData) {
    // In the third case 01h selects entry 1, the status read rewinds, and 3Fh is then taken as an
    // index: its low five bits give 1Fh, bit 5 sets attr_pas, and the flip-flop is left waiting
    // for data. In the last case 30h gives index 10h with bit 5 set; 3Fh is consumed as data,
    // turning the flip-flop back, but no palette entry changes.
    const AttributeCase cases[] = {
        {"index then data", {0x01, 0x3F}, false, 0x3F, 0x01, false, 0},
        {"data keeps six bits", {0x01, 0xFF}, false, 0x3F, 0x01, false, 0},
        {"status read rewinds to index", {0x01, 0x3F}, true, 0x01, 0x1F, true, 1},
        {"index above 15 drops data", {0x30, 0x3F}, false, 0x01, 0x10, false, 1},
    };
    for (const AttributeCase& c : cases) {
        // The cases share one adapter, and the third ends with the flip-flop waiting for data,
        // which would shift the meaning of the next case's first write.
        vga.reset();
        for (std::size_t i = 0; i < c.writes.size(); ++i) {
            vga.port_write(0x3C0, c.writes[i]);
            if (i == 0 && c.status_read_after_first) vga.port_read(0x3DA);
        }
        EXPECT_EQ(vga.attr_palette[1], c.palette_1) << c.name;
        EXPECT_EQ(vga.attr_index, c.index) << c.name;
        EXPECT_EQ(vga.attr_flipflop, c.flipflop) << c.name;
        EXPECT_EQ(vga.attr_pas, c.pas) << c.name;
    }
}

TEST_F(VgaPortsTest, AttributeIndexKeepsPaletteAddressSourceAndReadsBack) {
    vga.port_write(0x3C0, 0x05);
    EXPECT_EQ(vga.attr_pas, 0);
    vga.port_write(0x3C0, 0x2A);
    vga.port_write(0x3C0, 0x25);
    EXPECT_EQ(vga.attr_pas, 1);
    EXPECT_EQ(vga.attr_index, 0x05);
    // Reading 3C1h must not move the flip-flop. If it did, the 00h below would be taken as an
    // index and 35h as its data, and the last read would return 35h.
    EXPECT_EQ(vga.port_read(0x3C1), 0x2A);
    vga.port_write(0x3C0, 0x00);  // data for index 5 again, flip-flop back to index
    vga.port_write(0x3C0, 0x35);  // index 15h: bit 4 set
    EXPECT_EQ(vga.port_read(0x3C1), 0);
}

TEST_F(VgaPortsTest, DacWritesWrapFromLastEntryToFirst) {
    vga.port_write(0x3C8, 254);
    // Three writes fill one entry and then advance the index, so six bytes fill 254 and 255 and
    // the index wraps to 0.
    for (u8 v : {63, 0, 0, 0, 63, 0}) vga.port_write(0x3C9, v);
    EXPECT_EQ(vga.dac[254], (Rgb{63, 0, 0}));
    EXPECT_EQ(vga.dac[255], (Rgb{0, 63, 0}));
    EXPECT_EQ(vga.dac_write_index, 0);
    // Only the low six bits are kept: C1h becomes 1, 42h becomes 2 and FFh becomes 63.
    for (u8 v : {0xC1, 0x42, 0xFF}) vga.port_write(0x3C9, v);
    EXPECT_EQ(vga.dac[0], (Rgb{1, 2, 63}));
    EXPECT_EQ(vga.dac[1], (Rgb{0, 0, 42}));
    // A component is stored as soon as it is written: entry 1 shows the new red although its green
    // and blue never arrive.
    vga.port_write(0x3C9, 5);
    vga.port_write(0x3C8, 7);  // a new index starts again at red
    vga.port_write(0x3C9, 9);
    EXPECT_EQ(vga.dac[1], (Rgb{5, 0, 42}));
    EXPECT_EQ(vga.dac[7], (Rgb{9, 42, 42}));
}

TEST_F(VgaPortsTest, DacReadsWalkTheirOwnCounter) {
    vga.set_dac_register(255, 1, 2, 3);
    vga.port_write(0x3C8, 9);
    vga.port_write(0x3C7, 255);
    // Entry 255 gives 1, 2, 3, then the counter wraps and the last two reads are red and green of
    // entry 0, leaving blue (component 2) next.
    EXPECT_EQ(read_port(0x3C9, 5), (std::vector<u8>{1, 2, 3, 0, 0}));
    EXPECT_EQ(vga.dac_read_index, 0);
    EXPECT_EQ(vga.dac_read_comp, 2);
    vga.port_write(0x3C7, 1);
    EXPECT_EQ(read_port(0x3C9, 3), (std::vector<u8>{0, 0, 42}));
    EXPECT_EQ(vga.dac_write_index, 9);
}

TEST_F(VgaPortsTest, BiosPaletteOperationsKeepSixBits) {
    std::array<u8, 16> sixteen{};
    // Puts varying values in the top two bits, which must be dropped: i = 6 gives B6h and is
    // stored as 36h, i = 15 gives FFh and is stored as 3Fh.
    for (u8 i = 0; i < 16; ++i) sixteen[i] = static_cast<u8>(0x40 * (i & 3) + 0x30 + i);
    vga.set_palette_registers(sixteen.data());
    EXPECT_EQ(vga.attr_palette[0], 0x30);
    EXPECT_EQ(vga.attr_palette[15], 0x3F);
    EXPECT_EQ(vga.attr_palette[6], 0x36);

    vga.set_dac_register(17, 0xFF, 0x40, 0x3F);
    EXPECT_EQ(vga.dac[17], (Rgb{63, 0, 63}));

    const std::vector<u8> block = {1, 2, 3, 4, 5, 6, 0x47, 8, 9};
    // Three entries from 254 wrap round to entry 0, and 47h is cut to 7.
    vga.set_dac_block(254, 3, block.data());
    EXPECT_EQ(vga.dac[254], (Rgb{1, 2, 3}));
    EXPECT_EQ(vga.dac[255], (Rgb{4, 5, 6}));
    EXPECT_EQ(vga.dac[0], (Rgb{7, 8, 9}));
    EXPECT_EQ(vga.dac[1], (Rgb{0, 0, 42}));
    // A count of zero must not touch the source pointer, so null is allowed here.
    vga.set_dac_block(5, 0, nullptr);
    EXPECT_EQ(vga.dac[5], (Rgb{42, 0, 42}));
}

TEST_F(VgaPortsTest, StatusBitZeroAlternatesStartingWithOne) {
    EXPECT_EQ(read_port(0x3DA, 5), (std::vector<u8>{1, 0, 1, 0, 1}));
    EXPECT_EQ(vga.status_reads, 5u);
}

TEST_F(VgaPortsTest, RetraceIsReportedOncePerFrame) {
    vga.begin_frame();
    vga.signal_retrace();
    // 09h is the retrace bit (bit 3) together with the alternating bit 0. The first read consumes
    // the retrace, while bit 0 carries on from read to read.
    EXPECT_EQ(read_port(0x3DA, 4), (std::vector<u8>{0x09, 0, 1, 0}));
    EXPECT_TRUE(vga.retrace_reported);
    vga.signal_retrace();  // already reported this frame
    EXPECT_FALSE(vga.retrace_pending);
    // Bit 0 follows the total number of reads and begin_frame() does not restart it. Four reads
    // came before, an even number, so this pair starts with 1.
    EXPECT_EQ(read_port(0x3DA, 2), (std::vector<u8>{1, 0}));

    vga.begin_frame();
    vga.signal_retrace();
    vga.signal_retrace();
    EXPECT_EQ(read_port(0x3DA, 2), (std::vector<u8>{0x09, 0}));

    vga.begin_frame();
    vga.signal_retrace();
    vga.begin_frame();  // a signalled but unseen retrace does not carry over
    EXPECT_EQ(read_port(0x3DA, 1), (std::vector<u8>{1}));
    EXPECT_EQ(vga.status_reads, 9u);
}

}  // namespace
