// The video window: latches, the four write modes and the two read modes.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "video/vga_adapter.h"

namespace {

using PlaneBytes = std::array<u8, 4>;

// One word sets one register: 0x0F01 to the graphics port puts 0Fh in register 1.
struct RegisterWrite {
    u16 port;
    u16 word;  // index in the low byte, data in the high byte, as OUT DX,AX sends them
};

constexpr u16 sequencer = 0x3C4;
constexpr u16 graphics = 0x3CE;

// Setup runs in order on an adapter fresh from reset, so registers a case does not name keep their
// reset values.
struct WriteCase {
    std::string name;
    std::vector<RegisterWrite> setup;
    PlaneBytes latches;  // plane bytes at the offset read before the write
    u8 value;
    PlaneBytes expected;
};

// The destination holds bytes unlike the latches, so every bit that survives must come from them.
constexpr PlaneBytes destination_before = {0xA5, 0x5A, 0xC3, 0x3C};
// Two separate offsets, so the bytes loaded into the latches and the old bytes under the write
// cannot be confused.
constexpr u32 source = 0x100;
constexpr u32 destination = 0x200;

// Two cases traced. RotateThenXor: 19h is function 3 (XOR) with rotate 1, so 03h becomes 81h, and
// 81h XOR 0Fh is 8Eh. Mode3MasksSetResetWithRotatedValue: F0h rotated by 2 is 3Ch, which ANDed
// with bit mask 3Ch stays 3Ch. Plane 0 has set/reset 1 and takes those bits as ones, the rest from
// its latch: 3Ch | (0Fh & C3h) = 3Fh. Plane 1 has set/reset 0 and keeps only 0Fh & C3h = 03h.
const std::vector<WriteCase> write_cases = {
    {"ResetStateStoresValueInAllPlanes", {}, {0, 0, 0, 0}, 0x5A, {0x5A, 0x5A, 0x5A, 0x5A}},
    {"SetResetFillsEnabledPlanes", {{graphics, 0x0F01}, {graphics, 0x0500}}, {0, 0, 0, 0}, 0x12,
     {0xFF, 0x00, 0xFF, 0x00}},
    {"SetResetOnlyForEnabledPlanes", {{graphics, 0x0301}, {graphics, 0x0100}}, {0, 0, 0, 0}, 0x12,
     {0xFF, 0x00, 0x12, 0x12}},
    {"RotateThenXor", {{graphics, 0x1903}}, {0x0F, 0x0F, 0x0F, 0x0F}, 0x03, {0x8E, 0x8E, 0x8E, 0x8E}},
    {"AndWithLatches", {{graphics, 0x0803}}, {0xF0, 0x3C, 0xFF, 0x00}, 0x99, {0x90, 0x18, 0x99, 0x00}},
    {"OrWithLatches", {{graphics, 0x1003}}, {0xF0, 0x3C, 0xFF, 0x00}, 0x81, {0xF1, 0xBD, 0xFF, 0x81}},
    {"BitMaskKeepsLatchBits", {{graphics, 0x8008}}, {0x0F, 0x8F, 0x00, 0x7F}, 0xFF,
     {0x8F, 0x8F, 0x80, 0xFF}},
    {"MapMaskLeavesOtherPlanes", {{sequencer, 0x0502}}, {0, 0, 0, 0}, 0x77,
     {0x77, destination_before[1], 0x77, destination_before[3]}},
    {"Mode1CopiesLatches", {{graphics, 0x0105}, {graphics, 0x0008}}, {0x11, 0x22, 0x33, 0x44}, 0xEE,
     {0x11, 0x22, 0x33, 0x44}},
    {"Mode2ExpandsColour", {{graphics, 0x0205}}, {0x00, 0x00, 0x00, 0x00}, 0x0A,
     {0x00, 0xFF, 0x00, 0xFF}},
    {"Mode2IgnoresRotateButAppliesFunctionAndMask",
     {{graphics, 0x0205}, {graphics, 0x1B03}, {graphics, 0x3C08}},
     {0xF0, 0x0F, 0x00, 0xFF}, 0x03, {0xCC, 0x33, 0x00, 0xFF}},
    {"Mode3MasksSetResetWithRotatedValue",
     {{graphics, 0x0305}, {graphics, 0x0500}, {graphics, 0x3C08}, {graphics, 0x1A03}},
     {0x0F, 0x0F, 0xF0, 0xF0}, 0xF0, {0x3F, 0x03, 0xFC, 0xC0}},
    {"Mode3IgnoresEnableSetReset", {{graphics, 0x0305}, {graphics, 0x0F01}, {graphics, 0x0A00}},
     {0, 0, 0, 0}, 0x0F, {0x00, 0x0F, 0x00, 0x0F}},
};

class VgaWriteModeTest : public testing::TestWithParam<WriteCase> {
protected:
    VgaAdapter vga;
};

// Called with write registers already set, so the tests count on it storing all four bytes as
// given, whatever the map mask or write mode says.
void put(VgaAdapter& vga, u32 offset, const PlaneBytes& bytes) {
    for (int p = 0; p < 4; ++p) vga.set_plane_byte(p, offset, bytes[p]);
}

// Works on a const adapter through plane_byte, not through read_byte, which would load the latches
// and depend on the read mode.
PlaneBytes get(const VgaAdapter& vga, u32 offset) {
    return {vga.plane_byte(0, offset), vga.plane_byte(1, offset), vga.plane_byte(2, offset),
            vga.plane_byte(3, offset)};
}

TEST_P(VgaWriteModeTest, StoresExpectedPlaneBytes) {
    const WriteCase& c = GetParam();
    for (const RegisterWrite& w : c.setup) vga.port_write16(w.port, w.word);
    put(vga, source, c.latches);
    put(vga, destination, destination_before);
    // Read for its side effect: it loads the latches that the write below combines with. The value
    // is dropped.
    vga.read_byte(source);
    vga.write_byte(destination, c.value);
    EXPECT_EQ(get(vga, destination), c.expected);
    // The write must leave the offset that loaded the latches alone.
    EXPECT_EQ(get(vga, source), c.latches);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Vga, VgaWriteModeTest, testing::ValuesIn(write_cases),
                         [](const auto& info) { return info.param.name; });

// The per-plane formulation of the write path, one plane and one bit pattern at a time.
PlaneBytes reference_write(const std::array<u8, 16>& gc, u8 map_mask, const PlaneBytes& latch,
                           const PlaneBytes& old, u8 value) {
    const int mode = gc[5] & 3;
    const int rot = gc[3] & 7;
    const int function = (gc[3] >> 3) & 3;
    const u8 mask = gc[8];
    // Rotates right within 8 bits: 03h by 1 is 01h | 180h, cut to 81h. With rotate 0 the left part
    // moves out of the byte entirely and the value stays as it is.
    const u8 d8 = static_cast<u8>((value >> rot) | (value << (8 - rot)));
    // Planes that the map mask switches off keep these old bytes.
    PlaneBytes out = old;
    for (int p = 0; p < 4; ++p) {
        if (!(map_mask >> p & 1)) continue;
        const u8 l = latch[p];
        const u8 s = (gc[0] >> p & 1) ? 0xFF : 0x00;
        // Combines with the latch before the bit mask is applied, and serves modes 0 and 2 only.
        auto logic = [&](u8 x) -> u8 {
            switch (function) {
            case 1: return x & l;
            case 2: return x | l;
            case 3: return x ^ l;
            default: return x;
            }
        };
        switch (mode) {
        case 0: {
            const u8 x = (gc[1] >> p & 1) ? s : d8;
            // Bits set in the mask come from the result, the others from the latch and not from
            // the old byte in memory.
            out[p] = static_cast<u8>((l & ~mask) | (logic(x) & mask));
            break;
        }
        // The bit mask has no say here, but the map mask above still does.
        case 1: out[p] = l; break;
        case 2: {
            // Bits 0 to 3 of the value fill a whole plane each, without rotation: 0Ah gives FFh in
            // planes 1 and 3.
            const u8 x = (value >> p & 1) ? 0xFF : 0x00;
            out[p] = static_cast<u8>((l & ~mask) | (logic(x) & mask));
            break;
        }
        case 3: {
            // The rotated value narrows the bit mask and is not stored itself. Set/reset supplies
            // the data, with neither its enable register nor the logic function taking part.
            const u8 m = d8 & mask;
            out[p] = static_cast<u8>((s & m) | (l & ~m));
            break;
        }
        }
    }
    return out;
}

TEST(VgaWriteModes, MatchPerPlaneFormulationForRandomRegisters) {
    VgaAdapter vga;
    std::mt19937 rng(1234);
    auto byte = [&] { return static_cast<u8>(rng()); };
    for (int trial = 0; trial < 20000; ++trial) {
        // Every register gets all eight bits at random, so bits that the write path does not use
        // must not change the result.
        for (u8& r : vga.gc) r = byte();
        vga.seq[2] = byte();
        const PlaneBytes latch = {byte(), byte(), byte(), byte()};
        const PlaneBytes old = {byte(), byte(), byte(), byte()};
        // A full 32-bit offset, so wrapping is tried as well.
        const u32 offset = rng();
        const u8 value = byte();
        vga.gc[5] &= ~0x08;  // read mode 0, so the read below only loads the latches
        // The order matters: the offset may wrap to 1234h too, and then the old bytes replace
        // these. By that time the read has already loaded the latches.
        put(vga, 0x1234, latch);
        vga.read_byte(0x1234);
        put(vga, offset, old);
        vga.write_byte(offset, value);
        // Stops at the first mismatch, since later trials would mostly repeat it.
        ASSERT_EQ(get(vga, offset), reference_write(vga.gc, vga.seq[2], latch, old, value))
            << "trial " << trial;
    }
}

TEST(VgaWindow, OffsetsWrapAndWritesAreCounted) {
    VgaAdapter vga;
    // Only the low 16 bits count: 1FFFFh lands on FFFFh and A0003h on 0003h.
    vga.write_byte(0x1FFFF, 0x42);
    vga.write_byte(0xA0003, 0x43);
    EXPECT_EQ(vga.plane_byte(2, 0xFFFF), 0x42);
    EXPECT_EQ(vga.plane_byte(3, 0x0003), 0x43);
    // One count for each write_byte call, though each call stored into all four planes.
    EXPECT_EQ(vga.vram_writes, 2u);
    // Selects plane 3 for the read, which wraps from 10003h to 0003h.
    vga.gc[4] = 3;
    EXPECT_EQ(vga.read_byte(0x10003), 0x43);
}

TEST(VgaWindow, Mode1CopiesAllPlanesWhateverTheValue) {
    VgaAdapter vga;
    put(vga, 0x100, {0x12, 0x34, 0x56, 0x78});
    vga.gc[5] = 1;
    // One read serves both writes, so the first write must leave the latches as they were.
    vga.read_byte(0x100);
    vga.write_byte(0x200, 0x00);
    vga.write_byte(0x201, 0xFF);
    EXPECT_EQ(get(vga, 0x200), (PlaneBytes{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(get(vga, 0x201), (PlaneBytes{0x12, 0x34, 0x56, 0x78}));
}

TEST(VgaReadModes, Mode0ReturnsTheSelectedPlane) {
    VgaAdapter vga;
    put(vga, 0x80, {0x11, 0x22, 0x33, 0x44});
    // Only the low two bits select a plane, so 4 to 7 repeat 0 to 3: map 6 reads plane 2, 33h,
    // which is 11h * 3.
    for (u8 map = 0; map < 8; ++map) {
        vga.gc[4] = map;
        EXPECT_EQ(vga.read_byte(0x80), 0x11 * ((map & 3) + 1)) << int(map);
    }
}

struct CompareCase {
    u8 colour_compare;
    u8 dont_care;
    u8 expected;
};

TEST(VgaReadModes, Mode1ComparesTakingPartPlanes) {
    // Columns, left to right, hold pixel values 15, 0, 5, 10, 7, 1, 15, 8.
    const PlaneBytes planes = {0xAE, 0x9A, 0xAA, 0x93};
    // A result bit is 1 where every plane taking part equals its compare bit. For 05h with 05h,
    // planes 0 and 2 must both be 1: AEh & AAh = AAh. In the last case plane 3 must be 1, so its
    // own byte 93h comes back.
    const CompareCase cases[] = {
        {0x0F, 0x0F, 0x82},  // all four planes 1: value 15
        {0x00, 0x0F, 0x40},  // value 0
        {0x05, 0x0F, 0x20},  // value 5
        {0x05, 0x05, 0xAA},  // planes 0 and 2 set, planes 1 and 3 ignored: 15, 5, 7, 15
        {0x03, 0x00, 0xFF},  // nothing takes part: every bit matches
        {0x1A, 0xF8, 0x93},  // only plane 3 takes part, bits above 3 ignored
    };
    VgaAdapter vga;
    put(vga, 0x40, planes);
    // Bit 3 selects read mode 1, and the write mode stays 0.
    vga.gc[5] = 0x08;
    for (const CompareCase& c : cases) {
        vga.gc[2] = c.colour_compare;
        vga.gc[7] = c.dont_care;
        EXPECT_EQ(vga.read_byte(0x40), c.expected)
            << "compare " << int(c.colour_compare) << " don't care " << int(c.dont_care);
    }
    vga.gc[5] = 0x01;  // write mode 1 stores the latches loaded by the compare read
    vga.write_byte(0x41, 0);
    // The latches must hold the four plane bytes, not the comparison result that the read
    // returned.
    EXPECT_EQ(get(vga, 0x41), planes);
}

}  // namespace
