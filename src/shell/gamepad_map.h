#pragma once

// What a gamepad does in the game, through SDL's standard layout: the d-pad and the left stick are
// the arrow keys, the right stick moves the pointer, South is Return, East the game's Escape, West
// Space, the shoulders the mouse buttons, Back the quit box and Start the runtime menu.

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_keycode.h>

#include <optional>

enum class PadAction { key, left_button, right_button, quit_box, menu };

struct PadControl {
    PadAction action;
    SDL_Keycode key = SDLK_UNKNOWN;  // for PadAction::key
};

// The button's part in the game; none for buttons without one.
std::optional<PadControl> pad_button(SDL_GamepadButton button);

// A stick's axis past this leans (the arrows) or moves (the pointer).
inline constexpr int stick_dead_zone = 8000;
inline constexpr int stick_leans = 16000;
// The pointer's speed at full deflection, in picture pixels a frame.
inline constexpr float pointer_pixels_per_frame = 8.0f;

// -1, 0 or 1: where an axis value leans, for the arrows.
int lean(Sint16 value);
// The pointer's step a frame for an axis value: none inside the dead zone, then in proportion.
float pointer_step(Sint16 value);
