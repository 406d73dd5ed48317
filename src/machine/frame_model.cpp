#include "machine/machine.h"

#include <algorithm>

#include "machine/instruction_trace.h"

FrameResult Machine::run_frame(const FrameInput& input) {
    for (const GuestEvent& event : input.events)
        deliver(event);
    keyboard_interrupts_left = input.keyboard_interrupts ? keyboard_interrupts_per_frame : 0;
    keyboard_handler_stack.reset();
    raise_keyboard_interrupts();
    dos.deliver_mouse_callback();
    vga.begin_frame();
    run_instructions();
    timer_tick();
    keyboard_interrupts_left = 0;
    if (input.compose)
        vga.compose_frame(picture.data());
    return {frame_index++, cpu.halted, cpu.faulted};
}

// Vector 09h for each waiting scan code while the guest takes interrupts. The machine's own
// handler takes them all at once; a game's own handler takes one, and the next once it has
// returned, so keys pressed together reach it in the same frame. It has returned when its stack
// is back where the interrupt found it: a handler that enables interrupts (STI) before it is done
// is not entered again, as the interrupt controller would not before its end of interrupt.
void Machine::raise_keyboard_interrupts() {
    while (keyboard_interrupts_left > 0 && dos.scancode_pending() && cpu.flag(Cpu386::IF)) {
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

// The per-instruction rules, applied to batches: Cpu386::run stops right after an instruction
// that polled the input status port or read the tick word, so only a batch's last instruction
// can need them.
void Machine::run_instructions() {
    int steps = 0;
    int status_polls = 0;
    int tick_polls = 0;
    bool retrace_raised = false;
    const bool tracing = !trace_ips.empty();
    while (!cpu.halted) {
        cpu.port_polled = false;
        cpu.word_read = false;
        u32 limit = static_cast<u32>(frame_budget - steps);
        if (!retrace_raised)
            limit = std::min<u32>(limit, static_cast<u32>(forced_retrace_step + 1 - steps));
        if (tracing) {
            limit = 1;
            trace_instruction(cpu, trace_ips, frame_index);
        }
        // While scan codes wait, the guest's handler is looked in on often enough to take them.
        if (keyboard_interrupts_left > 0 && dos.scancode_pending())
            limit = std::min<u32>(limit, keyboard_check_step);
        const u32 executed = cpu.run(limit);
        if (executed == 0)
            return;
        raise_keyboard_interrupts();
        const int last = steps + static_cast<int>(executed) - 1;  // steps before the batch's last instruction
        if (cpu.port_polled) {
            ++status_polls;
            if (retrace_raised) {
                if (!vga.retrace_pending && status_polls > polls_to_end_frame)
                    return;
            } else if (status_polls > polls_to_signal) {
                vga.signal_retrace();
                retrace_raised = true;
            }
        }
        if (use_fast_timer && cpu.word_read && ++tick_polls % tick_reads_per_tick == 0)
            cpu.interrupt(0x08);
        if (!retrace_raised && last == forced_retrace_step) {
            vga.signal_retrace();
            retrace_raised = true;
        }
        steps = last + 1;
        if (steps == frame_budget || (executed < limit && !cpu.port_polled && !cpu.word_read))
            return;
    }
}

void Machine::timer_tick() {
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
