// The guest's keys as several devices hold them: down once when the first holder presses, up
// once when the last lets go or the keyboard goes elsewhere, never released twice for one press.

#include "shell/guest_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "whole_machine.h"

namespace {

constexpr KeyHolder keyboard_right{0, SDL_SCANCODE_RIGHT};
constexpr KeyHolder pad_right{7, 14};  // pad 7's d-pad right
constexpr KeyHolder keyboard_a{0, SDL_SCANCODE_A};
constexpr PcKey right{0x4D, 0x4D00};
constexpr PcKey a{0x1E, 0x1E61};

TEST(GuestKeys, EachKeyGoesDownAndUpOnceWhateverHoldsIt) {
    struct Case {
        const char* what;
        std::function<void(GuestKeys&)> steps;
        std::vector<u8> codes;
    };
    const Case cases[] = {
        {"a press and its release", [](GuestKeys& k) { k.press(keyboard_a, a, false), k.release(keyboard_a, a); },
         {0x1E, 0x9E}},
        {"typematic repeats of a held key",
         [](GuestKeys& k) { k.press(keyboard_a, a, false), k.press(keyboard_a, a, true), k.release(keyboard_a, a); },
         {0x1E, 0x1E, 0x9E}},
        // Only the release reaches the guest, as any key's release no holder pressed does.
        {"repeats of a key pressed for another window", [](GuestKeys& k) {
             k.press(keyboard_a, a, true), k.press(keyboard_a, a, true), k.release(keyboard_a, a);
         }, {0x9E}},
        {"two devices on one key", [](GuestKeys& k) {
             k.press(keyboard_right, right, false), k.press(pad_right, right, false);
             k.release(keyboard_right, right), k.release(pad_right, right);
         }, {0x4D, 0xCD}},
        {"released for a box, then let go", [](GuestKeys& k) {
             k.press(keyboard_a, a, false), k.release_all(), k.release(keyboard_a, a);
         }, {0x1E, 0x9E}},
        {"a pad pulled out lets go of its own keys only", [](GuestKeys& k) {
             k.press(keyboard_a, a, false), k.press(pad_right, right, false), k.press(keyboard_right, right, false);
             k.release_device(pad_right.device);
             k.release_device(pad_right.device);
             k.release(keyboard_right, right);
         }, {0x1E, 0x4D, 0xCD}},
        // Shift pressed meanwhile makes the window system name the key 'A', which the table lacks.
        {"a release goes by the key its holder pressed", [](GuestKeys& k) {
             k.press(keyboard_a, a, false), k.release(keyboard_a, std::nullopt);
         }, {0x1E, 0x9E}},
        {"after a load the old game's keys are forgotten", [](GuestKeys& k) {
             k.press(keyboard_a, a, false), k.forget(), k.release(keyboard_a, a), k.press(keyboard_a, a, false);
         }, {0x1E, 0x1E}},
    };
    for (const Case& c : cases) {
        const auto m = std::make_unique<WholeMachine>();
        GuestKeys keys(m->loop.input);
        c.steps(keys);
        m->deliver_input();
        EXPECT_EQ(std::vector<u8>(m->dos.keyboard.scan_codes.begin(), m->dos.keyboard.scan_codes.end()), c.codes)
            << c.what;
    }
}

}  // namespace
