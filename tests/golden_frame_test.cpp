// Golden frames: guest programs draw through the ports and the A000h window, the real program
// runs them headless and dumps the last frame, and the BMP must equal the checked-in one byte for
// byte. After a deliberate change, re-bless with QUORVEX_BLESS=1 and review the new pictures.

#include <gtest/gtest.h>

#include <filesystem>

#include "golden.h"
#include "guest_run.h"

namespace {

void expect_golden_frame(const std::filesystem::path& program, int frames, const std::string& golden_name) {
    const GameFolder game(program);
    const TempFolder out;
    const std::filesystem::path frame = out / "frame.bmp";
    const RunResult r = game.run(frames, {"--dump-frame", frame.string()});
    ASSERT_EQ(r.status, 0) << r.output;
    expect_golden(frame, golden_name);
}

}  // namespace

TEST(GoldenFrame, DemoAfterItsStripesBoxesCaptionCopyAndNinetyFramesOfAnimation) {
    expect_golden_frame(QUORVEX_DEMO, 100, "demo_f100.bmp");
}

TEST(GoldenFrame, PaletteRegistersDacPathsAndStartAddressWrap) {
    expect_golden_frame(guest_program("palette_scroll"), 2, "palette_scroll.bmp");
}
