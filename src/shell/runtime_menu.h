#pragma once

// The runtime menu: the player's own commands over the paused game (resume, the state slots, a
// screenshot, the volumes and the picture's choices, quit), drawn like the quit box over the
// dimmed last frame. It holds what it shows and answers input with the command to carry out; the
// shell carries it out.

#include <array>
#include <span>
#include <string>

#include "fixed_width.h"
#include "shell/host_command.h"
#include "shell/preferences.h"
#include "state/state_slots.h"

enum class MenuKey { up, down, left, right, choose };


class RuntimeMenu {
public:
    enum class Item {
        resume,
        save,
        load,
        screenshot,
        music_volume,
        voice_volume,
        aspect,
        integer_scaling,
        pause_unfocused,
        mute_unfocused,
        quit,
    };
    static constexpr int item_count = 11;
    static constexpr int volume_step = 10;

    // Opens on Resume with the slots as they are now; the chosen slot stays from the last time.
    void open(std::array<SlotView, slot_count> slot_views, const Preferences& now);

    HostCommand press(MenuKey key);
    // The pointer over an item selects it.
    void point(int x, int y);
    // A left click: on an item's arrows it steps the value, elsewhere on it chooses it; on a
    // slot it picks that slot.
    HostCommand click(int x, int y);

    // The dimmed frame, the panel, the items, the slots, the chosen slot's picture, the keys.
    void draw(std::span<u32> frame) const;

    Item selected = Item::resume;
    int slot = quick_slot;  // the slot Save and Load use
    Preferences choices;  // as the player sets them here
    std::array<SlotView, slot_count> slots;
    std::string status;  // the last command's outcome, shown at the panel's foot

private:
    HostCommand step(Item item, int direction);
    HostCommand choose(Item item);
    std::string value(Item item) const;
};
