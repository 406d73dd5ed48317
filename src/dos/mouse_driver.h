#pragma once

#include <deque>

#include "fixed_width.h"

class Cpu386;
class StateIo;

struct MouseEvent {
    i32 x = 0;
    i32 y = 0;
    u16 buttons = 0;
    u16 condition = 0;  // bit 0 moved, 1 left down, 2 left up, 3 right down, 4 right up
};

// The guest's routine for mouse events: called far for the conditions in the mask.
struct MouseCallback {
    u16 mask = 0;
    u16 segment = 0;
    u16 offset = 0;
};

// The mouse driver behind INT 33h. The host reports the pointer in frame pixels (640x400), which
// the driver keeps; the guest's ranges are applied when it asks. Changes queue for the guest's
// callback, which takes one event a frame.
class MouseDriver {
public:
    // The host's pointer and buttons (bit 0 left, bit 1 right): motion collapses into one queued
    // event, every button change keeps its own, up to a bound.
    void host_event(int to_x, int to_y, u16 now_buttons);
    // Runs the callback for the first waiting event, unless the guest has interrupts disabled.
    void deliver_callback(Cpu386& cpu);
    // The ranges survive: they belong to the game's set-up, not to one boot.
    void reset();

    // What the guest is told: the position mapped into its ranges, and the buttons held.
    u16 guest_x() const;
    u16 guest_y() const;
    u16 held_buttons() const { return buttons; }
    // Only the range maximum is used, so with a non-zero minimum a get does not return the set value.
    void move_to(u16 to_x, u16 to_y);
    void set_horizontal_range(u16 min, u16 max);
    void set_vertical_range(u16 min, u16 max);
    // Installs the callback and returns the one it replaces.
    MouseCallback install(const MouseCallback& installed);

    void serialize(StateIo& io);

    i32 x = 0;
    i32 y = 0;
    u16 buttons = 0;
    u16 x_min = 0;
    u16 x_max = 639;
    u16 y_min = 0;
    u16 y_max = 399;
    MouseCallback callback;
    bool in_callback = false;
    std::deque<MouseEvent> events;

private:
    u16 dropped_clicks = 0;  // buttons whose press found the queue full: their release is dropped too
};
