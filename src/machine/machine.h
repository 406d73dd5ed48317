#pragma once

// The whole PC the game runs on: the VGA adapter, the processor, the sound engine and the DOS and
// BIOS services, built and bound together once, and the frame model that runs them one emulated
// frame at a time. Everything that needs a machine (the program, loading a state, tests, fuzz
// targets, benchmarks) builds this one.
//
// The frame model: a frame is a budget of instructions, run in batches. The retrace is modelled
// from the guest's polling of the input status port, the timer is raised by one of two models
// (by frame, or by the guest's reads of the BIOS tick word) and waiting scan codes reach the
// keyboard interrupt while the guest takes interrupts.
//
// Where it lives:
//   machine.cpp        building and binding, guest input, the frame model's state
//   frame_model.cpp    run_frame: batches, retrace, timer and keyboard interrupts
//   frame_input.h      what a frame takes and what it reports
//   instruction_trace  the IP trace the frame model prints

#include <optional>
#include <vector>

#include "audio/audio_engine.h"
#include "cpu/cpu386.h"
#include "dos/dos_machine.h"
#include "machine/frame_input.h"
#include "state_io.h"
#include "video/vga_adapter.h"

class Machine {
public:
    static constexpr int frame_budget = 120000;         // instructions per frame
    static constexpr int forced_retrace_step = 115000;  // a guest that never polls still gets one
    static constexpr int polls_to_signal = 3;           // the 4th status poll signals the retrace
    static constexpr int polls_to_end_frame = 7;        // the 8th, once it was seen, ends the frame
    static constexpr int tick_reads_per_tick = 16;      // fast timer: reads of 0040:0050 per tick
    static constexpr double ticks_per_frame = 0.30344166666666667;  // 18.2065 Hz at 60 frames/s
    static constexpr int keyboard_interrupts_per_frame = 16;
    static constexpr u32 keyboard_check_step = 256;  // instructions between looks while codes wait
    static constexpr u16 input_status_port = 0x03DA;

    // Large (a megabyte of guest memory, 256 KiB of planes): build it on the heap.
    Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    VgaAdapter vga;
    Cpu386 cpu{vga};
    AudioEngine audio;
    DosMachine dos{cpu, vga, audio};

    // Runs one emulated frame from its input: the events reach the guest first, then the frame's
    // instructions, the retrace, the timer; the picture is composed unless the input says not to.
    FrameResult run_frame(const FrameInput& input);
    // One event, as a frame's input delivers it.
    void deliver(const GuestEvent& event);
    // The picture of the last composed frame, 640 x 400 ARGB.
    std::vector<u32> picture = std::vector<u32>(VgaAdapter::frame_width * VgaAdapter::frame_height, 0xFF000000u);

    // The frame model's state: the frames run, the timer's model and its phase.
    int frame_index = 0;
    bool use_fast_timer = false;
    double tick_accumulator = 0.0;
    // Addresses (CS*16+IP) whose instructions are traced: while any is set, batches are one step.
    std::vector<u32> trace_ips;
    // The frame index, the timer's model and its phase through a state stream.
    void serialize_frame_model(StateIo& io);

private:
    void run_instructions();
    void raise_keyboard_interrupts();
    void timer_tick();

    int keyboard_interrupts_left = 0;  // of this frame's; none without a keyboard
    struct StackPlace {
        u16 ss;
        u16 sp;
    };
    std::optional<StackPlace> keyboard_handler_stack;  // where the game's running handler returns
};
