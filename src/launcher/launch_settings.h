#pragma once

#include <string>

#include "fixed_width.h"

// What the launcher hands back to start-up, and what the settings file updates.
struct LaunchSettings {
    std::string data_dir;  // UTF-8, ends with a separator
    i32 scale = 2;         // the window is 640x400 times this
    bool fullscreen = false;
};
