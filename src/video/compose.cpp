#include <algorithm>

#include "video/vga_adapter.h"

// Composition turns each plane word into eight pixels with table lookups only: every plane byte
// spreads its bits into one bit of eight 4-bit pixel values, and each pair of pixel values then
// indexes a table of two ready ARGB pixels built from this frame's palette.

namespace {

// Each plane byte holds eight pixels.
constexpr u32 frame_bytes = VgaAdapter::frame_width / 8 * VgaAdapter::frame_height;

// spread[p][b]: bit 7-j of plane byte b becomes bit p of pixel j, pixel j in bits 4j-4j+3.
constexpr std::array<std::array<u32, 256>, 4> spread = [] {
    std::array<std::array<u32, 256>, 4> table{};
    for (int p = 0; p < 4; ++p) {
        for (u32 b = 0; b < 256; ++b) {
            for (int j = 0; j < 8; ++j) {
                if (b & (0x80u >> j)) table[p][b] |= 1u << (4 * j + p);
            }
        }
    }
    return table;
}();

constexpr u32 widen(u8 component) { return component * 255u / 63u; }

using PixelPair = std::array<u32, 2>;  // left pixel, right pixel

}  // namespace

void VgaAdapter::compose_frame(u32* framebuffer) const {
    std::array<u32, 16> colour{};
    for (std::size_t i = 0; i < colour.size(); ++i) {
        const auto& [red, green, blue] = dac[attr_palette[i]];
        colour[i] = 0xFF000000u | widen(red) << 16 | widen(green) << 8 | widen(blue);
    }
    // Pair index: left pixel value in the low nibble, right pixel value in the high nibble.
    std::array<PixelPair, 256> pairs{};
    for (u32 i = 0; i < pairs.size(); ++i) pairs[i] = {colour[i & 15], colour[i >> 4]};

    // Lines follow each other without gaps, so the frame is one run of plane offsets from the
    // start address, wrapping within the 64 KiB planes.
    const u32 start = crtc[0x0C] * 256u + crtc[0x0D];
    u32* out = framebuffer;
    for (u32 i = 0; i < frame_bytes; ++i, out += 8) {
        const u32 word = planes[(start + i) & 0xFFFF];
        const u32 values = spread[0][word & 0xFF] | spread[1][(word >> 8) & 0xFF] |
                           spread[2][(word >> 16) & 0xFF] | spread[3][word >> 24];
        std::copy_n(pairs[values & 0xFF].data(), 2, out);
        std::copy_n(pairs[(values >> 8) & 0xFF].data(), 2, out + 2);
        std::copy_n(pairs[(values >> 16) & 0xFF].data(), 2, out + 4);
        std::copy_n(pairs[values >> 24].data(), 2, out + 6);
    }
}
