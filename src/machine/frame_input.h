#pragma once

// What reaches the guest in one frame from outside the machine, and what the frame produced. The
// input is what the guest sees after the host's key and pad mapping: scan codes with their BIOS
// key words, the pointer's moves and buttons. Run from the same state and the same inputs, a
// machine makes the same frames, in a window or headless.

#include <variant>
#include <vector>

#include "fixed_width.h"

// A key going down or up, as the keyboard controller sends it.
struct GuestKey {
    u8 scan_code = 0;
    u16 bios_word = 0;
    bool pressed = false;
};

// The pointer where it stands, with the mouse driver's button bits (1 left, 2 right).
struct GuestPointer {
    i32 x = 0;
    i32 y = 0;
    u16 buttons = 0;
};

// Every key the guest holds comes up: the keyboard went elsewhere, or a loaded game held keys.
struct ReleaseKeys {};

using GuestEvent = std::variant<GuestKey, GuestPointer, ReleaseKeys>;

struct FrameInput {
    std::vector<GuestEvent> events;  // in the order they happened, before the frame's first instruction
    // A window's keyboard: waiting scan codes raise INT 09h during the frame. A headless run has
    // no keyboard and raises none.
    bool keyboard_interrupts = false;
    // False leaves the picture as it was: for frames nobody looks at.
    bool compose = true;
};

struct FrameResult {
    int frame = 0;         // the index of the frame run
    bool halted = false;   // the program ended, by itself or by a fault
    bool faulted = false;  // an instruction the processor does not implement
};
