#pragma once

#include <array>

#include "cpu/cpu386.h"

// The BIOS 8x8 font at F000:FA6E, 128 characters; only the printable ASCII glyphs are drawn.
constexpr u32 bios_font_address = 0xFFA6E;
constexpr u32 bios_font_bytes = 128 * 8;
constexpr u8 bios_font_first_char = 0x20;
constexpr u32 bios_font_glyph_bytes = 95 * 8;

extern const std::array<u8, bios_font_glyph_bytes> bios_font_glyphs;
