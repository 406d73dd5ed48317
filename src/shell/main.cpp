// Program entry: reads the command line and starts the run.

#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include <cstdio>

#include "shell/run_settings.h"

// SDL_main.h renames this to SDL_main and supplies the platform entry that calls it.
int main(int argc, char* argv[]) {
    RunSettings settings;
    if (const auto status = parse_command_line(argc, argv, settings, stderr))
        return *status;

    // The DOS machine that boots the game executable is not part of this build yet, so every boot
    // fails the way a missing executable does.
    std::fprintf(stderr, "[Main] Failed to boot QRXSYS.EXE from '%s'\n", settings.data_dir.c_str());
    return 1;
}
