/*
 * Wraps a message to the frame's width, blacks out a bar at the foot just tall enough for its
 * lines, then draws them over it from the top down.
 */
#include "overlay/notice_bar.h"

#include "overlay/overlay_drawing.h"
#include "overlay/ui_font.h"
#include "video/vga_adapter.h"

void draw_notice(std::span<u32> frame, std::string_view text) {
    constexpr int left = 6;
    constexpr int one_line_bar = 20;
    constexpr int line_pitch = 18;
    const auto lines = wrap_text(text, (VgaAdapter::frame_width - left) / ui_font_width);
    // Even empty text gives one line, so size() - 1 can't wrap; three lines make 20 + 18 * 2 = 56
    // pixels.
    const int bar_height = one_line_bar + line_pitch * static_cast<int>(lines.size() - 1);
    const int bar_top = VgaAdapter::frame_height - bar_height;
    fill_rect(frame, {0, bar_top, VgaAdapter::frame_width, bar_height}, 0xFF000000u);
    for (std::size_t i = 0; i < lines.size(); ++i)
        draw_text_from(frame, lines[i], left, bar_top + 2 + line_pitch * static_cast<int>(i), overlay_cream);
}
