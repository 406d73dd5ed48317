#pragma once

// The host's own 8x16 font for the quit box and the launcher: characters 20h to 7Eh, 16 bytes a
// glyph, byte j the pixel row j from the top, bit 7 the leftmost of its 8 columns.

#include <array>

#include "fixed_width.h"

constexpr int ui_font_width = 8;
constexpr int ui_font_height = 16;
constexpr int ui_font_first = 0x20;
constexpr int ui_font_last = 0x7E;
constexpr int ui_font_glyphs = ui_font_last - ui_font_first + 1;

extern const std::array<u8, ui_font_glyphs * ui_font_height> ui_font;

// The glyph that draws character c: anything outside 20h-7Eh is drawn as "?".
inline int ui_glyph_index(unsigned char c) {
    return (c >= ui_font_first && c <= ui_font_last ? c : '?') - ui_font_first;
}

// The rows of character c's glyph.
inline const u8* ui_glyph(unsigned char c) {
    return &ui_font[static_cast<std::size_t>(ui_glyph_index(c)) * ui_font_height];
}
