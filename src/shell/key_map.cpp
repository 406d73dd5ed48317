/*
 * Translates SDL keycodes through two independent, stateless lookups: one gives what a PC keyboard
 * would send, computed for letters, digits and function keys and tabled for the rest, the other
 * gives the runtime's own commands. No key has an entry in both, so a caller may ask in either
 * order.
 */
#include "shell/key_map.h"

namespace {

struct KeyEntry {
    SDL_Keycode key;
    u8 scan_code;
    u16 bios_word;
};

// Backspace and Tab carry character 0, not 08h and 09h.
constexpr KeyEntry keys[] = {
    {SDLK_BACKSPACE, 0x0E, 0x0E00}, {SDLK_TAB, 0x0F, 0x0F00},     {SDLK_RETURN, 0x1C, 0x1C0D},
    {SDLK_KP_ENTER, 0x1C, 0x1C0D},  {SDLK_ESCAPE, 0x01, 0x011B},  {SDLK_SPACE, 0x39, 0x3920},
    {SDLK_PAGEUP, 0x49, 0x4900},    {SDLK_PAGEDOWN, 0x51, 0x5100}, {SDLK_RIGHT, 0x4D, 0x4D00},
    {SDLK_LEFT, 0x4B, 0x4B00},      {SDLK_DOWN, 0x50, 0x5000},    {SDLK_UP, 0x48, 0x4800},
    {SDLK_LCTRL, 0x1D, 0x1D00},     {SDLK_RCTRL, 0x1D, 0x1D00},   {SDLK_LSHIFT, 0x2A, 0x2A00},
    {SDLK_RSHIFT, 0x36, 0x3600},    {SDLK_LALT, 0x38, 0x3800},    {SDLK_RALT, 0x38, 0x3800},
};

// Scan codes of a..z; a letter's character is its keycode, so the word is always lower case.
constexpr u8 letter_scan_codes[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// For A, scan code 1Eh and character 61h make 1E61h. The character must fit in a byte, or it would
// spill into the scan code.
PcKey with_character(u8 scan_code, SDL_Keycode character) {
    return {scan_code, static_cast<u16>(scan_code << 8 | character)};
}

struct HostKeyEntry {
    SDL_Keycode key;
    HostCommand command;
};

constexpr HostKeyEntry host_keys[] = {
    {SDLK_F11, HostCommand::open_menu},
    {SDLK_F12, HostCommand::screenshot},
    {SDLK_INSERT, HostCommand::quick_save},
    {SDLK_HOME, HostCommand::quick_load},
};

}  // namespace

std::optional<PcKey> pc_key(SDL_Keycode key) {
    if (key >= SDLK_A && key <= SDLK_Z)
        return with_character(letter_scan_codes[key - SDLK_A], key);
    if (key >= SDLK_1 && key <= SDLK_9)
        return with_character(static_cast<u8>(0x02 + (key - SDLK_1)), key);
    // The keycode of 0 comes before that of 1, but its scan code follows that of 9 (0Ah), so the
    // formula above can't cover it.
    if (key == SDLK_0)
        return with_character(0x0B, key);
    // F1 to F10 are 3Bh to 44h with character 0, so F10 gives 4400h.
    if (key >= SDLK_F1 && key <= SDLK_F10) {
        const u8 scan = static_cast<u8>(0x3B + (key - SDLK_F1));
        return PcKey{scan, static_cast<u16>(scan << 8)};
    }
    for (const KeyEntry& e : keys)
        if (e.key == key)
            return PcKey{e.scan_code, e.bios_word};
    return std::nullopt;
}

std::optional<HostCommand> host_key(SDL_Keycode key) {
    for (const HostKeyEntry& e : host_keys)
        if (e.key == key)
            return e.command;
    return std::nullopt;
}
