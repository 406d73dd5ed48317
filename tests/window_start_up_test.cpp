// A windowed start-up that cannot get its window ends with the message and status 1, whatever
// else it had opened (here a real audio stream on SDL's dummy device), and never with a crash.

#include <gtest/gtest.h>

#include "guest_run.h"

TEST(WindowStartUp, FailuresEndWithTheMessageAndStatusOne) {
    struct Case {
        const char* what;
        const char* environment;
        const char* scale;
        const char* message;
    };
    const Case cases[] = {
        {"no video driver", "SDL_VIDEO_DRIVER=bogus ", "1", "[Main] SDL_InitSubSystem(VIDEO) failed: "},
        {"no renderer", "SDL_VIDEO_DRIVER=dummy SDL_RENDER_DRIVER=bogus ", "1", "[Main] SDL_CreateRenderer failed: "},
    };
    // A program that ends at once, so a window that does open ends the run instead of hanging it.
    const GameFolder game(guest_program("rep_edges"));
    for (const Case& c : cases) {
        const RunResult r = run_quorvex({"--data-dir", game.path().string(), "--scale", c.scale},
                                        std::string("SDL_AUDIO_DRIVER=dummy ") + c.environment);
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.output;
        EXPECT_EQ(r.lines_starting(c.message).size(), 1u) << c.what << "\n" << r.output;
        EXPECT_TRUE(r.lines_starting("[Main] Warning: audio").empty()) << c.what << "\n" << r.output;
    }
}

// A window larger than the screen (SDL's dummy display is 1024x768) opens at the largest scale that
// fits, and says so: the game's time is counted in frames, and a giant window slows them down.
TEST(WindowStartUp, ScalesPastTheScreenOpenAtTheLargestThatFits) {
    struct Case {
        const char* scale;
        const char* message;  // empty: none
    };
    const Case cases[] = {
        {"1", ""},
        {"2", "[Main] A window at scale 2 would not fit the screen (1024x768); using scale 1\n"},
        {"26", "[Main] A window at scale 26 would not fit the screen (1024x768); using scale 1\n"},
        {"99999999999", "[Main] A window at scale 2147483647 would not fit the screen (1024x768); using scale 1\n"},
    };
    const GameFolder game(guest_program("rep_edges"));
    for (const Case& c : cases) {
        const RunResult r = run_quorvex({"--data-dir", game.path().string(), "--scale", c.scale},
                                        "SDL_AUDIO_DRIVER=dummy SDL_VIDEO_DRIVER=dummy ");
        EXPECT_EQ(r.status, 0) << c.scale << "\n" << r.output;
        EXPECT_EQ(r.lines_starting("[Main] A window at scale").size(), c.message[0] ? 1u : 0u) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

// Without --data-dir a windowed run opens the launcher first, and one that cannot get its window
// says so and ends with status 1, writing no settings; a headless run never shows it and boots
// from "qrx2" under the working folder.
TEST(LauncherStartUp, WindowedRunsStartInTheLauncherHeadlessOnesInQrx2) {
    struct Case {
        const char* what;
        const char* environment;
        const char* args;
        int status;
        const char* message;  // the one line that must be there, or none
    };
    const Case cases[] = {
        {"no video driver", "SDL_VIDEO_DRIVER=bogus", "", 1, "[Launcher] SDL_InitSubSystem(VIDEO) failed: "},
        {"no renderer", "SDL_VIDEO_DRIVER=dummy SDL_RENDER_DRIVER=bogus", "--scale 3", 1, "[Launcher] "},
        {"headless", "SDL_VIDEO_DRIVER=bogus", "--headless-test 3", 0, nullptr},
    };
    const TempFolder folder;
    std::filesystem::create_directories(folder / "qrx2");
    std::filesystem::copy_file(guest_program("rep_edges"), folder / "qrx2" / "QRXSYS.EXE");
    for (const Case& c : cases) {
        const TempFolder home("quorvex-home-");
        const RunResult r = run_command("cd " + shell_quote(folder.path().string()) + " && SDL_AUDIO_DRIVER=dummy " +
                                        "QUORVEX_HOME=" + shell_quote(home.path().string()) + " " + c.environment +
                                        " " + program_command() + " " + c.args);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.output;
        EXPECT_EQ(r.lines_starting("[Launcher]").size(), c.message ? 1u : 0u) << c.what << "\n" << r.output;
        if (c.message) {
            EXPECT_EQ(r.lines_starting(c.message).size(), 1u) << c.what << "\n" << r.output;
        }
        EXPECT_TRUE(r.lines_starting("[Main] Failed to boot").empty()) << c.what << "\n" << r.output;
        EXPECT_FALSE(std::filesystem::exists(home / "launcher.cfg")) << c.what;
    }
}
