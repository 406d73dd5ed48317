#include <algorithm>
#include <cstdio>
#include <iterator>

#include "dos/service_table.h"

namespace {

// The state is kept in frame pixels; the guest's ranges are applied when it asks.
constexpr i32 last_pixel_x = 639;
constexpr i32 last_pixel_y = 399;

constexpr u16 condition_moved = 0x01;
constexpr u16 condition_buttons = 0x1E;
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

constexpr u16 driver_present = 0xFFFF;
constexpr u16 button_count = 2;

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

void install_callback(DosMachine& m) {
    m.callback_mask = cx(m);
    m.callback_segment = es(m);
    m.callback_offset = dx(m);
}

void reset_driver(DosMachine& m) {
    m.cpu.set_r16(Cpu386::EAX, driver_present);
    m.cpu.set_r16(Cpu386::EBX, button_count);
    m.callback_mask = 0;
    m.callback_segment = 0;
    m.callback_offset = 0;
}

void get_position(DosMachine& m) {
    m.cpu.set_r16(Cpu386::ECX, m.guest_mouse_x());
    m.cpu.set_r16(Cpu386::EDX, m.guest_mouse_y());
    m.cpu.set_r16(Cpu386::EBX, m.mouse_buttons);
}

// Only the range maximum is used, so with a non-zero minimum a get does not return the set value.
void set_position(DosMachine& m) {
    if (m.x_max != 0)
        m.mouse_x = std::min(i32{cx(m)} * last_pixel_x / m.x_max, last_pixel_x);
    if (m.y_max != 0)
        m.mouse_y = std::min(i32{dx(m)} * last_pixel_y / m.y_max, last_pixel_y);
}

// Stored as given, even reversed: the scaling then falls back to frame pixels.
void set_horizontal_range(DosMachine& m) {
    m.x_min = cx(m);
    m.x_max = dx(m);
}

void set_vertical_range(DosMachine& m) {
    m.y_min = cx(m);
    m.y_max = dx(m);
}

void set_callback(DosMachine& m) {
    install_callback(m);
    if (m.trace)
        std::fprintf(stderr, "[MOUSE] INT 33h AX=000Ch mask=0x%04X cb=%04X:%04X\n", m.callback_mask,
                     m.callback_segment, m.callback_offset);
}

void swap_callback(DosMachine& m) {
    const u16 mask = m.callback_mask;
    const u16 segment = m.callback_segment;
    const u16 offset = m.callback_offset;
    install_callback(m);
    m.cpu.set_r16(Cpu386::ECX, mask);
    m.cpu.sreg[Cpu386::ES] = segment;
    m.cpu.set_r16(Cpu386::EDX, offset);
}

// Selected by the whole of AX. Every other function, showing and hiding the cursor among them,
// does nothing: the game draws its own pointer.
constexpr ServiceTable functions({
    {0x0000, "reset driver", reset_driver},
    {0x0003, "get position and buttons", get_position},
    {0x0004, "set position", set_position},
    {0x0007, "set horizontal range", set_horizontal_range},
    {0x0008, "set vertical range", set_vertical_range},
    {0x000C, "set callback", set_callback},
    {0x0014, "swap callbacks", swap_callback},
});

}  // namespace

u16 DosMachine::guest_mouse_x() const { return to_guest(mouse_x, x_min, x_max, last_pixel_x); }

u16 DosMachine::guest_mouse_y() const { return to_guest(mouse_y, y_min, y_max, last_pixel_y); }

// Motion collapses into one queued event; every button change keeps its own event and position,
// up to the bound.
void DosMachine::mouse_event(int x, int y, u16 buttons) {
    x = std::clamp(x, 0, last_pixel_x);
    y = std::clamp(y, 0, last_pixel_y);
    u16 condition = (x != mouse_x || y != mouse_y) ? condition_moved : 0;
    for (const ButtonConditions& b : button_conditions) {
        const bool now = buttons & b.bit;
        const bool before = mouse_buttons & b.bit;
        if (now && !before)
            condition |= b.pressed;
        if (!now && before)
            condition |= b.released;
    }
    mouse_x = x;
    mouse_y = y;
    mouse_buttons = buttons;
    for (const ButtonConditions& b : button_conditions) {
        if ((condition & b.pressed) && mouse_events.size() >= most_waiting_events) {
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
    const MouseEvent event{x, y, static_cast<u16>(buttons & ~dropped_clicks), condition};
    if (is_pure_move(event) && !mouse_events.empty() && is_pure_move(mouse_events.back())) {
        MouseEvent& last = mouse_events.back();
        last.x = x;
        last.y = y;
        last.buttons = event.buttons;
        return;
    }
    mouse_events.push_back(event);
}

// One callback per frame at most, so a burst of clicks reaches the game over consecutive frames.
void DosMachine::deliver_mouse_callback() {
    if (in_callback || mouse_events.empty())
        return;
    if (callback_mask == 0 || callback_segment == 0) {
        mouse_events.clear();
        return;
    }
    if (!cpu.flag(Cpu386::IF))
        return;

    MouseEvent event = mouse_events.front();
    mouse_events.pop_front();
    if (is_pure_move(event)) {
        while (!mouse_events.empty() && is_pure_move(mouse_events.front())) {
            const MouseEvent& next = mouse_events.front();
            event = {next.x, next.y, next.buttons, static_cast<u16>(event.condition | next.condition)};
            mouse_events.pop_front();
        }
    }
    const u16 condition = event.condition & callback_mask;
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
    cpu.sreg[Cpu386::CS] = callback_segment;
    cpu.ip = callback_offset;

    in_callback = true;
    run_until_return(cpu);
    in_callback = false;
    // Memory the callback wrote stays, the two pushed words included.
    saved.restore(cpu);
}

// The ranges survive: they belong to the game's set-up, not to one boot.
void DosMachine::reset_mouse() {
    mouse_x = 0;
    mouse_y = 0;
    mouse_buttons = 0;
    callback_mask = 0;
    callback_segment = 0;
    callback_offset = 0;
    in_callback = false;
    mouse_events.clear();
    dropped_clicks = 0;
}

void DosMachine::int33() {
    if (const Service* service = functions.find(ax(*this)))
        service->adapter(*this);
}
