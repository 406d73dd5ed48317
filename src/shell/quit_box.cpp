/*
 * Paints a confirmation box straight into a 32-bit ARGB frame and tells which of its buttons lies
 * under a point. Drawing and hit testing read the same table, so the button that lights up is the
 * one the hit test reports. The box is built from back to front: dimmed game, panel, outline,
 * text, then the buttons, each layer overwriting what lies beneath. The frame is changed in place,
 * so a caller that still needs the plain picture must pass a copy.
 */
#include "shell/quit_box.h"

#include <SDL3/SDL_surface.h>

#include <algorithm>

#include "shell/ui_font.h"
#include "video/vga_adapter.h"

namespace {

constexpr int width = VgaAdapter::frame_width;
constexpr int height = VgaAdapter::frame_height;

struct Rect {
    int x, y, w, h;
    // The right and bottom edges are exclusive: a button at x 180, 130 wide, takes 180 to 309, and
    // 310 is outside.
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

constexpr Rect panel{160, 140, 320, 112};

constexpr u32 panel_fill = 0xFF5A0F0C;
constexpr u32 gold = 0xFFD8B060;
constexpr u32 cream = 0xFFF0E6D8;

struct ButtonStyle {
    QuitBoxButton which;
    Rect rect;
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
    {QuitBoxButton::back, {330, 216, 130, 22}, panel_fill, 0xFF7A2A22, gold, "Back (Esc)", 395, cream},
};
constexpr int button_label_top = 219;

// The index is not checked here, so the caller must keep x and y within the frame.
u32& pixel(std::span<u32> frame, int x, int y) { return frame[static_cast<std::size_t>(y * width + x)]; }
bool inside(int x, int y) { return x >= 0 && x < width && y >= 0 && y < height; }

void fill(std::span<u32> frame, const Rect& r, u32 colour) {
    for (int y = r.y; y < r.y + r.h; ++y)
        std::fill_n(&pixel(frame, r.x, y), r.w, colour);
}

void dim(std::span<u32> frame) {
    // The shift pushes the low bits of a channel into its neighbour and the mask drops them:
    // 0xFF804020 becomes 0xFF201008.
    for (u32& p : frame)
        p = 0xFF000000u | ((p >> 2) & 0x003F3F3Fu);  // each channel / 4, opaque
}

}  // namespace

// Columns past the right edge are skipped, as the texts that reach it expect; anything else
// outside the frame is skipped too, so no text can write beyond it.
void draw_text(std::span<u32> frame, std::string_view text, int centre_x, int top_y, u32 colour) {
    int left = centre_x - ui_font_width / 2 * static_cast<int>(text.size());
    for (const char c : text) {
        const u8* glyph = ui_glyph(static_cast<unsigned char>(c));
        for (int row = 0; row < ui_font_height; ++row) {
            for (int column = 0; column < ui_font_width; ++column) {
                // The top bit of a glyph row is its leftmost column. Clear bits write nothing, so
                // the background shows through.
                if ((glyph[row] & (0x80 >> column)) && inside(left + column, top_y + row))
                    pixel(frame, left + column, top_y + row) = colour;
            }
        }
        left += ui_font_width;
    }
}

// Only the right side is clipped; the left column and both rows must lie inside the frame.
void draw_outline(std::span<u32> frame, int x, int y, int w, int h, u32 colour) {
    const int right = x + w - 1;
    for (int column = x; column <= std::min(right, width - 1); ++column) {
        pixel(frame, column, y) = colour;
        pixel(frame, column, y + h - 1) = colour;
    }
    for (int row = y; row < y + h; ++row) {
        pixel(frame, x, row) = colour;
        if (right < width)
            pixel(frame, right, row) = colour;
    }
}

QuitBoxButton quit_box_button_at(int x, int y) {
    for (const ButtonStyle& b : buttons)
        if (b.rect.contains(x, y))
            return b.which;
    return QuitBoxButton::none;
}

void draw_quit_box(std::span<u32> frame, int pointer_x, int pointer_y) {
    dim(frame);
    fill(frame, panel, panel_fill);
    draw_outline(frame, panel.x, panel.y, panel.w, panel.h, gold);
    draw_text(frame, "Quit Quorvex II?", width / 2, 154, gold);
    draw_text(frame, "Progress since your last save is lost.", width / 2, 178, cream);
    // Away from the buttons this is none, which matches no table entry, so both keep their plain
    // fill.
    const QuitBoxButton hovered = quit_box_button_at(pointer_x, pointer_y);
    for (const ButtonStyle& b : buttons) {
        fill(frame, b.rect, b.which == hovered ? b.hover_fill : b.fill);
        draw_outline(frame, b.rect.x, b.rect.y, b.rect.w, b.rect.h, b.border);
        draw_text(frame, b.label, b.label_centre_x, button_label_top, b.label_colour);
    }
}

void save_quit_box_snapshot(std::span<u32> frame, int pointer_x, int pointer_y, const char* path) {
    draw_quit_box(frame, pointer_x, pointer_y);
    // The surface borrows the frame's memory, so the frame must outlive it, and destroying the
    // surface leaves the pixels alone. The last argument is the row length in bytes.
    SDL_Surface* surface =
        SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_ARGB8888, frame.data(), width * static_cast<int>(sizeof(u32)));
    if (!surface)
        return;
    SDL_SaveBMP(surface, path);
    SDL_DestroySurface(surface);
}
