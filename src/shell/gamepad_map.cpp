/*
 * Maps SDL gamepad input to its part in the game and keeps no state: a button is looked up in a
 * constant table, and a stick axis becomes a direction or a pointer step.
 */
#include "shell/gamepad_map.h"

namespace {

struct PadEntry {
    SDL_GamepadButton button;
    PadControl control;
};

constexpr PadEntry pad_buttons[] = {
    {SDL_GAMEPAD_BUTTON_DPAD_UP, {PadAction::key, SDLK_UP}},
    {SDL_GAMEPAD_BUTTON_DPAD_DOWN, {PadAction::key, SDLK_DOWN}},
    {SDL_GAMEPAD_BUTTON_DPAD_LEFT, {PadAction::key, SDLK_LEFT}},
    {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, {PadAction::key, SDLK_RIGHT}},
    {SDL_GAMEPAD_BUTTON_SOUTH, {PadAction::key, SDLK_RETURN}},
    {SDL_GAMEPAD_BUTTON_EAST, {PadAction::key, SDLK_ESCAPE}},
    {SDL_GAMEPAD_BUTTON_WEST, {PadAction::key, SDLK_SPACE}},
    {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, {PadAction::left_button}},
    {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, {PadAction::right_button}},
    {SDL_GAMEPAD_BUTTON_BACK, {PadAction::quit_box}},
    {SDL_GAMEPAD_BUTTON_START, {PadAction::menu}},
};

}  // namespace

std::optional<PadControl> pad_button(SDL_GamepadButton button) {
    for (const PadEntry& e : pad_buttons)
        if (e.button == button)
            return e.control;
    return std::nullopt;
}

int lean(Sint16 value) { return value > stick_leans ? 1 : value < -stick_leans ? -1 : 0; }

// Deflection counts from the edge of the dead zone, so the speed grows from 0 with no jump: 8000
// gives 0, 20000 gives 8 * 12000 / 24767, about 3.9, and 32767 gives 8.
float pointer_step(Sint16 value) {
    constexpr float span = 32767.0f - stick_dead_zone;
    if (value > stick_dead_zone)
        return pointer_pixels_per_frame * static_cast<float>(value - stick_dead_zone) / span;
    if (value < -stick_dead_zone)
        return -pointer_pixels_per_frame * static_cast<float>(-value - stick_dead_zone) / span;
    return 0.0f;
}
