#pragma once

// Drawing for the host's own overlays (the quit box, the menu, notices) over a 640x400 ARGB frame
// of the game, in software, with the built-in font. Everything outside the frame is skipped.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fixed_width.h"

struct OverlayRect {
    int x, y, w, h;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The overlays' colours.
inline constexpr u32 overlay_panel = 0xFF5A0F0C;
inline constexpr u32 overlay_hover = 0xFF7A2A22;
inline constexpr u32 overlay_gold = 0xFFD8B060;
inline constexpr u32 overlay_cream = 0xFFF0E6D8;

// Text in ui_font, its first glyph at centre_x - 4 x length; set bits take the colour, clear bits
// leave the frame, columns past 639 are skipped.
void draw_text(std::span<u32> frame, std::string_view text, int centre_x, int top_y, u32 colour);
// The same with the first glyph at left_x.
void draw_text_from(std::span<u32> frame, std::string_view text, int left_x, int top_y, u32 colour);

// The text in lines of at most columns glyphs, broken at the last space that fits (the space
// itself dropped), or inside a word longer than a line. Text that fits is one line, as it is.
std::vector<std::string> wrap_text(std::string_view text, int columns);

// A one-pixel border; its right column only when it lies inside the frame.
void draw_outline(std::span<u32> frame, int x, int y, int width, int height, u32 colour);

void fill_rect(std::span<u32> frame, const OverlayRect& r, u32 colour);

// Every pixel at a quarter of its brightness, opaque: the game behind an overlay.
void dim_frame(std::span<u32> frame);
