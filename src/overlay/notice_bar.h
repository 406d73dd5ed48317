#pragma once

// A notice over the game: a black bar along the frame's foot with the text in cream, as many
// lines tall as the text needs, so a long reason is read whole.

#include <span>
#include <string_view>

#include "fixed_width.h"

void draw_notice(std::span<u32> frame, std::string_view text);
