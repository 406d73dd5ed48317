// Long texts over the game, a reason at the end of a path read whole: wrapped at spaces, and a
// notice bar as tall as its lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay/notice_bar.h"
#include "overlay/overlay_drawing.h"
#include "shell/runtime_menu.h"
#include "video/vga_adapter.h"

namespace {

using Lines = std::vector<std::string>;

TEST(OverlayText, WrapsAtTheLastSpaceThatFits) {
    struct Case {
        const char* text;
        int columns;
        Lines lines;
    };
    const Case cases[] = {
        {"", 10, {""}},
        {"fits", 10, {"fits"}},
        {"exactly 10", 10, {"exactly 10"}},
        {"one two three", 7, {"one two", "three"}},
        {"a/path/longer/than/a/line: No space", 10, {"a/path/lon", "ger/than/a", "/line: No", "space"}},
        {"Couldn't save: No space left on device", 14, {"Couldn't save:", "No space left", "on device"}},
        {" leading", 4, {" lea", "ding"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrap_text(c.text, c.columns), c.lines) << c.text;
}

std::vector<u32> frame_of(u32 colour) {
    return std::vector<u32>(VgaAdapter::frame_width * VgaAdapter::frame_height, colour);
}

// A notice of one line keeps its 20-pixel bar; a longer one grows upwards, and its last words
// stand at the start of its last line.
TEST(OverlayText, ANoticeBarIsAsTallAsItsLines) {
    const u32 game = 0xFF204060u;
    std::vector<u32> one = frame_of(game);
    draw_notice(one, "Saved frame 40 to Quick");
    EXPECT_EQ(one[379 * VgaAdapter::frame_width], game);
    EXPECT_EQ(one[380 * VgaAdapter::frame_width], 0xFF000000u);

    std::vector<u32> two = frame_of(game);
    draw_notice(two, std::string(70, 'a') + " No space left on device");  // 79 columns, then the rest
    EXPECT_EQ(two[361 * VgaAdapter::frame_width], game);
    EXPECT_EQ(two[362 * VgaAdapter::frame_width], 0xFF000000u);
    std::vector<u32> expected = frame_of(0xFF000000u);
    draw_text_from(expected, "left on device", 6, 382, overlay_cream);
    for (int y = 380; y < VgaAdapter::frame_height; ++y)
        for (int x = 0; x < VgaAdapter::frame_width; ++x)
            ASSERT_EQ(two[y * VgaAdapter::frame_width + x], expected[y * VgaAdapter::frame_width + x]) << x << "," << y;
}

// The menu's status that needs more than a line ends at the panel's foot, every line inside it.
TEST(OverlayText, TheMenusLongStatusStaysInsideItsPanel) {
    RuntimeMenu menu;
    menu.open({}, {});
    std::vector<u32> short_status = frame_of(0xFF000000u);
    menu.status = "Saved frame 40 to Quick";
    menu.draw(short_status);
    menu.status = "Couldn't save to Quick: " + std::string(120, 'r') + " device";
    std::vector<u32> long_status = frame_of(0xFF000000u);
    menu.draw(long_status);
    int cream_rows = 0;
    for (int y = 300; y < VgaAdapter::frame_height; ++y) {
        bool cream = false;
        for (int x = 0; x < VgaAdapter::frame_width; ++x) {
            const bool here = long_status[y * VgaAdapter::frame_width + x] == overlay_cream;
            EXPECT_FALSE(here && (x < 40 || x >= 600 || y >= 388)) << x << "," << y;
            cream = cream || here;
        }
        cream_rows += cream;
    }
    EXPECT_GT(cream_rows, 2 * 12);  // three lines of glyphs, not one
}

}  // namespace
