/*
 * Writes the composed frame to disk as an uncompressed 24-bit BMP, the header first and then the
 * rows from the last to the first. The frame's fixed dimensions settle each size, so the header
 * needs nothing from the pixels.
 */
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "host_path.h"
#include "video/vga_adapter.h"

namespace {

constexpr u32 header_size = 54;
// BMP rows must fill a multiple of 4 bytes; 640 * 3 = 1920 does, so no padding is written.
constexpr u32 row_bytes = VgaAdapter::frame_width * 3;
constexpr u32 image_size = row_bytes * VgaAdapter::frame_height;

void put16(u8* at, u16 value) {
    at[0] = static_cast<u8>(value);
    at[1] = static_cast<u8>(value >> 8);
}

void put32(u8* at, u32 value) {
    put16(at, static_cast<u16>(value));
    put16(at + 2, static_cast<u16>(value >> 16));
}

// File header and BITMAPINFOHEADER of an uncompressed 24-bit image stored bottom-up; the fields
// left out are zero.
std::array<u8, header_size> bmp_header() {
    std::array<u8, header_size> h{};
    h[0] = 'B';
    h[1] = 'M';
    put32(&h[2], header_size + image_size);
    put32(&h[10], header_size);
    put32(&h[14], 40);
    put32(&h[18], VgaAdapter::frame_width);
    // A positive height marks the rows as stored bottom-up, which the loop in save_bmp must match.
    put32(&h[22], VgaAdapter::frame_height);
    put16(&h[26], 1);
    put16(&h[28], 24);
    put32(&h[34], image_size);
    return h;
}

}  // namespace

bool VgaAdapter::save_bmp(const std::string& path) const {
    std::vector<u32> frame(frame_width * frame_height, 0);
    compose_frame(frame.data());

    std::ofstream file(host_path(path), std::ios::binary | std::ios::trunc);
    if (!file) return false;
    const auto header = bmp_header();
    file.write(reinterpret_cast<const char*>(header.data()), header.size());

    std::vector<char> row(row_bytes);
    for (int y = frame_height - 1; y >= 0; --y) {
        const u32* pixel = &frame[static_cast<std::size_t>(y) * frame_width];
        for (u32 x = 0; x < frame_width; ++x) {
            // BMP stores blue, green, red, and blue is the pixel's lowest byte.
            row[3 * x] = static_cast<char>(pixel[x]);
            row[3 * x + 1] = static_cast<char>(pixel[x] >> 8);
            row[3 * x + 2] = static_cast<char>(pixel[x] >> 16);
        }
        file.write(row.data(), row.size());
    }
    // Flushed before the check, so that a failed write of buffered bytes still turns the result
    // false.
    file.flush();
    return static_cast<bool>(file);
}
