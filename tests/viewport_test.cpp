// Where the picture lands in the window, in each mode, and how window pixels map back onto it.

#include "shell/viewport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Viewport, PlacesThePicture) {
    struct Case {
        int window_w, window_h;
        Aspect aspect;
        bool integer_scaling;
        Viewport expected;
    };
    using enum Aspect;
    const Case cases[] = {
        {1280, 800, square, false, {{0, 0, 1280, 800}, 1, 1, false}},
        // Not a whole multiple: doubled, then brought down smoothly, with no seam.
        {641, 401, square, false, {{0, 0, 641, 401}, 2, 2, true}},
        {700, 438, square, false, {{0, 0, 700, 438}, 2, 2, true}},
        {700, 500, square, false, {{0, 31, 700, 438}, 2, 2, true}},
        {1366, 768, square, false, {{68, 0, 1229, 768}, 2, 2, true}},
        {800, 600, square, false, {{0, 50, 800, 500}, 2, 2, true}},
        {320, 200, square, false, {{0, 0, 320, 200}, 1, 1, true}},  // smaller: every line blended in
        {1920, 1080, square, true, {{320, 140, 1280, 800}, 1, 1, false}},
        {1920, 1200, square, true, {{0, 0, 1920, 1200}, 1, 1, false}},
        {500, 300, square, true, {{10, 0, 480, 300}, 1, 1, true}},  // no whole multiple fits
        {640, 480, four_by_three, false, {{0, 0, 640, 480}, 1, 2, true}},
        {1280, 960, four_by_three, false, {{0, 0, 1280, 960}, 2, 3, true}},
        {1920, 1080, four_by_three, false, {{240, 0, 1440, 1080}, 3, 3, true}},
        {1920, 1080, four_by_three, true, {{320, 60, 1280, 960}, 2, 3, true}},
        {2560, 1600, four_by_three, false, {{213, 0, 2133, 1600}, 4, 4, true}},
    };
    for (const Case& c : cases) {
        const Viewport v = fit_picture(c.window_w, c.window_h, c.aspect, c.integer_scaling);
        EXPECT_EQ(v.picture, c.expected.picture) << c.window_w << 'x' << c.window_h << ' ' << static_cast<int>(c.aspect);
        EXPECT_EQ(v.enlarge_x, c.expected.enlarge_x) << c.window_w << 'x' << c.window_h;
        EXPECT_EQ(v.enlarge_y, c.expected.enlarge_y) << c.window_w << 'x' << c.window_h;
        EXPECT_EQ(v.smooth, c.expected.smooth) << c.window_w << 'x' << c.window_h;
    }
}

// A window pixel names the picture's pixel sampled at its centre, the one it shows.
TEST(Viewport, WindowPixelsMapOntoThePicture) {
    struct Case {
        int window_w, window_h;
        Aspect aspect;
        float window_x, window_y;
        int x, y;
    };
    const Case cases[] = {
        {1366, 768, Aspect::square, 68, 0, 0, 0},
        {1366, 768, Aspect::square, 68 + 1228, 767, 639, 399},
        {1366, 768, Aspect::square, 67, 384, -1, 200},  // left of the picture: past its edge
        {700, 438, Aspect::square, 1, 1, 1, 1},
        {700, 438, Aspect::square, 1.9f, 1.9f, 1, 1},  // anywhere in the pixel
        {700, 438, Aspect::square, 699, 437, 639, 399},
        {640, 480, Aspect::four_by_three, 639, 479, 639, 399},
        {640, 480, Aspect::four_by_three, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        const Viewport v = fit_picture(c.window_w, c.window_h, c.aspect, false);
        float x = 0, y = 0;
        to_picture(v, c.window_x, c.window_y, x, y);
        EXPECT_EQ(static_cast<int>(std::floor(x)), c.x) << c.window_w << "x" << c.window_h << " " << c.window_x;
        EXPECT_EQ(static_cast<int>(std::floor(y)), c.y) << c.window_w << "x" << c.window_h << " " << c.window_y;
    }
}

}  // namespace
