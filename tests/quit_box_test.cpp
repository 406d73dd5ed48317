// The quit box as drawn into a frame: text placement and glyphs, the outline's edge rule, the
// buttons' hover rectangles, and the whole box as a golden frame over the demo's last picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "golden.h"
#include "guest_run.h"
#include "overlay/overlay_drawing.h"
#include "overlay/quit_box.h"
#include "video/vga_adapter.h"

namespace {

constexpr int width = VgaAdapter::frame_width;
constexpr int height = VgaAdapter::frame_height;
constexpr u32 black = 0xFF000000;
constexpr u32 ink = 0xFF123456;

struct Frame {
    std::vector<u32> pixels = std::vector<u32>(width * height, black);
    u32 at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    // Columns holding at least one pixel of the colour, as [first, last]; -1s when there are none.
    std::pair<int, int> columns_of(u32 colour) const {
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                if (at(x, y) == colour) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return {first, last};
    }
    int count(u32 colour) const { return static_cast<int>(std::count(pixels.begin(), pixels.end(), colour)); }
};

}  // namespace

// Each text of the box begins at centre - 4 x length; its first glyph has a lit left column.
TEST(QuitBox, TextsStartFourPixelsPerCharacterLeftOfTheirCentre) {
    struct Case {
        const char* text;
        int centre_x;
        int first_x;
    };
    const Case cases[] = {
        {"Quit Quorvex II?", 320, 256},
        {"Progress since your last save is lost.", 320, 168},
        {"Quit (Enter)", 245, 197},
        {"Back (Esc)", 395, 355},
    };
    for (const Case& c : cases) {
        Frame f;
        draw_text(f.pixels, c.text, c.centre_x, 100, ink);
        EXPECT_EQ(f.columns_of(ink).first, c.first_x) << c.text;
        for (int x = 0; x < width; ++x)  // nothing above or below the 16 rows
            EXPECT_TRUE(f.at(x, 99) == black && f.at(x, 116) == black) << c.text << " at x " << x;
    }
}

TEST(QuitBox, BytesOutsideThePrintableRangeDrawTheQuestionMark) {
    Frame question;
    draw_text(question.pixels, "?", 100, 50, ink);
    for (const char c : {'\x00', '\x1F', '\x7F', '\xE9'}) {
        Frame f;
        draw_text(f.pixels, std::string_view(&c, 1), 100, 50, ink);
        EXPECT_EQ(f.pixels, question.pixels) << int{static_cast<unsigned char>(c)};
    }
    Frame space;
    draw_text(space.pixels, " ", 100, 50, ink);
    EXPECT_EQ(space.count(ink), 0);
}

// "WW" centred on 640: the first W fills columns 632-638, the second lies wholly past the edge and
// is skipped rather than wrapping into the next rows.
TEST(QuitBox, TextPastTheRightEdgeIsSkipped) {
    Frame f;
    draw_text(f.pixels, "WW", 640, 20, ink);
    EXPECT_EQ(f.columns_of(ink), std::make_pair(632, 638));
    Frame one;
    draw_text(one.pixels, "W", 636, 20, ink);
    EXPECT_EQ(f.pixels, one.pixels);
}

TEST(QuitBox, OutlineDrawsItsRightColumnOnlyInsideTheFrame) {
    struct Case {
        int x, w;
        int last_column;  // of the top row
        bool right_column;
    };
    const Case cases[] = {{100, 30, 129, true}, {590, 50, 639, true}, {600, 50, 639, false}};
    for (const Case& c : cases) {
        Frame f;
        draw_outline(f.pixels, c.x, 10, c.w, 5, ink);
        EXPECT_EQ(f.columns_of(ink), std::make_pair(c.x, c.last_column)) << c.x;
        for (int x = c.x; x <= c.last_column; ++x)
            EXPECT_TRUE(f.at(x, 10) == ink && f.at(x, 14) == ink) << c.x << ": column " << x;
        for (int y = 11; y < 14; ++y) {
            EXPECT_EQ(f.at(c.x, y), ink);
            EXPECT_EQ(f.at(c.last_column, y) == ink, c.right_column) << c.x;
        }
        EXPECT_EQ(f.at(0, 11), black) << c.x;  // nothing wrapped into the next row
        EXPECT_EQ(f.count(ink), 2 * (c.last_column - c.x + 1) + 3 * (c.right_column ? 2 : 1)) << c.x;
    }
}

TEST(QuitBox, ButtonsAreHitInsideTheirFillRectanglesInclusive) {
    struct Case {
        int x, y;
        QuitBoxButton button;
    };
    const Case cases[] = {
        {180, 216, QuitBoxButton::quit}, {309, 237, QuitBoxButton::quit}, {250, 226, QuitBoxButton::quit},
        {179, 226, QuitBoxButton::none}, {310, 226, QuitBoxButton::none}, {320, 226, QuitBoxButton::none},
        {250, 215, QuitBoxButton::none}, {250, 238, QuitBoxButton::none}, {330, 216, QuitBoxButton::back},
        {459, 237, QuitBoxButton::back}, {460, 226, QuitBoxButton::none}, {-250, 226, QuitBoxButton::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quit_box_button_at(c.x, c.y), c.button) << c.x << ',' << c.y;
}

// Over pure white the backdrop is a quarter of each channel; the button under the pointer lights.
TEST(QuitBox, BackdropPanelAndHoverColours) {
    struct Case {
        int pointer_x, pointer_y;
        u32 quit_fill, back_fill;
    };
    const Case cases[] = {
        {320, 200, 0xFFC89C48, 0xFF5A0F0C},
        {250, 226, 0xFFE8C070, 0xFF5A0F0C},
        {459, 237, 0xFFC89C48, 0xFF7A2A22},
        {320, 226, 0xFFC89C48, 0xFF5A0F0C},
    };
    for (const Case& c : cases) {
        Frame f;
        std::fill(f.pixels.begin(), f.pixels.end(), 0xFFFFFFFF);
        draw_quit_box(f.pixels, c.pointer_x, c.pointer_y);
        EXPECT_EQ(f.at(0, 0), 0xFF3F3F3Fu);
        EXPECT_EQ(f.at(159, 200), 0xFF3F3F3Fu);
        EXPECT_EQ(f.at(160, 140), 0xFFD8B060u);  // the panel's border
        EXPECT_EQ(f.at(170, 145), 0xFF5A0F0Cu);  // the panel
        EXPECT_EQ(f.at(180, 216), 0xFFF0D78Au);  // Quit's border
        EXPECT_EQ(f.at(182, 218), c.quit_fill) << c.pointer_x << ',' << c.pointer_y;
        EXPECT_EQ(f.at(330, 216), 0xFFD8B060u);  // Back's border
        EXPECT_EQ(f.at(332, 218), c.back_fill) << c.pointer_x << ',' << c.pointer_y;
        EXPECT_EQ(f.at(480, 252), 0xFF3F3F3Fu);
    }
}

// The snapshot at the end of a headless run shows the box over the demo's last picture, neither
// button lit with the pointer at its starting (320, 200); the final dump beside it is untouched.
TEST(QuitBox, SnapshotOfAHeadlessRunIsTheGoldenFrame) {
    const GameFolder game(QUORVEX_DEMO);
    const TempFolder out;
    const std::filesystem::path shot = out / "quit box.bmp";
    const std::filesystem::path frame = out / "frame.bmp";
    const RunResult r = run_quorvex({"--data-dir", game.path().string(), "--headless-test", "100", "--dump-frame",
                                     frame.string()},
                                    "QUORVEX_QUITBOX_SHOT=" + shell_quote(shot.string()) + " ");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(file_bytes(frame) == file_bytes(std::filesystem::path(QUORVEX_TEST_DATA) / "golden" / "demo_f100.bmp"));
    expect_golden(shot, "quit_box_demo_f100.bmp");
}

// A snapshot path that cannot be written prints nothing and leaves the status alone; so does a
// run that ends early, whose last picture is then composed for the snapshot.
TEST(QuitBox, SnapshotToAnUnwritablePathChangesNothing) {
    const GameFolder game(guest_program("rep_edges"));
    const RunResult plain = game.run(5);
    const RunResult r = run_quorvex({"--data-dir", game.path().string(), "--headless-test", "5"},
                                    "QUORVEX_QUITBOX_SHOT=" + shell_quote((game / "no such folder" / "x.bmp").string()) + " ");
    EXPECT_EQ(r.status, plain.status);
    EXPECT_EQ(r.output, plain.output);
}
