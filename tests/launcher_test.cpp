// The launcher's picture and input, drawn by SDL's software renderer into a 1280x800 surface
// exactly as into its window, with events handed in as the window's loop hands them over:
// hover and click rules, keys, the scale and display choices, the folder hand-off from another
// thread and the install it starts.

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "golden.h"
#include "host_path.h"
#include "launcher/folder_hand_off.h"
#include "launcher/folders.h"
#include "launcher/launcher.h"
#include "launcher_fixture.h"
#include "scoped_variable.h"

using launcher_fixture::put;
namespace fs = std::filesystem;

namespace {

constexpr u32 normal_fill = 0x5A0F0C, normal_hovered = 0x7A2A22;
constexpr u32 accent_fill = 0xC89C48, accent_hovered = 0xE8C070;
constexpr u32 disabled_fill = 0x2A1A16;

enum class State { not_installed, installed, needs_update };

// The buttons by their rectangles in the 640x400 space.
struct Button {
    float x, y, width;
};
constexpr Button folder_button = {76, 236, 220};
constexpr Button scale_button = {220, 276, 140};
constexpr Button display_button = {220, 308, 140};
constexpr Button play_button = {444, 236, 120};
constexpr Button quit_button = {444, 276, 120};

class LauncherScreen : public ::testing::Test {
public:  // the cases of a table drive the fixture through a reference
    LauncherScreen() {
        surface = SDL_CreateSurface(1280, 800, SDL_PIXELFORMAT_XRGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        launcher.emplace(renderer, nullptr, settings);
    }
    ~LauncherScreen() override {
        launcher.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
        take_picked_folder();  // a test that failed early may leave its pick behind
    }

    void set_state(State state) {
        const fs::path game = home / "game";
        fs::remove_all(game);
        if (state == State::not_installed)
            return;
        for (const char* name : {"QRX.EXE", "QRXSYS.EXE", "A.CHA"})
            put(game / name, "");
        put(game / "install.ok", state == State::installed ? patch_fingerprint() : "an older patch set\n");
    }

    Launcher::Outcome frame() {
        const Launcher::Outcome outcome = launcher->draw_frame();
        SDL_FlushRenderer(renderer);
        return outcome;
    }

    // The colour at a point of the 640x400 space, as 0xRRGGBB.
    u32 at(float x, float y) const {
        Uint8 r, g, b, a;
        SDL_ReadSurfacePixel(surface, static_cast<int>(x * 2), static_cast<int>(y * 2), &r, &g, &b, &a);
        return static_cast<u32>(r) << 16 | static_cast<u32>(g) << 8 | b;
    }
    // A point of a button's fill, clear of its outline and label.
    u32 fill_of(const Button& button) const { return at(button.x + 3, button.y + 3); }

    // How many pixels of the colour a band of text lines (in the 640x400 space) holds.
    int count_in_rows(float top, float bottom, u32 colour) const {
        int count = 0;
        for (int y = static_cast<int>(top * 2); y < static_cast<int>(bottom * 2); ++y)
            for (int x = 0; x < surface->w; ++x) {
                Uint8 r, g, b, a;
                SDL_ReadSurfacePixel(surface, x, y, &r, &g, &b, &a);
                count += (static_cast<u32>(r) << 16 | static_cast<u32>(g) << 8 | b) == colour;
            }
        return count;
    }
    int status_pixels(u32 colour) const { return count_in_rows(346, 362, colour); }

    void send(const SDL_Event& event) { launcher->handle_event(event); }
    void move_to(float x, float y) {
        SDL_Event event{};
        event.type = SDL_EVENT_MOUSE_MOTION;
        event.motion.x = x;
        event.motion.y = y;
        send(event);
    }
    void release(float x, float y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event event{};
        event.type = SDL_EVENT_MOUSE_BUTTON_UP;
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        send(event);
    }
    void click(const Button& button) { release(button.x + 10, button.y + 10); }
    void pad(SDL_GamepadButton button) {
        SDL_Event event{};
        event.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
        event.gbutton.button = static_cast<Uint8>(button);
        event.gbutton.down = true;
        send(event);
    }
    void key(SDL_Keycode key, bool repeat = false) {
        SDL_Event event{};
        event.type = SDL_EVENT_KEY_DOWN;
        event.key.key = key;
        event.key.repeat = repeat;
        send(event);
    }

    TempFolder home{"quorvex-home-"};
    ScopedVariable home_variable{"QUORVEX_HOME", home.path().string()};
    LaunchSettings settings;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::optional<Launcher> launcher;
};

}  // namespace

// Before the pointer first moves nothing is lit; then exactly the enabled button whose
// rectangle (left and top edges in, right and bottom out) holds the pointer is.
TEST_F(LauncherScreen, HoverFollowsThePointerOverEnabledButtonsOnly) {
    set_state(State::installed);
    frame();
    EXPECT_EQ(fill_of(folder_button), normal_fill);
    EXPECT_EQ(fill_of(play_button), accent_fill);
    struct Case {
        float x, y;
        const Button* button;
        u32 expected;
    };
    const Case cases[] = {
        {76, 236, &folder_button, normal_hovered},      {295.5f, 261.5f, &folder_button, normal_hovered},
        {296, 240, &folder_button, normal_fill},        {100, 262, &folder_button, normal_fill},
        {75.9f, 240, &folder_button, normal_fill},      {444, 236, &play_button, accent_hovered},
        {563, 261, &play_button, accent_hovered},       {564, 240, &play_button, accent_fill},
        {500, 280, &quit_button, normal_hovered},       {300, 320, &display_button, normal_hovered},
        {300, 320, &scale_button, normal_fill},
    };
    for (const Case& c : cases) {
        move_to(c.x, c.y);
        frame();
        EXPECT_EQ(fill_of(*c.button), c.expected) << c.x << ',' << c.y;
    }
    // Disabled buttons never light: Play without the game, the scale while fullscreen.
    set_state(State::not_installed);
    settings.fullscreen = true;
    for (const Button* button : {&play_button, &scale_button}) {
        move_to(button->x + 5, button->y + 5);
        frame();
        EXPECT_EQ(fill_of(*button), disabled_fill);
    }
}

// What a frame's events ask for: clicks count where the left button is released, Return only
// with the game installed, Escape and a close request always quit.
TEST_F(LauncherScreen, EventsAndButtonsEndTheLauncherAsThePlayerAsks) {
    using Outcome = Launcher::Outcome;
    struct Case {
        const char* what;
        State state;
        std::function<void(LauncherScreen&)> events;
        Outcome outcome;
    };
    const auto close = [](LauncherScreen& t) {
        SDL_Event event{};
        event.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
        t.send(event);
    };
    const Case cases[] = {
        {"nothing", State::installed, [](LauncherScreen&) {}, Outcome::go_on},
        {"Escape", State::not_installed, [](LauncherScreen& t) { t.key(SDLK_ESCAPE); }, Outcome::quit},
        {"close request", State::installed, close, Outcome::quit},
        {"Return, installed", State::installed, [](LauncherScreen& t) { t.key(SDLK_RETURN); }, Outcome::play},
        {"Return repeated", State::installed, [](LauncherScreen& t) { t.key(SDLK_RETURN, true); }, Outcome::play},
        {"Return, not installed", State::not_installed, [](LauncherScreen& t) { t.key(SDLK_RETURN); },
         Outcome::go_on},
        {"Return, update needed", State::needs_update, [](LauncherScreen& t) { t.key(SDLK_RETURN); },
         Outcome::go_on},
        {"keypad Enter", State::installed, [](LauncherScreen& t) { t.key(SDLK_KP_ENTER); }, Outcome::go_on},
        {"pad South, installed", State::installed, [](LauncherScreen& t) { t.pad(SDL_GAMEPAD_BUTTON_SOUTH); },
         Outcome::play},
        {"pad South, not installed", State::not_installed,
         [](LauncherScreen& t) { t.pad(SDL_GAMEPAD_BUTTON_SOUTH); }, Outcome::go_on},
        {"pad East", State::installed, [](LauncherScreen& t) { t.pad(SDL_GAMEPAD_BUTTON_EAST); }, Outcome::quit},
        {"pad Back", State::installed, [](LauncherScreen& t) { t.pad(SDL_GAMEPAD_BUTTON_BACK); }, Outcome::quit},
        {"pad North", State::installed, [](LauncherScreen& t) { t.pad(SDL_GAMEPAD_BUTTON_NORTH); }, Outcome::go_on},
        {"Play", State::installed, [](LauncherScreen& t) { t.click(play_button); }, Outcome::play},
        {"Play, not installed", State::not_installed, [](LauncherScreen& t) { t.click(play_button); },
         Outcome::go_on},
        {"Quit", State::not_installed, [](LauncherScreen& t) { t.click(quit_button); }, Outcome::quit},
        {"right button on Quit", State::installed,
         [](LauncherScreen& t) { t.release(450, 280, SDL_BUTTON_RIGHT); }, Outcome::go_on},
        // The press went down on Play; only where the button comes up counts.
        {"pointer on Play, released beside it", State::installed,
         [](LauncherScreen& t) {
             t.move_to(450, 240);
             t.release(440, 240);
         },
         Outcome::go_on},
        {"pointer beside Play, released on it", State::installed,
         [](LauncherScreen& t) {
             t.move_to(440, 240);
             t.release(450, 240);
         },
         Outcome::play},
    };
    for (const Case& c : cases) {
        set_state(c.state);
        c.events(*this);
        EXPECT_EQ(frame(), c.outcome) << c.what;
        // The frame's click and keys are forgotten with it.
        EXPECT_EQ(frame(), Outcome::go_on) << c.what;
    }
}

// The scale cycles 1, 2, 3, 4, 1 from whatever it was; fullscreen disables it, and the display
// button toggles either way.
TEST_F(LauncherScreen, ScaleAndDisplayButtons) {
    settings.scale = 30;
    const int expected_scales[] = {3, 4, 1, 2, 3};
    for (int expected : expected_scales) {
        click(scale_button);
        frame();
        EXPECT_EQ(settings.scale, expected);
    }
    click(display_button);
    frame();
    EXPECT_TRUE(settings.fullscreen);
    click(scale_button);
    frame();
    EXPECT_EQ(settings.scale, 3);
    EXPECT_EQ(fill_of(scale_button), disabled_fill);
    click(display_button);
    frame();
    EXPECT_FALSE(settings.fullscreen);
    click(scale_button);
    frame();
    EXPECT_EQ(settings.scale, 4);
}

// A folder handed over from the dialog's thread shows "Installing..." for one frame with the
// folder and play buttons disabled; the next frame installs, and a failure is shown in the status
// line while Play stays as the install state has it.
TEST_F(LauncherScreen, PickedFolderInstallsOnTheFrameAfterItShows) {
    set_state(State::installed);
    const TempFolder not_the_game;
    std::thread dialog([&] {
        const std::string path = not_the_game.path().string();
        const char* const paths[] = {path.c_str(), nullptr};
        hand_over_picked_folder(nullptr, paths, -1);
    });
    dialog.join();
    frame();
    EXPECT_EQ(fill_of(folder_button), disabled_fill);
    EXPECT_EQ(fill_of(play_button), disabled_fill);
    EXPECT_GT(status_pixels(Launcher::text_colour), 0);
    EXPECT_EQ(status_pixels(Launcher::failure_colour), 0);

    frame();
    EXPECT_EQ(fill_of(folder_button), normal_fill);
    EXPECT_EQ(fill_of(play_button), accent_fill);
    EXPECT_EQ(status_pixels(Launcher::text_colour), 0);
    EXPECT_GT(status_pixels(Launcher::failure_colour), 0);
    EXPECT_TRUE(is_installed());
}

// A cancelled dialog or one that failed hands nothing over: SDL passes no list, an empty list,
// or (its zenity back end, on cancel) a list of one empty path.
TEST_F(LauncherScreen, CancelledDialogChangesNothing) {
    const char* const empty_list[] = {nullptr};
    const char* const empty_path[] = {"", nullptr};
    for (const char* const* paths : {static_cast<const char* const*>(nullptr), empty_list, empty_path}) {
        hand_over_picked_folder(nullptr, paths, -1);
        EXPECT_FALSE(take_picked_folder().has_value());
    }
    frame();
    EXPECT_EQ(fill_of(folder_button), normal_fill);
    EXPECT_EQ(status_pixels(Launcher::text_colour), 0);
}

// Each byte is one glyph: a two-byte UTF-8 letter shows as two "?".
TEST_F(LauncherScreen, BytesOutsideTheFontAreQuestionMarks) {
    const auto drawn = [&](const char* text) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        launcher->draw_text(text, 10, 10, 0xFFFFFF, 2);
        SDL_FlushRenderer(renderer);
        std::vector<u32> pixels;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                pixels.push_back(at(static_cast<float>(x) / 2, static_cast<float>(y) / 2));
        return pixels;
    };
    const std::vector<u32> question_marks = drawn("??");
    EXPECT_EQ(drawn("\xC3\xA9"), question_marks);
    EXPECT_EQ(drawn("\x7F\x1F"), question_marks);
    EXPECT_NE(drawn("?!"), question_marks);
}

// A failed install's message is longer than the line: it runs past the right edge, unwrapped.
TEST_F(LauncherScreen, GoldenFrameWithAStatusPastTheRightEdge) {
    const TempFolder not_the_game;
    const std::string path = not_the_game.path().string();
    const char* const paths[] = {path.c_str(), nullptr};
    hand_over_picked_folder(nullptr, paths, -1);
    frame();
    frame();
    const TempFolder out;
    SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
    ASSERT_NE(shot, nullptr) << SDL_GetError();
    SDL_SaveBMP(shot, utf8_text(out / "launcher.bmp").c_str());
    SDL_DestroySurface(shot);
    expect_golden(out / "launcher.bmp", "launcher_long_status.bmp");
}
