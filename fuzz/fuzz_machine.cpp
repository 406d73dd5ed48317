/*
 * Drives a whole machine for the fuzz targets, in plain batches or with host events between them.
 * run_with_events takes a control byte from the tape for each batch, host_event acts on its high
 * nibble, and run_batches spends the instructions. The tape is shared, so an event that reads more
 * bytes shifts what later batches get.
 */
#include "fuzz_machine.h"

#include <algorithm>

FuzzMachine::FuzzMachine() { cpu.rep_count_limit = fuzz_rep_count_limit; }

std::unique_ptr<FuzzMachine> make_fuzz_machine() { return std::make_unique<FuzzMachine>(); }

u64 run_batches(FuzzMachine& m, u64 budget, u32 batch) {
    u64 done = 0;
    while (done < budget) {
        m.cpu.port_polled = false;
        m.cpu.word_read = false;
        const u32 executed = m.cpu.run(static_cast<u32>(std::min<u64>(batch, budget - done)));
        // A run that executes nothing leaves the budget unspent, so without this exit the loop
        // would never end.
        if (executed == 0)
            break;
        done += executed;
    }
    return done;
}

namespace {

// By the high nibble of a batch's control byte; the other values put nothing before the batch.
enum HostEvent : u8 { timer_tick = 8, key, mouse, frame_start, retrace, sound };

void host_event(FuzzMachine& m, Tape& tape, u8 event) {
    switch (event) {
    case timer_tick:
        m.cpu.interrupt(0x08);
        break;
    case key: {
        const u8 scan = tape.next();
        m.machine.key_event(scan & 0x7F, tape.next16(), (scan & 0x80) == 0);
        // Stops once the guest has interrupts disabled, and after 16 rounds even if scancodes are
        // still pending.
        for (int i = 0; i < 16 && m.machine.scancode_pending() && m.cpu.flag(Cpu386::IF); ++i)
            m.cpu.interrupt(0x09);
        break;
    }
    case mouse: {
        // Host coordinates past the picture's edges, as a pointer outside the window gives.
        const int x = static_cast<i16>(tape.next16());
        const int y = static_cast<i16>(tape.next16());
        m.machine.mouse_event(x, y, tape.next() & 3);
        m.machine.deliver_mouse_callback();
        break;
    }
    case frame_start:
        m.vga.begin_frame();
        break;
    case retrace:
        m.vga.signal_retrace();
        break;
    case sound: {
        i16 samples[2 * 512];
        m.audio.mix(samples, 512);
        break;
    }
    default:
        break;
    }
}

}  // namespace

void run_with_events(FuzzMachine& m, Tape& tape, u64 budget, int batches) {
    u64 done = 0;
    for (int i = 0; i < batches && done < budget; ++i) {
        // For example, 0x9A is a key, then up to 1 << 10 = 1024 instructions; a spent tape gives
        // 0, no event and one instruction.
        const u8 control = tape.next();
        host_event(m, tape, control >> 4);
        const u64 batch = std::min<u64>(u64{1} << (control & 15), budget - done);
        done += run_batches(m, batch, static_cast<u32>(batch));
        if (m.cpu.halted)  // the main loop ends with the program
            break;
    }
}
