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
        {"wider than 16384 pixels", "SDL_VIDEO_DRIVER=dummy ", "26", "[Main] SDL_CreateWindow failed: "},
        {"640 x scale past the int range", "SDL_VIDEO_DRIVER=dummy ", "3355445", "[Main] SDL_CreateWindow failed: "},
        {"scale past the int range", "SDL_VIDEO_DRIVER=dummy ", "99999999999", "[Main] SDL_CreateWindow failed: "},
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
