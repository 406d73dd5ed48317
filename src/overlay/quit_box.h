#pragma once

// The quit confirmation box: drawn by the host over the last game frame, in software, into a
// 640x400 ARGB frame (2560 bytes a row), with the font the launcher shares.

#include <span>
#include <string_view>

#include "fixed_width.h"

enum class QuitBoxButton { none, quit, back };

// The button whose fill rectangle holds the point, for the hover colour and for a click.
QuitBoxButton quit_box_button_at(int x, int y);

// The dimmed frame, the panel, its texts and the two buttons, the one under the pointer hovered.
void draw_quit_box(std::span<u32> frame, int pointer_x, int pointer_y);
