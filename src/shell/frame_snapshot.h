#pragma once

// The frame with a host overlay over it as a BMP file, for the tests' snapshots of the quit box
// and the menu.

#include <span>

#include "fixed_width.h"

// A path that cannot be written changes nothing, and nothing is printed either way.
void save_frame_bmp(std::span<u32> frame, const char* path);
