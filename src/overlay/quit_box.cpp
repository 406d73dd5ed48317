/*
 * Paints the quit confirmation over a game frame and tells which button lies under a point. One
 * table of buttons serves both the hit test and the drawing, so what is highlighted is what a
 * click at that point finds.
 */
#include "overlay/quit_box.h"

#include "overlay/overlay_drawing.h"
#include "video/vga_adapter.h"

namespace {

constexpr int width = VgaAdapter::frame_width;
constexpr OverlayRect panel{160, 140, 320, 112};

struct ButtonStyle {
    QuitBoxButton which;
    OverlayRect rect;
    u32 fill;
    u32 hover_fill;
    u32 border;
    std::string_view label;
    int label_centre_x;
    u32 label_colour;
};

// In drawing order.
constexpr ButtonStyle buttons[] = {
    {QuitBoxButton::quit, {180, 216, 130, 22}, 0xFFC89C48, 0xFFE8C070, 0xFFF0D78A, "Quit (Enter)", 245, 0xFF200A06},
    {QuitBoxButton::back, {330, 216, 130, 22}, overlay_panel, overlay_hover, overlay_gold, "Back (Esc)", 395, overlay_cream},
};
// Three pixels below the buttons' top at 216, which centres the 16-pixel glyphs in their height of
// 22.
constexpr int button_label_top = 219;

}  // namespace

QuitBoxButton quit_box_button_at(int x, int y) {
    for (const ButtonStyle& b : buttons)
        if (b.rect.contains(x, y))
            return b.which;
    // Also the answer for the gap between the buttons, x 310 to 329.
    return QuitBoxButton::none;
}

void draw_quit_box(std::span<u32> frame, int pointer_x, int pointer_y) {
    // Dimming comes first because it rewrites every pixel, and it works in place: a second call on
    // the same frame would darken it again.
    dim_frame(frame);
    fill_rect(frame, panel, overlay_panel);
    draw_outline(frame, panel.x, panel.y, panel.w, panel.h, overlay_gold);
    draw_text(frame, "Quit Quorvex II?", width / 2, 154, overlay_gold);
    draw_text(frame, "Progress since your last save is lost.", width / 2, 178, overlay_cream);
    const QuitBoxButton hovered = quit_box_button_at(pointer_x, pointer_y);
    for (const ButtonStyle& b : buttons) {
        fill_rect(frame, b.rect, b.which == hovered ? b.hover_fill : b.fill);
        draw_outline(frame, b.rect.x, b.rect.y, b.rect.w, b.rect.h, b.border);
        draw_text(frame, b.label, b.label_centre_x, button_label_top, b.label_colour);
    }
}
