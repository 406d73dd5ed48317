#include "shell/main_loop.h"

#include <SDL3/SDL.h>

#include <chrono>
#include <cstdio>
#include <utility>

#include "machine/machine.h"
#include "shell/instruments.h"
#include "shell/presenter.h"
#include "state_io.h"

namespace {

long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

MainLoop::MainLoop(Machine& machine_, const RunSettings& settings_) : machine(machine_), settings(settings_) {}

FrameResult MainLoop::run_frame(bool keyboard, bool compose) {
    input.keyboard_interrupts = keyboard;
    input.compose = compose;
    const FrameResult result = machine.run_frame(input);
    input.events.clear();
    dump_periodic_frame(machine.vga, settings, result.frame);
    return result;
}

void MainLoop::run_headless() {
    if (machine.cpu.halted)
        return;
    while (true) {
        const int frame = machine.frame_index;
        if (on_frame_start)
            on_frame_start(frame);
        inject_test_clicks(input, settings.test_clicks, frame);
        // Only the reported frames' pictures are looked at. Composing reads the adapter and
        // changes nothing, so the frames in between skip it.
        const bool reported = frame % 100 == 0 || frame == settings.headless_frames - 1;
        const FrameResult result = run_frame(false, reported);
        if (reported)
            print_headless_status(machine.cpu, machine.vga, machine.picture, frame);
        if (machine.frame_index >= settings.headless_frames || result.halted)
            return;
    }
}

void MainLoop::run_windowed(Presenter& presenter) {
    const std::span<const u32> picture = machine.picture;
    while (!machine.cpu.halted) {
        const long long frame_start = now_ns();
        running = true;
        presenter.poll_events(*this);
        carry_out_host_commands();
        // Fast-forward runs frames back to back and is not heard; the sound goes on at its own
        // pace, so nothing is left to catch up when it ends.
        machine.audio.quiet = fast_forward || (choices.mute_unfocused && !focused);
        // Any box ends fast-forward: the key's release may go to it, or never come.
        if (quit_box_open || menu_open)
            fast_forward = false;
        // An open box or menu freezes the guest, as does, by the player's choice, a window without
        // the focus: no instructions, no timer, keyboard or mouse interrupts. Once Quit or a window
        // close clears running, one more frame runs.
        if ((quit_box_open || menu_open || (choices.pause_unfocused && !focused)) && running) {
            if (quit_box_open)
                presenter.present_quit_box(picture, pointer_x, pointer_y);
            else if (menu_open)
                presenter.present_menu(picture, menu);
            else
                presenter.present(picture);
            SDL_Delay(quit_box_repaint_ms);
            continue;
        }
        if (!quit_box_open && SDL_CursorVisible())
            SDL_HideCursor();
        int frames = 0;
        do {
            if (on_frame_start)
                on_frame_start(machine.frame_index);
            run_frame(true, true);
            ++frames;
        } while (fast_forward && running && !machine.cpu.halted &&
                 (frames < fast_forward_least ||
                  (frames < fast_forward_most && now_ns() - frame_start < fast_forward_budget_ns)));
        if (fast_forward) {
            fast_frames += frames;
            ++fast_host_frames;
        } else if (fast_host_frames > 0) {
            std::fprintf(stderr, "[Main] Fast-forward ran %d frames in %d host frames\n", fast_frames, fast_host_frames);
            fast_frames = fast_host_frames = 0;
        }
        presenter.present(picture);
        const long long elapsed = now_ns() - frame_start;
        if (elapsed < frame_period_ns)
            SDL_Delay(static_cast<Uint32>((frame_period_ns - elapsed) / 1000000));
        if (!running)
            return;
    }
}

void MainLoop::carry_out_host_commands() {
    // Taken out first: carrying one out may ask for another.
    const std::vector<HostCommand> asked = std::exchange(host_commands, {});
    for (const HostCommand command : asked)
        if (on_host_command)
            on_host_command(command);
}

void MainLoop::release_buttons() {
    input.events.push_back(GuestPointer{pointer_x, pointer_y, 0});
    host_buttons = 0;
}

void MainLoop::serialize(StateIo& io) {
    // In the game the pointer is kept on the frame; the menu and the quit box take it as the
    // window gives it, which the presenter bounds to a million pixels either way.
    constexpr int farthest_pointer = 1000000;
    constexpr u16 both_buttons = 3;  // 1 left, 2 right
    io.value(pointer_x);
    io.value(pointer_y);
    io.value(host_buttons);
    io.require(pointer_x >= -farthest_pointer && pointer_x <= farthest_pointer && pointer_y >= -farthest_pointer &&
                   pointer_y <= farthest_pointer,
               "a pointer position");
    io.require(host_buttons <= both_buttons, "mouse buttons");
}
