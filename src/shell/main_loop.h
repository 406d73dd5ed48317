#pragma once

// The main loop: the host's side of a run. It gathers each frame's input, has the machine run the
// frame, paces the frames to the display's rate and presents them with the host's overlays.

#include <functional>
#include <vector>

#include "machine/frame_input.h"
#include "shell/host_command.h"
#include "shell/run_settings.h"
#include "shell/runtime_menu.h"

class Machine;
class Presenter;
class StateIo;

class MainLoop {
public:
    static constexpr long long frame_period_ns = 16667000;
    static constexpr int quit_box_repaint_ms = 16;
    // Fast-forward runs at least this many frames a host frame, more while they fit in its time.
    static constexpr int fast_forward_least = 4;
    static constexpr int fast_forward_most = 20;
    static constexpr long long fast_forward_budget_ns = 12000000;

    MainLoop(Machine& machine, const RunSettings& settings);

    // Both return when the loop has ended; the machine's frame_index is then the number of frames run.
    void run_headless();
    void run_windowed(Presenter& presenter);
    // The pointer and the buttons the host holds through a state stream.
    void serialize(StateIo& io);

    // Called at the start of every frame, before anything of it runs, with its index.
    std::function<void(int frame)> on_frame_start;
    // Carries out what the player asked of the runtime; called between frames.
    std::function<void(HostCommand)> on_host_command;

    // The game resumes with no button held, whatever happened to the buttons meanwhile.
    void release_buttons();

    FrameInput input;  // what reaches the guest at the start of the next frame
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

private:
    // One frame of the machine from the input gathered for it, which is then spent.
    FrameResult run_frame(bool keyboard, bool compose);
    void carry_out_host_commands();

    Machine& machine;
    const RunSettings& settings;
    int fast_frames = 0;  // run and host frames of the fast-forward under way
    int fast_host_frames = 0;
};
