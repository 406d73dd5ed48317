#pragma once

// The folder the player picked in the system's folder dialog, handed from the dialog's callback,
// which SDL may call on a thread of its own, to the launcher on the main thread.

#include <SDL3/SDL_dialog.h>

#include <optional>
#include <string>

// The dialog's callback: keeps the first path of a non-empty list. A cancelled dialog (an empty
// list, or an empty first path) keeps nothing; a dialog that could not open (no list) is noted.
void SDLCALL hand_over_picked_folder(void* userdata, const char* const* paths, int filter);

// The folder picked since the last call, once.
std::optional<std::string> take_picked_folder();

// Whether a dialog failed to open since the last call, once.
bool take_dialog_failure();
