#pragma once

// A whole bound machine at rest with its main loop, for tests of what the shell does to it:
// every component, and a frame of one colour for the pictures states and screenshots take.

#include <vector>

#include "audio/audio_engine.h"
#include "cpu/cpu386.h"
#include "dos/dos_machine.h"
#include "shell/main_loop.h"
#include "shell/save_state.h"
#include "video/vga_adapter.h"

struct WholeMachine {
    VgaAdapter vga;
    Cpu386 cpu{vga};
    AudioEngine audio;
    DosMachine dos{cpu, vga, audio};
    RunSettings settings;
    std::vector<u32> framebuffer = std::vector<u32>(VgaAdapter::frame_width * VgaAdapter::frame_height, 0xFF102030u);
    MainLoop loop{cpu, vga, dos, settings, framebuffer};

    WholeMachine() { dos.bind(); }
    MachineParts parts() { return {cpu, vga, dos, audio, loop}; }
};
