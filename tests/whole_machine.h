#pragma once

// A whole bound machine at rest with its main loop, for tests of what the shell does to it:
// every component, and a picture of one colour for the pictures states and screenshots take.

#include <algorithm>
#include <vector>

#include "machine/machine.h"
#include "shell/main_loop.h"
#include "state/save_state.h"

struct WholeMachine {
    Machine machine;
    VgaAdapter& vga = machine.vga;
    Cpu386& cpu = machine.cpu;
    AudioEngine& audio = machine.audio;
    DosMachine& dos = machine.dos;
    RunSettings settings;
    std::vector<u32>& framebuffer = machine.picture;
    MainLoop loop{machine, settings};

    WholeMachine() { std::fill(framebuffer.begin(), framebuffer.end(), 0xFF102030u); }
    MachineParts parts() { return {machine, loop}; }
    // What the shell gathered for the next frame, delivered to the guest without running one.
    void deliver_input() {
        for (const GuestEvent& event : loop.input.events)
            machine.deliver(event);
        loop.input.events.clear();
    }
};
