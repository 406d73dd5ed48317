#pragma once

// The main loop: one emulated frame per host frame, budgeted in instructions, with the retrace
// modelled from the guest's polling of 03DAh and the timer raised by one of two models.

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "cpu/cpu386.h"
#include "shell/host_command.h"
#include "shell/run_settings.h"
#include "shell/runtime_menu.h"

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
    static constexpr u32 keyboard_check_step = 256;  // instructions between looks while codes wait
    static constexpr int quit_box_repaint_ms = 16;
    // Fast-forward runs at least this many frames a host frame, more while they fit in its time.
    static constexpr int fast_forward_least = 4;
    static constexpr int fast_forward_most = 20;
    static constexpr long long fast_forward_budget_ns = 12000000;

    MainLoop(Cpu386& cpu, VgaAdapter& vga, DosMachine& machine, const RunSettings& settings,
             std::span<u32> framebuffer);

    // Both return when the loop has ended; frame_index is then the number of frames run.
    void run_headless();
    void run_windowed(Presenter& presenter);
    // The frame index, the timer's model and accumulator, and the pointer through a state stream.
    void serialize(StateIo& io);

    // Called at the start of every frame, before anything of it runs, with its index.
    std::function<void(int frame)> on_frame_start;
    // Carries out what the player asked of the runtime; called between frames.
    std::function<void(HostCommand)> on_host_command;

    // The game resumes with no button held, whatever happened to the buttons meanwhile.
    void release_buttons();

    int frame_index = 0;
    bool running = true;
    bool quit_box_open = false;
    bool menu_open = false;
    RuntimeMenu menu;
    bool fast_forward = false;              // the host key is held
    bool focused = true;                    // the window has the keyboard
    Preferences choices;                    // the player's, as they stand
    std::vector<HostCommand> host_commands;  // asked since the last frame, in order
    int pointer_x = 320;
    int pointer_y = 200;
    u16 host_buttons = 0;
    double tick_accumulator = 0.0;
    bool use_fast_timer;

private:
    // compose false leaves the framebuffer as it was: for frames nobody looks at.
    void run_emulated_frame(bool compose);
    // One frame of the window's game: keyboard interrupts first, the picture composed.
    void run_window_frame();
    void carry_out_host_commands();
    void run_instructions();
    void raise_keyboard_interrupts();
    void timer_tick();

    Cpu386& cpu;
    VgaAdapter& vga;
    DosMachine& machine;
    const RunSettings& settings;
    std::span<u32> framebuffer;
    int keyboard_interrupts_left = 0;  // of this frame's; none in a headless run
    struct StackPlace {
        u16 ss;
        u16 sp;
    };
    std::optional<StackPlace> keyboard_handler_stack;  // where the game's running handler returns
    int fast_frames = 0;  // run and host frames of the fast-forward under way
    int fast_host_frames = 0;
};
