#include "dos/mouse_driver.h"

#include <algorithm>
#include <iterator>

#include "cpu/cpu386.h"
#include "dos/dos_state.h"
#include "state_io.h"

namespace {

// The state is kept in frame pixels; the guest's ranges are applied when it asks.
constexpr i32 last_pixel_x = 639;
constexpr i32 last_pixel_y = 399;

constexpr u16 condition_moved = 0x01;
constexpr u16 condition_buttons = 0x1E;
constexpr u16 every_condition = 0x1F;
// Pressed and released condition bits of the left and right buttons.
struct ButtonConditions {
    u16 bit;
    u16 pressed;
    u16 released;
};
constexpr ButtonConditions button_conditions[] = {{0x01, 0x02, 0x04}, {0x02, 0x08, 0x10}};

// The callback returns with a far RET to the IRET stub at F000:00FE, which the run stops at
// before executing it. A callback that never returns is abandoned after this many steps.
constexpr u16 return_segment = 0xF000;
constexpr u16 return_offset = 0x00FE;
constexpr int callback_step_limit = 50000;

// The callback takes one event a frame: past this many waiting, a press is dropped with its
// release (moves still merge), so the game is never more than a few frames behind the pointer
// however fast the clicks come.
constexpr std::size_t most_waiting_events = 8;

bool is_pure_move(const MouseEvent& e) { return (e.condition & condition_buttons) == 0; }

// 32-bit signed arithmetic with truncation, taken as a word: the driver's scaling.
u16 to_guest(i32 pixel, u16 low, u16 high, i32 last_pixel) {
    if (low >= high)
        return static_cast<u16>(pixel);
    return static_cast<u16>(low + pixel * (high - low) / last_pixel);
}

// Everything the callback may change and the interrupted program must get back.
struct ProcessorState {
    u32 gpr[8] = {};
    u16 sreg[6] = {};
    u16 ip = 0;
    u32 flags = 0;

    explicit ProcessorState(const Cpu386& cpu) : ip(cpu.ip), flags(cpu.flags) {
        std::copy(std::begin(cpu.gpr), std::end(cpu.gpr), gpr);
        std::copy(std::begin(cpu.sreg), std::end(cpu.sreg), sreg);
    }

    void restore(Cpu386& cpu) const {
        std::copy(std::begin(gpr), std::end(gpr), cpu.gpr);
        std::copy(std::begin(sreg), std::end(sreg), cpu.sreg);
        cpu.ip = ip;
        cpu.flags = flags;
    }
};

void run_until_return(Cpu386& cpu) {
    for (int steps = 0; steps < callback_step_limit; ++steps) {
        if (cpu.halted || (cpu.sreg[Cpu386::CS] == return_segment && cpu.ip == return_offset))
            return;
        if (!cpu.step())
            return;
    }
}

}  // namespace

u16 MouseDriver::guest_x() const { return to_guest(x, x_min, x_max, last_pixel_x); }

u16 MouseDriver::guest_y() const { return to_guest(y, y_min, y_max, last_pixel_y); }

void MouseDriver::move_to(u16 to_x, u16 to_y) {
    if (x_max != 0)
        x = std::min(i32{to_x} * last_pixel_x / x_max, last_pixel_x);
    if (y_max != 0)
        y = std::min(i32{to_y} * last_pixel_y / y_max, last_pixel_y);
}

// Stored as given, even reversed: the scaling then falls back to frame pixels.
void MouseDriver::set_horizontal_range(u16 min, u16 max) {
    x_min = min;
    x_max = max;
}

void MouseDriver::set_vertical_range(u16 min, u16 max) {
    y_min = min;
    y_max = max;
}

MouseCallback MouseDriver::install(const MouseCallback& installed) {
    const MouseCallback replaced = callback;
    callback = installed;
    return replaced;
}

void MouseDriver::host_event(int to_x, int to_y, u16 now_buttons) {
    to_x = std::clamp(to_x, 0, last_pixel_x);
    to_y = std::clamp(to_y, 0, last_pixel_y);
    u16 condition = (to_x != x || to_y != y) ? condition_moved : 0;
    for (const ButtonConditions& b : button_conditions) {
        const bool now = now_buttons & b.bit;
        const bool before = buttons & b.bit;
        if (now && !before)
            condition |= b.pressed;
        if (!now && before)
            condition |= b.released;
    }
    x = to_x;
    y = to_y;
    buttons = now_buttons;
    for (const ButtonConditions& b : button_conditions) {
        if ((condition & b.pressed) && events.size() >= most_waiting_events) {
            condition &= static_cast<u16>(~b.pressed);
            dropped_clicks |= b.bit;
        } else if ((condition & b.released) && (dropped_clicks & b.bit)) {
            condition &= static_cast<u16>(~b.released);
            dropped_clicks &= static_cast<u16>(~b.bit);
        }
    }
    if (condition == 0)
        return;
    // The game is never told of a button whose press it did not get.
    const MouseEvent event{to_x, to_y, static_cast<u16>(now_buttons & ~dropped_clicks), condition};
    if (is_pure_move(event) && !events.empty() && is_pure_move(events.back())) {
        MouseEvent& last = events.back();
        last.x = to_x;
        last.y = to_y;
        last.buttons = event.buttons;
        return;
    }
    events.push_back(event);
}

// One callback per frame at most, so a burst of clicks reaches the game over consecutive frames.
void MouseDriver::deliver_callback(Cpu386& cpu) {
    if (in_callback || events.empty())
        return;
    if (callback.mask == 0 || callback.segment == 0) {
        events.clear();
        return;
    }
    if (!cpu.flag(Cpu386::IF))
        return;

    MouseEvent event = events.front();
    events.pop_front();
    if (is_pure_move(event)) {
        while (!events.empty() && is_pure_move(events.front())) {
            const MouseEvent& next = events.front();
            event = {next.x, next.y, next.buttons, static_cast<u16>(event.condition | next.condition)};
            events.pop_front();
        }
    }
    const u16 condition = event.condition & callback.mask;
    if (condition == 0)
        return;

    const ProcessorState saved(cpu);
    cpu.push16(return_segment);
    cpu.push16(return_offset);
    cpu.set_r16(Cpu386::EAX, condition);
    cpu.set_r16(Cpu386::EBX, event.buttons);
    cpu.set_r16(Cpu386::ECX, to_guest(event.x, x_min, x_max, last_pixel_x));
    cpu.set_r16(Cpu386::EDX, to_guest(event.y, y_min, y_max, last_pixel_y));
    cpu.set_r16(Cpu386::ESI, 0);
    cpu.set_r16(Cpu386::EDI, 0);
    cpu.sreg[Cpu386::CS] = callback.segment;
    cpu.ip = callback.offset;

    in_callback = true;
    run_until_return(cpu);
    in_callback = false;
    // Memory the callback wrote stays, the two pushed words included.
    saved.restore(cpu);
}

void MouseDriver::reset() {
    x = 0;
    y = 0;
    buttons = 0;
    callback = {};
    in_callback = false;
    events.clear();
    dropped_clicks = 0;
}

void MouseDriver::serialize(StateIo& io) {
    io.value(x);
    io.value(y);
    io.value(buttons);
    io.value(x_min);
    io.value(x_max);
    io.value(y_min);
    io.value(y_max);
    io.value(callback.mask);
    io.value(callback.segment);
    io.value(callback.offset);
    io.value(in_callback);
    io.sequence(events, most_queued, [](StateIo& io, MouseEvent& e) {
        io.value(e.x);
        io.value(e.y);
        io.value(e.buttons);
        io.value(e.condition);
        io.require(e.x >= 0 && e.x <= last_pixel_x && e.y >= 0 && e.y <= last_pixel_y, "a mouse position");
        io.require(e.condition != 0 && e.condition <= every_condition, "a mouse event");
    });
    // The scaling into the guest's ranges relies on positions on the frame.
    io.require(x >= 0 && x <= last_pixel_x && y >= 0 && y <= last_pixel_y, "a mouse position");
    // A callback runs to its end inside a frame, and states are taken between frames.
    io.require(!in_callback, "a mouse event");
    // Presses the live run lost to a full queue are no concern of the loaded game's.
    if (io.loading())
        dropped_clicks = 0;
}
