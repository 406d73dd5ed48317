#pragma once

// The main loop: one emulated frame per host frame, budgeted in instructions, with the retrace
// modelled from the guest's polling of 03DAh and the timer raised by one of two models.

#include <functional>
#include <span>

#include "cpu/cpu386.h"
#include "shell/run_settings.h"

class DosMachine;
class VgaAdapter;
class Presenter;

class MainLoop {
public:
    static constexpr int frame_budget = 120000;         // instructions per frame
    static constexpr int forced_retrace_step = 115000;  // a guest that never polls still gets one
    static constexpr int polls_to_signal = 3;           // the 4th status poll signals the retrace
    static constexpr int polls_to_end_frame = 7;        // the 8th, once it was seen, ends the frame
    static constexpr int tick_reads_per_tick = 16;      // fast timer: reads of 0040:0050 per tick
    static constexpr double ticks_per_frame = 0.30344166666666667;  // 18.2065 Hz at 60 frames/s
    static constexpr long long frame_period_ns = 16667000;
    static constexpr int keyboard_interrupts_per_frame = 16;
    static constexpr int quit_box_repaint_ms = 16;

    MainLoop(Cpu386& cpu, VgaAdapter& vga, DosMachine& machine, const RunSettings& settings,
             std::span<u32> framebuffer);

    // Both return when the loop has ended; frame_index is then the number of frames run.
    void run_headless();
    void run_windowed(Presenter& presenter);
    // The frame index, the timer's model and accumulator, and the pointer through a state stream.
    void serialize(StateIo& io);

    // Called at the start of every frame, before anything of it runs, with its index.
    std::function<void(int frame)> on_frame_start;

    int frame_index = 0;
    bool running = true;
    bool quit_box_open = false;
    int pointer_x = 320;
    int pointer_y = 200;
    u16 host_buttons = 0;
    double tick_accumulator = 0.0;
    bool use_fast_timer;

private:
    // compose false leaves the framebuffer as it was: for frames nobody looks at.
    void run_emulated_frame(bool compose);
    void run_instructions();
    void timer_tick();

    Cpu386& cpu;
    VgaAdapter& vga;
    DosMachine& machine;
    const RunSettings& settings;
    std::span<u32> framebuffer;
};
