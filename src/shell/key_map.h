#pragma once

#include <SDL3/SDL_keycode.h>

#include <optional>

#include "cpu/cpu386.h"
#include "shell/host_command.h"

// What a PC keyboard sends for a host key: the set-1 scan code and the BIOS key word
// (scan code high, character low) that goes with a press.
struct PcKey {
    u8 scan_code;
    u16 bios_word;
};

// Keys the game does not use (F11, Delete, punctuation, keypad digits, ...) have no entry.
std::optional<PcKey> pc_key(SDL_Keycode key);

// The runtime's own keys, all from keys the game never sees: F11 the menu, F12 a screenshot,
// Insert a quick save, Home a quick load. None for any other key.
std::optional<HostCommand> host_key(SDL_Keycode key);
// Held, it runs the game fast.
inline constexpr SDL_Keycode fast_forward_key = SDLK_GRAVE;
