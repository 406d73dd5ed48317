#pragma once

// The window the program opens first when no data folder is given: the player installs the
// game from their own copy, chooses how to show it, and plays or quits.

#include "launcher/launch_settings.h"

enum class LauncherResult {
    play,    // settings hold the game folder, scale and fullscreen to start the game with
    quit,    // the player closed the launcher
    failed,  // no window could be opened; the reason is on standard error
};

// Reads the settings file before the window and writes it when the window closes, whatever
// closed it; data_dir is then the game folder. SDL's video and events stay started for the game.
// With QUORVEX_LAUNCHER_SHOT naming a path, one frame is drawn, saved there as a BMP, and the
// launcher quits.
LauncherResult run_launcher(LaunchSettings& settings);
