// The runtime menu's picture over the demo: its items, the slots with a state of the same game, a
// damaged one and empty ones, the quick slot's thumbnail, time and frame, and the host keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "file_bytes.h"
#include "golden.h"
#include "guest_run.h"
#include "launcher/crc32.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A state's moment of making, set to a fixed one, with its checksum made again to match: the
// header (24 bytes), the tie as a 32-bit length and its bytes, the frame (32 bits), the moment.
void set_made_at(const fs::path& state, std::uint64_t seconds) {
    std::string bytes = file_bytes(state);
    ASSERT_GT(bytes.size(), 40u);
    const std::size_t tie_length = static_cast<std::uint8_t>(bytes[24]) | static_cast<std::uint8_t>(bytes[25]) << 8;
    const std::size_t at = 24 + 4 + tie_length + 4;
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = static_cast<char>(seconds >> (8 * i));
    const u32 crc = crc32(std::string_view(bytes).substr(24));
    for (int i = 0; i < 4; ++i)
        bytes[20 + i] = static_cast<char>(crc >> (8 * i));
    std::ofstream(state, std::ios::binary) << bytes;
}

TEST(MenuShot, OverTheDemoWithItsSlots) {
    const TempFolder home;
    const fs::path states = home / "states";
    fs::create_directories(states);
    const std::string demo = fs::path(QUORVEX_DEMO).parent_path().string();
    const std::string environment = "QUORVEX_HOME=" + shell_quote(home.path().string()) + " TZ=UTC ";
    const RunResult saved = run_quorvex(
        {"--data-dir", demo, "--headless-test", "61", "--save-state-at", "60", (states / "quick.state").string()},
        environment);
    ASSERT_EQ(saved.status, 0) << saved.output;
    set_made_at(states / "quick.state", 1765792800);  // 2025-12-15 10:00 UTC
    std::ofstream(states / "slot3.state", std::ios::binary) << "not a state";
    const fs::path shot = home / "menu.bmp";
    const RunResult r = run_quorvex({"--data-dir", demo, "--headless-test", "100"},
                                    environment + "QUORVEX_MENU_SHOT=" + shell_quote(shot.string()) + " ");
    ASSERT_EQ(r.status, 0) << r.output;
    expect_golden(shot, "menu_demo_f100.bmp");
}

}  // namespace
