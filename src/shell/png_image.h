#pragma once

// Screenshots as PNG files, written without a compression library: the rows deflated with the fixed
// Huffman codes and LZ77 matches, which is enough to shrink the flat colour areas of a game frame
// to a few percent of their raw size.

#include <span>
#include <string>

#include "fixed_width.h"

// The bytes of a PNG file holding the picture: 8-bit RGB, rows top to bottom, each pixel 0xAARRGGBB
// (alpha ignored). Empty when width or height is below 1, the picture has more than 2^28 pixels,
// or pixels holds fewer than width x height entries.
std::string png_file(std::span<const u32> pixels, int width, int height);
