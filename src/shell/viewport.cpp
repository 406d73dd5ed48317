/*
 * Works out the rectangle the picture fills in a window and how it is scaled, then maps window
 * positions back through that rectangle. to_picture depends on the Viewport from fit_picture,
 * whose sides are at least 1, so its divisions are never by zero.
 */
#include "shell/viewport.h"

#include <algorithm>
#include <cmath>

#include "video/vga_adapter.h"

namespace {

constexpr int width = VgaAdapter::frame_width;
constexpr int height = VgaAdapter::frame_height;

}  // namespace

int shown_height(Aspect aspect) { return aspect == Aspect::four_by_three ? width * 3 / 4 : height; }

Viewport fit_picture(int window_width, int window_height, Aspect aspect, bool integer_scaling) {
    const int shown = shown_height(aspect);
    Viewport view;
    // Whole division gives 0 when the window is smaller than the picture; integer scaling then
    // gives way to the fractional fit below.
    const int whole = std::min(window_width / width, window_height / shown);
    if (integer_scaling && whole >= 1) {
        view.picture.w = width * whole;
        view.picture.h = shown * whole;
    } else {
        const double scale = std::min(static_cast<double>(window_width) / width,
                                      static_cast<double>(window_height) / shown);
        view.picture.w = std::max(1, static_cast<int>(std::lround(width * scale)));
        view.picture.h = std::max(1, static_cast<int>(std::lround(shown * scale)));
    }
    view.picture.x = (window_width - view.picture.w) / 2;
    view.picture.y = (window_height - view.picture.h) / 2;
    // Tested against the 400 real lines, not the shown height. A 4:3 picture of 1280x960 is
    // therefore no whole multiple, since 960 / 400 is 2.4, and gets factors 2 across and 3 down,
    // each rounded up.
    const bool whole_multiple = view.picture.w % width == 0 && view.picture.h % height == 0 &&
                                view.picture.w / width == view.picture.h / height;
    if (view.picture.w < width || view.picture.h < height) {
        view.smooth = true;
    } else if (!whole_multiple) {
        view.enlarge_x = (view.picture.w + width - 1) / width;
        view.enlarge_y = (view.picture.h + height - 1) / height;
        view.smooth = true;
    }
    return view;
}

// The centre of the pixel the position lies in, where the picture is sampled for it.
void to_picture(const Viewport& viewport, float window_x, float window_y, float& x, float& y) {
    constexpr float centre = 0.5f;
    const float column = std::floor(window_x) + centre;
    const float row = std::floor(window_y) + centre;
    // Positions left of or above the rectangle give negative results; nothing is clamped here.
    x = (column - static_cast<float>(viewport.picture.x)) * width / static_cast<float>(viewport.picture.w);
    y = (row - static_cast<float>(viewport.picture.y)) * height / static_cast<float>(viewport.picture.h);
}
