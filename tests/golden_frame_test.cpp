// Golden frames: guest programs draw through the ports and the A000h window, the real program
// runs them headless and dumps the last frame, and the BMP must equal the checked-in one byte for
// byte. After a deliberate change, re-bless with QUORVEX_BLESS=1 and review the new pictures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "guest_run.h"

namespace {

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void expect_golden_frame(const std::filesystem::path& program, int frames, const std::string& golden_name) {
    const GameFolder game(program);
    const TempFolder out;
    const std::filesystem::path frame = out / "frame.bmp";
    const RunResult r = game.run(frames, {"--dump-frame", frame.string()});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::filesystem::path golden = std::filesystem::path(QUORVEX_TEST_DATA) / "golden" / golden_name;
    if (std::getenv("QUORVEX_BLESS")) {
        std::filesystem::copy_file(frame, golden, std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "blessed " << golden;
    }
    ASSERT_TRUE(std::filesystem::exists(golden)) << "no golden frame; run with QUORVEX_BLESS=1";
    EXPECT_TRUE(file_bytes(frame) == file_bytes(golden)) << golden << " differs from " << program;
}

}  // namespace

TEST(GoldenFrame, DemoAfterItsStripesBoxesCaptionCopyAndNinetyFramesOfAnimation) {
    expect_golden_frame(QUORVEX_DEMO, 100, "demo_f100.bmp");
}

TEST(GoldenFrame, PaletteRegistersDacPathsAndStartAddressWrap) {
    expect_golden_frame(guest_program("palette_scroll"), 2, "palette_scroll.bmp");
}
