// Gamepads through SDL's virtual joystick API and the window's real event loop: plugged in, every
// mapped control reaching the game as its scan codes or mouse state, the quit box and the menu
// driven by the pad, and a pad pulled out mid-press letting go of what it held.

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <memory>
#include <vector>

#include "scoped_variable.h"
#include "shell/presenter.h"
#include "temp_folder.h"
#include "whole_machine.h"

namespace {

class Gamepad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(presenter.open(1, false, Aspect::square, false)) << SDL_GetError();
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.name = "test pad";
        id = SDL_AttachVirtualJoystick(&desc);
        ASSERT_NE(id, 0u) << SDL_GetError();
        joystick = SDL_OpenJoystick(id);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        pump();
    }
    void TearDown() override {
        if (joystick)
            SDL_CloseJoystick(joystick);
        if (id)
            SDL_DetachVirtualJoystick(id);
    }

    // One host frame's events, handled and delivered to the guest.
    void poll() {
        presenter.poll_events(m->loop);
        m->deliver_input();
    }
    // The pad's new state, read and handled: a virtual pad's events can take a second pass.
    void pump() {
        SDL_UpdateJoysticks();
        for (int pass = 0; pass < 3; ++pass)
            poll();
    }
    void button(SDL_GamepadButton b, bool down) {
        SDL_SetJoystickVirtualButton(joystick, b, down);
        pump();
    }
    void axis(SDL_GamepadAxis a, Sint16 value) {
        SDL_SetJoystickVirtualAxis(joystick, a, value);
        pump();
    }
    std::vector<u8> codes() {
        std::vector<u8> taken(m->dos.keyboard.scan_codes.begin(), m->dos.keyboard.scan_codes.end());
        m->dos.keyboard.scan_codes.clear();
        return taken;
    }

    TempFolder home;
    ScopedVariable home_variable{"QUORVEX_HOME", home.path().string()};
    ScopedVariable video{"SDL_VIDEO_DRIVER", std::string("dummy")};
    std::unique_ptr<WholeMachine> m = std::make_unique<WholeMachine>();
    Presenter presenter{m->loop.input};
    SDL_JoystickID id = 0;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(Gamepad, ButtonsAndTheLeftStickAreTheGamesKeys) {
    struct Case {
        SDL_GamepadButton button;
        std::vector<u8> codes;  // press, then release
    };
    const Case cases[] = {
        {SDL_GAMEPAD_BUTTON_SOUTH, {0x1C, 0x9C}},      {SDL_GAMEPAD_BUTTON_EAST, {0x01, 0x81}},
        {SDL_GAMEPAD_BUTTON_WEST, {0x39, 0xB9}},       {SDL_GAMEPAD_BUTTON_DPAD_UP, {0x48, 0xC8}},
        {SDL_GAMEPAD_BUTTON_DPAD_DOWN, {0x50, 0xD0}},  {SDL_GAMEPAD_BUTTON_DPAD_LEFT, {0x4B, 0xCB}},
        {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, {0x4D, 0xCD}}, {SDL_GAMEPAD_BUTTON_NORTH, {}},
    };
    for (const Case& c : cases) {
        button(c.button, true);
        button(c.button, false);
        EXPECT_EQ(codes(), c.codes) << SDL_GetGamepadStringForButton(c.button);
    }
    EXPECT_FALSE(m->loop.quit_box_open);  // East is the game's Escape, not the box
    axis(SDL_GAMEPAD_AXIS_LEFTX, -30000);
    axis(SDL_GAMEPAD_AXIS_LEFTX, -20000);  // still leaning
    axis(SDL_GAMEPAD_AXIS_LEFTX, 30000);
    axis(SDL_GAMEPAD_AXIS_LEFTX, 1000);
    axis(SDL_GAMEPAD_AXIS_LEFTY, 32767);
    axis(SDL_GAMEPAD_AXIS_LEFTY, 0);
    EXPECT_EQ(codes(), (std::vector<u8>{0x4B, 0xCB, 0x4D, 0xCD, 0x50, 0xD0}));
}

TEST_F(Gamepad, ShouldersAreTheMouseButtonsAndTheRightStickThePointer) {
    button(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, true);
    EXPECT_EQ(m->dos.mouse.buttons, 1);
    button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, true);
    EXPECT_EQ(m->dos.mouse.buttons, 3);
    button(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, false);
    button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, false);
    EXPECT_EQ(m->dos.mouse.buttons, 0);

    // Each frame's events move the pointer one step: 8 pixels at full deflection.
    SDL_SetJoystickVirtualAxis(joystick, SDL_GAMEPAD_AXIS_RIGHTX, 32767);
    SDL_SetJoystickVirtualAxis(joystick, SDL_GAMEPAD_AXIS_RIGHTY, 5000);  // inside the dead zone
    pump();
    const int x = m->loop.pointer_x;
    const int y = m->loop.pointer_y;
    for (int frame = 0; frame < 10; ++frame)
        poll();
    EXPECT_EQ(m->loop.pointer_x, x + 80);
    EXPECT_EQ(m->loop.pointer_y, y);
    EXPECT_EQ(m->dos.mouse.x, x + 80);
    axis(SDL_GAMEPAD_AXIS_RIGHTX, -20000);  // slower the other way
    const int back = m->loop.pointer_x;
    poll();
    EXPECT_LT(m->loop.pointer_x, back);
    EXPECT_GT(m->loop.pointer_x, back - 8);
}

TEST_F(Gamepad, BackOpensTheQuitBoxAndStartTheMenuBothDrivenByThePad) {
    button(SDL_GAMEPAD_BUTTON_BACK, true);
    EXPECT_TRUE(m->loop.quit_box_open);
    button(SDL_GAMEPAD_BUTTON_BACK, false);
    button(SDL_GAMEPAD_BUTTON_EAST, true);  // back to the game
    EXPECT_FALSE(m->loop.quit_box_open);
    EXPECT_TRUE(m->loop.running);
    button(SDL_GAMEPAD_BUTTON_EAST, false);
    codes();

    button(SDL_GAMEPAD_BUTTON_START, true);
    EXPECT_EQ(m->loop.host_commands, std::vector<HostCommand>{HostCommand::open_menu});
    m->loop.host_commands.clear();
    m->loop.menu_open = true;
    button(SDL_GAMEPAD_BUTTON_DPAD_DOWN, true);
    EXPECT_EQ(m->loop.menu.selected, RuntimeMenu::Item::save);
    button(SDL_GAMEPAD_BUTTON_SOUTH, true);
    EXPECT_EQ(m->loop.host_commands, std::vector<HostCommand>{HostCommand::save_slot});
    button(SDL_GAMEPAD_BUTTON_SOUTH, false);
    m->loop.host_commands.clear();
    button(SDL_GAMEPAD_BUTTON_EAST, true);
    EXPECT_EQ(m->loop.host_commands, std::vector<HostCommand>{HostCommand::resume});
    EXPECT_TRUE(codes().empty());  // nothing of it reached the game

    m->loop.host_commands.clear();
    m->loop.menu_open = false;
    button(SDL_GAMEPAD_BUTTON_BACK, true);
    button(SDL_GAMEPAD_BUTTON_SOUTH, true);  // South in the box quits, as Return does
    EXPECT_FALSE(m->loop.running);
}

TEST_F(Gamepad, APadPulledOutLetsGoOfWhatItHeld) {
    button(SDL_GAMEPAD_BUTTON_SOUTH, true);
    axis(SDL_GAMEPAD_AXIS_LEFTY, -30000);
    button(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, true);
    EXPECT_EQ(codes(), (std::vector<u8>{0x1C, 0x48}));
    SDL_CloseJoystick(joystick);
    joystick = nullptr;
    SDL_DetachVirtualJoystick(id);
    id = 0;
    pump();
    EXPECT_EQ(codes(), (std::vector<u8>{0x9C, 0xC8}));
    EXPECT_EQ(m->dos.mouse.buttons, 0);
}

}  // namespace
