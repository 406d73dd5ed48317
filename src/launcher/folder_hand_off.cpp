#include "launcher/folder_hand_off.h"

#include <SDL3/SDL_error.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

// Process-wide: a dialog may answer after the launcher that opened it has returned.
std::mutex hand_off_lock;
std::string picked_path;
// Lets the main thread look every frame without taking the lock.
std::atomic<bool> folder_picked{false};
// Set when no dialog could be shown at all (neither a desktop portal nor zenity).
std::atomic<bool> dialog_failed{false};

}  // namespace

void SDLCALL hand_over_picked_folder(void*, const char* const* paths, int) {
    if (!paths) {
        std::fprintf(stderr, "[Launcher] The folder dialog could not open: %s\n", SDL_GetError());
        dialog_failed.exchange(true);
        return;
    }
    // SDL's zenity back end reports a cancelled dialog as a list holding one empty path.
    if (!paths[0] || !*paths[0])
        return;
    const std::lock_guard lock(hand_off_lock);
    picked_path = paths[0];
    folder_picked.exchange(true);
}

std::optional<std::string> take_picked_folder() {
    if (!folder_picked.load())
        return std::nullopt;
    const std::lock_guard lock(hand_off_lock);
    folder_picked.exchange(false);
    return std::move(picked_path);
}

bool take_dialog_failure() { return dialog_failed.exchange(false); }
