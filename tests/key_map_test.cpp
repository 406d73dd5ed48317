// The host keys the game gets, with their set-1 scan codes and BIOS words, and the keys it never sees.

#include <gtest/gtest.h>

#include "shell/key_map.h"

// Checks how pc_key splits host keys into those the game receives, each with a scan code and a
// BIOS word, and those it refuses with an empty result. The refused keys include the ones host_key
// claims and fast_forward_key, so a key never serves both the game and the host.
TEST(KeyMap, EveryRowOfTheTable) {
    struct Case {
        SDL_Keycode key;
        u8 scan;
        u16 word;
    };
    // The high byte of each word repeats the scan code and the low byte is the character, or 0
    // where none is given: A is 0x1E and 'a' (0x61). Both Ctrl keys share a code, as do both Alt
    // keys and both Enter keys, but the two Shift keys differ.
    const Case cases[] = {
        {SDLK_BACKSPACE, 0x0E, 0x0E00}, {SDLK_TAB, 0x0F, 0x0F00},     {SDLK_RETURN, 0x1C, 0x1C0D},
        {SDLK_KP_ENTER, 0x1C, 0x1C0D},  {SDLK_ESCAPE, 0x01, 0x011B},  {SDLK_SPACE, 0x39, 0x3920},
        {SDLK_1, 0x02, 0x0231},         {SDLK_5, 0x06, 0x0635},       {SDLK_9, 0x0A, 0x0A39},
        {SDLK_0, 0x0B, 0x0B30},         {SDLK_A, 0x1E, 0x1E61},       {SDLK_M, 0x32, 0x326D},
        {SDLK_Q, 0x10, 0x1071},         {SDLK_Y, 0x15, 0x1579},       {SDLK_Z, 0x2C, 0x2C7A},
        {SDLK_F1, 0x3B, 0x3B00},        {SDLK_F10, 0x44, 0x4400},     {SDLK_PAGEUP, 0x49, 0x4900},
        {SDLK_PAGEDOWN, 0x51, 0x5100},  {SDLK_RIGHT, 0x4D, 0x4D00},   {SDLK_LEFT, 0x4B, 0x4B00},
        {SDLK_DOWN, 0x50, 0x5000},      {SDLK_UP, 0x48, 0x4800},      {SDLK_LCTRL, 0x1D, 0x1D00},
        {SDLK_RCTRL, 0x1D, 0x1D00},     {SDLK_LSHIFT, 0x2A, 0x2A00},  {SDLK_RSHIFT, 0x36, 0x3600},
        {SDLK_LALT, 0x38, 0x3800},      {SDLK_RALT, 0x38, 0x3800},
    };
    for (const Case& c : cases) {
        const auto pc = pc_key(c.key);
        // Must be an ASSERT, since the lines below dereference the result.
        ASSERT_TRUE(pc) << std::hex << c.key;
        EXPECT_EQ(pc->scan_code, c.scan) << std::hex << c.key;
        EXPECT_EQ(pc->bios_word, c.word) << std::hex << c.key;
    }
}

TEST(KeyMap, KeysOutsideTheTableAreIgnored) {
    // 0x41 is capital 'A'; SDL's letter keycodes are the lower-case characters, so it matches no
    // row.
    for (const SDL_Keycode key : {SDLK_F11, SDLK_F12, SDLK_DELETE, SDLK_HOME, SDLK_END, SDLK_INSERT, SDLK_PERIOD,
                                  SDLK_KP_1, SDLK_LGUI, SDL_Keycode{0x41}, SDLK_UNKNOWN})
        EXPECT_FALSE(pc_key(key)) << std::hex << key;
}

TEST(KeyMap, HostKeysAreKeysTheGameNeverSees) {
    for (const SDL_Keycode key : {SDLK_F11, SDLK_F12, SDLK_INSERT, SDLK_HOME, fast_forward_key}) {
        EXPECT_FALSE(pc_key(key)) << std::hex << key;
        EXPECT_TRUE(host_key(key) || key == fast_forward_key) << std::hex << key;
    }
    // Delete and End belong to neither side: pc_key refuses them above and host_key does so here.
    for (const SDL_Keycode key : {SDLK_ESCAPE, SDLK_F1, SDLK_F10, SDLK_RETURN, SDLK_A, SDLK_DELETE, SDLK_END})
        EXPECT_FALSE(host_key(key)) << std::hex << key;
}
