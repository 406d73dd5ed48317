// Frame composition from planes, palette and start address, and the BMP capture.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "video/vga_adapter.h"

namespace {

constexpr int width = VgaAdapter::frame_width;
constexpr int height = VgaAdapter::frame_height;
using Frame = std::vector<u32>;

Frame compose(const VgaAdapter& vga) {
    // The filler has 12h as its top byte where a composed pixel has FFh, so a pixel left unwritten
    // cannot pass for any colour.
    Frame frame(width * height, 0x12345678);  // nothing of this may survive
    vga.compose_frame(frame.data());
    return frame;
}

// The picture one pixel at a time, straight from plane bits and the palette chain.
Frame reference_frame(const VgaAdapter& vga) {
    Frame frame(width * height);
    const u32 start = vga.crtc[0x0C] * 256u + vga.crtc[0x0D];
    for (int y = 0; y < height; ++y) {
        for (int column = 0; column < width; ++column) {
            const u32 offset = (start + 80 * y + column / 8) & 0xFFFF;
            // The leftmost pixel is the top bit of the byte.
            const int bit = 7 - column % 8;
            int value = 0;
            // Plane p supplies bit p of the value, so planes 1 and 3 alone make 10.
            for (int p = 0; p < 4; ++p) value |= (vga.plane_byte(p, offset) >> bit & 1) << p;
            // Two lookups: the pixel value picks a palette register, and that picks the DAC entry.
            const auto& rgb = vga.dac[vga.attr_palette[value]];
            const auto widen = [](u8 c) { return c * 255u / 63; };
            frame[y * width + column] =
                0xFF000000u | widen(rgb[0]) << 16 | widen(rgb[1]) << 8 | widen(rgb[2]);
        }
    }
    return frame;
}

class VgaComposeTest : public testing::Test {
protected:
    VgaAdapter vga;

    u32 pixel(const Frame& frame, int y, int x) const { return frame[y * width + x]; }

    // Whole random bytes go to the setters. The reference reads the palette and DAC back from the
    // adapter, so both sides work from what it kept, not from what was sent.
    void randomise(std::mt19937& rng) {
        for (u32& cell : vga.planes) cell = rng();
        std::array<u8, 16> palette{};
        for (u8& entry : palette) entry = static_cast<u8>(rng());
        vga.set_palette_registers(palette.data());
        for (int i = 0; i < 64; ++i) {
            vga.set_dac_register(static_cast<u8>(i), static_cast<u8>(rng()), static_cast<u8>(rng()),
                                 static_cast<u8>(rng()));
        }
    }
};

TEST_F(VgaComposeTest, ResetFrameIsBlack) {
    for (u32 p : compose(vga)) ASSERT_EQ(p, 0xFF000000u);
}

TEST_F(VgaComposeTest, SpecificPixels) {
    vga.set_plane_byte(0, 0, 0x80);
    for (int p = 0; p < 4; ++p) vga.set_plane_byte(p, 81, 0xFF);
    vga.set_plane_byte(3, 160, 0x01);
    vga.set_plane_byte(1, 160, 0x01);
    const Frame frame = compose(vga);
    EXPECT_EQ(pixel(frame, 0, 0), 0xFF0000AAu);  // value 1: DAC entry 1 (0, 0, 42)
    EXPECT_EQ(pixel(frame, 0, 1), 0xFF000000u);
    for (int x = 8; x < 16; ++x) EXPECT_EQ(pixel(frame, 1, x), 0xFFFFFFFFu) << x;  // entry 15
    EXPECT_EQ(pixel(frame, 1, 7), 0xFF000000u);
    EXPECT_EQ(pixel(frame, 1, 16), 0xFF000000u);
    EXPECT_EQ(pixel(frame, 2, 7), 0xFF55FF55u);  // value 10: (21, 63, 21)
}

TEST_F(VgaComposeTest, ColourComponentsWidenRoundingDown) {
    // 32 and 62 tell rounding down from rounding to nearest: 32 * 255 / 63 is 129.5 and 62 * 255 /
    // 63 is 250.95, so the nearest values would be 130 and 251.
    const std::pair<u8, u8> widened[] = {
        {0, 0}, {1, 4}, {21, 85}, {32, 129}, {42, 170}, {62, 250}, {63, 255},
    };
    vga.set_plane_byte(0, 0, 0x80);
    for (const auto& [six, eight] : widened) {
        // Green stays 0, so a red or blue value that strays into its neighbour shows up.
        vga.set_dac_register(1, six, 0, six);
        EXPECT_EQ(pixel(compose(vga), 0, 0), 0xFF000000u | u32{eight} << 16 | eight) << int(six);
    }
}

TEST_F(VgaComposeTest, PaletteRegistersSelectTheDacEntry) {
    vga.set_plane_byte(0, 0, 0x80);
    vga.set_dac_register(63, 10, 20, 30);
    // Port 3C0h takes an index and then its data through the same address. On a fresh adapter the
    // first write is the index, so palette register 1 becomes 3Fh.
    vga.port_write(0x3C0, 0x01);
    vga.port_write(0x3C0, 0x3F);
    EXPECT_EQ(pixel(compose(vga), 0, 0), 0xFF285079u);  // 40, 80, 121
}

TEST_F(VgaComposeTest, StartAddressShiftsAndWraps) {
    // Every byte of a line holds the line number modulo 256, so a shift by whole lines can be seen
    // by comparing rows.
    for (u32 o = 0; o < VgaAdapter::plane_size; ++o) vga.set_plane_byte(0, o, static_cast<u8>(o / 80));
    // The low byte is the register index and the high byte its data: 0Ch gets 00h and 0Dh gets
    // 50h, a start of 80 bytes or one line.
    vga.port_write16(0x3D4, 0x000C);
    vga.port_write16(0x3D4, 0x500D);
    Frame frame = compose(vga);
    // Line 0 now shows offsets 0050h-009Fh, which the unshifted frame shows as line 1.
    vga.crtc[0x0D] = 0;
    const Frame unshifted = compose(vga);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end() - width, unshifted.begin() + width));

    vga.port_write16(0x3D4, 0xFF0C);
    vga.port_write16(0x3D4, 0xB00D);  // FFB0h: line 0 ends at FFFFh, line 1 starts at 0000h
    frame = compose(vga);
    EXPECT_TRUE(std::equal(frame.begin() + width, frame.end(), unshifted.begin()));
    EXPECT_EQ(frame, reference_frame(vga));
}

TEST_F(VgaComposeTest, MatchesPixelByPixelReference) {
    std::mt19937 rng(99);
    for (u16 start : {0x0000, 0x1234, 0x8C3F, 0xFFFF}) {
        randomise(rng);
        vga.crtc[0x0C] = static_cast<u8>(start >> 8);
        vga.crtc[0x0D] = static_cast<u8>(start);
        ASSERT_EQ(compose(vga), reference_frame(vga)) << std::hex << start;
    }
}

TEST_F(VgaComposeTest, FollowsEveryKindOfChangeBetweenFrames) {
    std::mt19937 rng(7);
    randomise(rng);
    Frame frame(width * height);
    // Adapter and buffer are the same for every step, so anything stale from an earlier frame
    // shows as a mismatch. The result is returned, not asserted here, so that each step can name
    // its change.
    const auto recompose_matches = [&] {
        vga.compose_frame(frame.data());
        return frame == reference_frame(vga);
    };
    ASSERT_TRUE(recompose_matches());
    vga.write_byte(0x0123, 0x5A);
    EXPECT_TRUE(recompose_matches()) << "plane write";
    // 7CFFh is 31999, the last byte on the screen while the start address is 0.
    vga.set_plane_byte(2, 0x7CFF, 0x81);
    EXPECT_TRUE(recompose_matches()) << "plane byte";
    // The index goes to 3C8h, then red, green and blue to 3C9h. Going through attr_palette picks
    // an entry that pixels of value 3 use.
    vga.port_write(0x3C8, vga.attr_palette[3]);
    for (u8 v : {1, 2, 3}) vga.port_write(0x3C9, v);
    EXPECT_TRUE(recompose_matches()) << "DAC port";
    vga.set_dac_register(vga.attr_palette[7], 60, 50, 40);
    EXPECT_TRUE(recompose_matches()) << "DAC register";
    // Reading 3DAh makes the next write to 3C0h an index, whatever was written there before.
    // Without it 04h could be taken as data.
    vga.port_read(0x3DA);
    vga.port_write(0x3C0, 0x04);
    vga.port_write(0x3C0, 0x2B);
    EXPECT_TRUE(recompose_matches()) << "palette port";
    // Start 0040h is 64 bytes, not a whole line, so every row now spans two old ones.
    vga.port_write16(0x3D4, 0x400D);
    EXPECT_TRUE(recompose_matches()) << "start address";
    vga.reset();
    EXPECT_TRUE(recompose_matches()) << "reset";
}

class VgaBmpTest : public VgaComposeTest {
protected:
    std::filesystem::path folder;

    void SetUp() override {
        // The random number keeps test processes that run at the same time out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() /
                 ("vga_bmp_test_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    static std::vector<u8> read_file(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(VgaBmpTest, WritesHeaderAndBottomUpBgrRows) {
    // DAC (4, 8, 12) widens to 10h, 20h, 30h.
    vga.set_dac_register(2, 4, 8, 12);
    // 80 * 399 is the first byte of the last line. A BMP stores that line first, so this pixel
    // comes right after the header.
    vga.set_plane_byte(1, 80 * 399, 0x80);  // bottom-left pixel, value 2
    vga.set_plane_byte(0, 79, 0x01);         // top-right pixel, value 1: (0, 0, 42)
    const std::filesystem::path path = folder / "frame.bmp";
    ASSERT_TRUE(vga.save_bmp(path.string()));

    const std::vector<u8> bytes = read_file(path);
    // 54 bytes of header and 400 rows of 640 * 3 = 1920 bytes. 1920 divides by 4, so the rows need
    // no padding.
    ASSERT_EQ(bytes.size(), 768054u);
    // Numbers are low byte first: 36 B8 0B is 768054, the file size, and 00 B8 0B is 768000, the
    // pixels alone. 80 02 is 640 and 90 01 is 400.
    const std::vector<u8> header = {
        'B', 'M', 0x36, 0xB8, 0x0B, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
        40, 0, 0, 0, 0x80, 2, 0, 0, 0x90, 1, 0, 0, 1, 0, 24, 0,  // size, width, height, planes, bpp
        0, 0, 0, 0, 0, 0xB8, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // compression, image size, resolution
        0, 0, 0, 0, 0, 0, 0, 0,                                  // colours used, important colours
    };
    EXPECT_EQ(std::vector<u8>(bytes.begin(), bytes.begin() + 54), header);
    // Blue comes first in each pixel, so 10h, 20h, 30h is stored backwards, with a black neighbour
    // after it.
    const std::vector<u8> bottom_left = {0x30, 0x20, 0x10, 0, 0, 0};
    const std::vector<u8> top_right = {0, 0, 0, 0xAA, 0, 0};
    EXPECT_EQ(std::vector<u8>(bytes.begin() + 54, bytes.begin() + 60), bottom_left);
    EXPECT_EQ(std::vector<u8>(bytes.end() - 6, bytes.end()), top_right);
    EXPECT_EQ(bytes[54 + 1920], 0);  // second row from the bottom
}

TEST_F(VgaBmpTest, OverwritesAnExistingFile) {
    const std::filesystem::path path = folder / "again.bmp";
    // Longer than a capture, so a tail left from the old file would show in the size. The
    // temporary stream closes at the end of this statement, before save_bmp opens the path.
    std::ofstream(path) << std::string(1000000, 'x');
    ASSERT_TRUE(vga.save_bmp(path.string()));
    EXPECT_EQ(std::filesystem::file_size(path), 768054u);
}

TEST_F(VgaBmpTest, MissingFolderFailsAndCreatesNothing) {
    const std::filesystem::path missing = folder / "missing";
    EXPECT_FALSE(vga.save_bmp((missing / "frame.bmp").string()));
    // The caller has to make the folder: save_bmp reports failure and does not create it.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
