#pragma once

// What the player asks of the runtime itself, by a host key or through the menu: the window and
// the menu turn input into these, and the shell carries them out between frames.
enum class HostCommand {
    none,
    open_menu,
    resume,           // close the menu
    screenshot,
    quick_save,
    quick_load,
    save_slot,        // the menu's chosen slot
    load_slot,
    choices_changed,  // the menu's volumes and picture choices
    quit,             // ask as Escape does
};
