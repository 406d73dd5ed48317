#include "shell/main_loop.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "audio/audio_engine.h"
#include "dos/dos_machine.h"
#include "shell/instruments.h"
#include "shell/presenter.h"
#include "video/vga_adapter.h"

namespace {

long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

MainLoop::MainLoop(Cpu386& cpu_, VgaAdapter& vga_, DosMachine& machine_, const RunSettings& settings_,
                   std::span<u32> framebuffer_)
    : use_fast_timer(settings_.use_fast_timer()), cpu(cpu_), vga(vga_), machine(machine_), settings(settings_),
      framebuffer(framebuffer_) {}

void MainLoop::run_headless() {
    if (cpu.halted)
        return;
    while (true) {
        if (on_frame_start)
            on_frame_start(frame_index);
        inject_test_clicks(machine, settings.test_clicks, frame_index);
        // Only the reported frames' pictures are looked at. Composing reads the adapter and
        // changes nothing, so the frames in between skip it.
        const bool reported = frame_index % 100 == 0 || frame_index == settings.headless_frames - 1;
        run_emulated_frame(reported);
        if (reported)
            print_headless_status(cpu, vga, framebuffer, frame_index);
        ++frame_index;
        if (frame_index >= settings.headless_frames || cpu.halted)
            return;
    }
}

void MainLoop::run_windowed(Presenter& presenter) {
    while (!cpu.halted) {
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
                presenter.present_quit_box(framebuffer, pointer_x, pointer_y);
            else if (menu_open)
                presenter.present_menu(framebuffer, menu);
            else
                presenter.present(framebuffer);
            SDL_Delay(quit_box_repaint_ms);
            continue;
        }
        if (!quit_box_open && SDL_CursorVisible())
            SDL_HideCursor();
        int frames = 0;
        do {
            run_window_frame();
            ++frames;
        } while (fast_forward && running && !cpu.halted &&
                 (frames < fast_forward_least ||
                  (frames < fast_forward_most && now_ns() - frame_start < fast_forward_budget_ns)));
        if (fast_forward) {
            fast_frames += frames;
            ++fast_host_frames;
        } else if (fast_host_frames > 0) {
            std::fprintf(stderr, "[Main] Fast-forward ran %d frames in %d host frames\n", fast_frames, fast_host_frames);
            fast_frames = fast_host_frames = 0;
        }
        presenter.present(framebuffer);
        const long long elapsed = now_ns() - frame_start;
        if (elapsed < frame_period_ns)
            SDL_Delay(static_cast<Uint32>((frame_period_ns - elapsed) / 1000000));
        if (!running)
            return;
    }
}

void MainLoop::run_window_frame() {
    if (on_frame_start)
        on_frame_start(frame_index);
    keyboard_interrupts_left = keyboard_interrupts_per_frame;
    keyboard_handler_stack.reset();
    raise_keyboard_interrupts();
    run_emulated_frame(true);
    keyboard_interrupts_left = 0;
    ++frame_index;
}

// Vector 09h for each waiting scan code while the guest takes interrupts. The machine's own
// handler takes them all at once; a game's own handler takes one, and the next once it has
// returned, so keys pressed together reach it in the same frame. It has returned when its stack
// is back where the interrupt found it: a handler that enables interrupts (STI) before it is done
// is not entered again, as the interrupt controller would not before its end of interrupt.
void MainLoop::raise_keyboard_interrupts() {
    while (keyboard_interrupts_left > 0 && machine.scancode_pending() && cpu.flag(Cpu386::IF)) {
        const u16 ss = cpu.sreg[Cpu386::SS];
        const u16 sp = cpu.r16(Cpu386::ESP);
        if (keyboard_handler_stack) {
            if (ss != keyboard_handler_stack->ss || sp < keyboard_handler_stack->sp)
                return;
            keyboard_handler_stack.reset();
        }
        cpu.interrupt(0x09);
        --keyboard_interrupts_left;
        if (cpu.sreg[Cpu386::SS] != ss || cpu.r16(Cpu386::ESP) != sp)
            keyboard_handler_stack = StackPlace{ss, sp};  // the game's own handler is running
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
    machine.mouse_event(pointer_x, pointer_y, 0);
    host_buttons = 0;
}

void MainLoop::serialize(StateIo& io) {
    // Over 200 days of play at 60 frames a second, and as far again below the counter's limit:
    // no run from an accepted state carries it over.
    constexpr int most_frames = 1 << 30;
    // In the game the pointer is kept on the frame; the menu and the quit box take it as the
    // window gives it, which the presenter bounds to a million pixels either way.
    constexpr int farthest_pointer = 1000000;
    constexpr u16 both_buttons = 3;  // 1 left, 2 right
    io.value(frame_index);
    io.value(use_fast_timer);
    io.value(tick_accumulator);
    io.value(pointer_x);
    io.value(pointer_y);
    io.value(host_buttons);
    io.require(frame_index >= 0 && frame_index <= most_frames, "a frame number");
    // A frame adds ticks_per_frame and takes one tick back, unless the processor halted in it.
    io.require(tick_accumulator >= 0.0 && tick_accumulator < 1.0 + ticks_per_frame, "a timer phase");
    io.require(pointer_x >= -farthest_pointer && pointer_x <= farthest_pointer && pointer_y >= -farthest_pointer &&
                   pointer_y <= farthest_pointer,
               "a pointer position");
    io.require(host_buttons <= both_buttons, "mouse buttons");
}

void MainLoop::run_emulated_frame(bool compose) {
    machine.deliver_mouse_callback();
    vga.begin_frame();
    run_instructions();
    timer_tick();
    if (compose)
        vga.compose_frame(framebuffer.data());
    dump_periodic_frame(vga, settings, frame_index);
}

// The per-instruction rules, applied to batches: Cpu386::run stops right after an instruction
// that polled 03DAh or read the tick word, so only a batch's last instruction can need them.
void MainLoop::run_instructions() {
    int steps = 0;
    int status_polls = 0;
    int tick_polls = 0;
    bool retrace_raised = false;
    const bool tracing = !settings.trace_ips.empty();
    while (!cpu.halted) {
        cpu.status_polled = false;
        cpu.tick_word_read = false;
        u32 limit = static_cast<u32>(frame_budget - steps);
        if (!retrace_raised)
            limit = std::min<u32>(limit, static_cast<u32>(forced_retrace_step + 1 - steps));
        if (tracing) {
            limit = 1;
            trace_instruction(cpu, settings.trace_ips, frame_index);
        }
        // While scan codes wait, the guest's handler is looked in on often enough to take them.
        if (keyboard_interrupts_left > 0 && machine.scancode_pending())
            limit = std::min<u32>(limit, keyboard_check_step);
        const u32 executed = cpu.run(limit);
        if (executed == 0)
            return;
        raise_keyboard_interrupts();
        const int last = steps + static_cast<int>(executed) - 1;  // steps before the batch's last instruction
        if (cpu.status_polled) {
            ++status_polls;
            if (retrace_raised) {
                if (!vga.retrace_pending && status_polls > polls_to_end_frame)
                    return;
            } else if (status_polls > polls_to_signal) {
                vga.signal_retrace();
                retrace_raised = true;
            }
        }
        if (use_fast_timer && cpu.tick_word_read && ++tick_polls % tick_reads_per_tick == 0)
            cpu.interrupt(0x08);
        if (!retrace_raised && last == forced_retrace_step) {
            vga.signal_retrace();
            retrace_raised = true;
        }
        steps = last + 1;
        if (steps == frame_budget || (executed < limit && !cpu.status_polled && !cpu.tick_word_read))
            return;
    }
}

void MainLoop::timer_tick() {
    if (use_fast_timer) {
        if (frame_index % 3 == 0 && !cpu.halted)
            cpu.interrupt(0x08);
        return;
    }
    tick_accumulator += ticks_per_frame;
    if (tick_accumulator >= 1.0 && !cpu.halted) {
        tick_accumulator -= 1.0;
        cpu.interrupt(0x08);
    }
}
