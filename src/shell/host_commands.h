#pragma once

// The player's commands carried out on the running game between frames: states saved to and
// loaded from the slots, screenshots, the menu opened and closed, the volumes kept. Every outcome
// is told to the player (in the menu or as a notice) and on standard error.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "fixed_width.h"
#include "shell/host_command.h"
#include "state/save_state.h"
#include "state/state_slots.h"

class MainLoop;
class Presenter;

// A picture of any size, 0xAARRGGBB, rows top to bottom.
struct Picture {
    std::vector<u32> pixels;
    int width = 0;
    int height = 0;
};

struct Outcome {
    bool done = false;
    std::string message;  // one line for the player
};

class HostCommands {
public:
    // The machine's picture is the frame the player sees; a load redraws it.
    HostCommands(const MachineParts& machine, std::string tie);

    void carry_out(HostCommand command, MainLoop& loop, Presenter& presenter);

    Outcome save(int slot);
    // Keeps the game as it is in the before-load slot first, so any load can be undone.
    Outcome load(int slot);
    // The frame at 640x400 and, when given, the picture as the window shows it, as PNG files.
    Outcome screenshot(const Picture* seen);

    std::array<SlotView, slot_count> view_slots() const;

private:
    // The machine as it stands into the slot's file: empty, or why not.
    std::string keep(int slot);

    MachineParts parts;
    std::string tie;
};
