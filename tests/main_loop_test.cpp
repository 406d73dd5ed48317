// The main loop's frame rules, seen end to end: guest programs run headless by the real program.

#include <gtest/gtest.h>

#include <filesystem>

#include "guest_run.h"

namespace {

int count_lines(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

}  // namespace

TEST(MainLoop, GuestThatNeverPollsRunsTheWholeBudgetAndGetsTheRetraceAtInstruction115000) {
    const GameFolder game(guest_program("retrace_forced"));
    const RunResult r = game.run(2);
    ASSERT_EQ(r.status, 0) << r.output;
    // The read by instruction 115,000 sees the toggle (01h); the forced retrace follows it (09h).
    EXPECT_EQ(r.guest_lines(), std::vector<std::string>{"0901"});
    const auto status = r.lines_starting("[Headless]");
    ASSERT_EQ(status.size(), 2u);
    EXPECT_NE(status[0].find("frame=0 insns=120000 "), std::string::npos) << status[0];
    EXPECT_NE(status[1].find("frame=1 insns=240000 "), std::string::npos) << status[1];
}

TEST(MainLoop, TightPollingSeesTheRetraceOnTheFifthPollAndEndsTheFrameOnTheEighth) {
    const GameFolder game(guest_program("retrace_polling"));
    const RunResult r = game.run(2);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.guest_lines(), std::vector<std::string>{"0005"});
    // 2 set-up instructions, 5 polls of 4, the store and polls 6-8: the 8th ends frame 0.
    const auto status = r.lines_starting("[Headless] frame=0 ");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_NE(status[0].find(" insns=26 "), std::string::npos) << status[0];
}

TEST(MainLoop, TimerModelsOverSixtyFrames) {
    const GameFolder game(guest_program("timer_ticks"));
    struct Case {
        std::vector<std::string> options;
        int ticks;
    };
    // Real time: 0.3034 ticks per frame. Fast: frames 0, 3, ..., 57 plus one per 16 tick-word reads.
    // A tick raised at the end of a frame runs its handler in the next one, so the run has one
    // frame more than the sixty counted.
    const Case cases[] = {{{"--realtime-timer"}, 18}, {{}, 20 + 2}, {{"--fast-timer"}, 20 + 2}};
    for (const Case& c : cases) {
        const RunResult r = game.run(61, c.options);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(count_lines(r.guest_lines(), "tick"), c.ticks) << (c.options.empty() ? "" : c.options[0]);
    }
}

TEST(MainLoop, HeadlessRunReportsEveryHundredFramesAndTheLastOne) {
    const GameFolder game(guest_program("spin"));
    const TempFolder out;
    const std::string bmp = (out / "final.bmp").string();
    const RunResult r = game.run(250, {"--dump-frame", bmp});
    ASSERT_EQ(r.status, 0) << r.output;
    const auto status = r.lines_starting("[Headless]");
    ASSERT_EQ(status.size(), 4u) << r.output;
    const char* frames[] = {"frame=0 ", "frame=100 ", "frame=200 ", "frame=249 "};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(status[i].rfind(std::string("[Headless] ") + frames[i], 0), 0u) << status[i];
    // One white byte: eight pixels of colour 15.
    EXPECT_NE(status[0].find(" non_black=8/256000 "), std::string::npos) << status[0];
    EXPECT_EQ(r.lines_starting("[Main] Saved frame 250 to " + bmp).size(), 1u) << r.output;
    EXPECT_EQ(std::filesystem::file_size(bmp), 768054u);
}

TEST(MainLoop, EachReportMeasuresThePictureOfItsOwnFrame) {
    const GameFolder game(guest_program("frame_count"));
    const RunResult r = game.run(250);
    ASSERT_EQ(r.status, 0) << r.output;
    const auto status = r.lines_starting("[Headless]");
    ASSERT_EQ(status.size(), 4u) << r.output;
    // Frame k shows k + 1 white bytes, eight pixels each.
    const char* counts[] = {" non_black=8/", " non_black=808/", " non_black=1608/", " non_black=2000/"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NE(status[i].find(counts[i]), std::string::npos) << status[i];
}

TEST(MainLoop, DumpEveryNamesFramesByIndex) {
    const GameFolder game(guest_program("spin"));
    const TempFolder out;
    const RunResult r = game.run(120, {"--dump-every", "50", out.path().string()});
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"f000000.bmp", "f000050.bmp", "f000100.bmp"}));
}

TEST(MainLoop, FailedFinalDumpIsReportedAndDoesNotChangeTheExitStatus) {
    const GameFolder game(guest_program("spin"));
    const std::string bmp = (game / "missing" / "frame.bmp").string();
    const RunResult r = game.run(1, {"--dump-frame", bmp});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines_starting("[Main] Failed to save frame to " + bmp).size(), 1u) << r.output;
    EXPECT_FALSE(std::filesystem::exists(game / "missing"));
}
