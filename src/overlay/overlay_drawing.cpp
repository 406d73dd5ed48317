/*
 * Software drawing straight into a row-by-row ARGB frame, which every function here but the text
 * wrapper changes in place. Text goes down glyph by glyph, and centred text only works out its
 * left edge before taking the same path.
 */
#include "overlay/overlay_drawing.h"


#include <algorithm>

#include "overlay/ui_font.h"
#include "video/vga_adapter.h"

namespace {

constexpr int width = VgaAdapter::frame_width;
constexpr int height = VgaAdapter::frame_height;

u32& pixel(std::span<u32> frame, int x, int y) { return frame[static_cast<std::size_t>(y * width + x)]; }
bool inside(int x, int y) { return x >= 0 && x < width && y >= 0 && y < height; }

}  // namespace

// Columns past the right edge are skipped, as the texts that reach it expect; anything else
// outside the frame is skipped too, so no text can write beyond it.
void draw_text_from(std::span<u32> frame, std::string_view text, int left, int top_y, u32 colour) {
    for (const char c : text) {
        const u8* glyph = ui_glyph(static_cast<unsigned char>(c));
        for (int row = 0; row < ui_font_height; ++row) {
            for (int column = 0; column < ui_font_width; ++column) {
                // Column 0 tests bit 7. The bounds are tested for each pixel, so a glyph across an
                // edge is drawn in part.
                if ((glyph[row] & (0x80 >> column)) && inside(left + column, top_y + row))
                    pixel(frame, left + column, top_y + row) = colour;
            }
        }
        left += ui_font_width;
    }
}

void draw_text(std::span<u32> frame, std::string_view text, int centre_x, int top_y, u32 colour) {
    // Half a glyph per character: 12 characters centred on 245 start at 245 - 4 * 12 = 197.
    draw_text_from(frame, text, centre_x - ui_font_width / 2 * static_cast<int>(text.size()), top_y, colour);
}

std::vector<std::string> wrap_text(std::string_view text, int columns) {
    // At least one column, so that each pass below removes something and the loop ends.
    const std::size_t width_of_line = static_cast<std::size_t>(std::max(columns, 1));
    std::vector<std::string> lines;
    while (text.size() > width_of_line) {
        // The search starts one past the last column, so a word that exactly fills the line stays
        // whole: "abc def" in 3 columns gives "abc" and "def". A space at index 0 would make an
        // empty line, so the text is cut at the full width instead.
        const std::size_t space = text.rfind(' ', width_of_line);
        const std::size_t end = space == std::string_view::npos || space == 0 ? width_of_line : space;
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == space ? end + 1 : end);
    }
    lines.emplace_back(text);
    return lines;
}

void draw_outline(std::span<u32> frame, int x, int y, int w, int h, u32 colour) {
    const int right = x + w - 1;
    for (int column = x; column <= std::min(right, width - 1); ++column) {
        pixel(frame, column, y) = colour;
        pixel(frame, column, y + h - 1) = colour;
    }
    for (int row = y; row < y + h; ++row) {
        pixel(frame, x, row) = colour;
        // Column 640 would index the first pixel of the next row.
        if (right < width)
            pixel(frame, right, row) = colour;
    }
}

void fill_rect(std::span<u32> frame, const OverlayRect& r, u32 colour) {
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, height); ++y)
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, width); ++x)
            pixel(frame, x, y) = colour;
}

void dim_frame(std::span<u32> frame) {
    // The mask drops the two bits each channel shifts into its neighbour: 0xFFF0E6D8 becomes
    // 0xFF3C3936.
    for (u32& p : frame)
        p = 0xFF000000u | ((p >> 2) & 0x003F3F3Fu);  // each channel / 4, opaque
}
