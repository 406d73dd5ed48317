#pragma once

// The player's state slots in the home folder's "states/": a quick slot, five numbered ones, and
// the game as it was before the last load, kept there by every load so that a slip of the key
// costs nothing.

#include <optional>
#include <string>

#include "state/save_state.h"

struct StateSlot {
    const char* file;   // in the states folder
    const char* label;  // as the menu shows it
    bool player_saves;  // false: written only by a load
};

inline constexpr StateSlot state_slots[] = {
    {"quick.state", "Quick", true},   {"slot1.state", "Slot 1", true}, {"slot2.state", "Slot 2", true},
    {"slot3.state", "Slot 3", true},  {"slot4.state", "Slot 4", true}, {"slot5.state", "Slot 5", true},
    {"before-load.state", "Undo load", false},
};
inline constexpr int slot_count = static_cast<int>(std::size(state_slots));
inline constexpr int quick_slot = 0;
inline constexpr int before_load_slot = slot_count - 1;

// The slot's file, its folder made when make_folder; empty when the home folder is unusable.
std::string slot_path(int slot, bool make_folder);

enum class SlotKind { empty, ready, other_game, damaged };

struct SlotView {
    SlotKind kind = SlotKind::empty;
    std::optional<StateSummary> summary;  // for ready and other_game
};

// When a state was made, as a player reads it: "2027-01-04 10:45" in local time.
std::string saved_when(i64 made_at);

// What the slot holds, for the game tied by tie.
SlotView view_slot(int slot, const std::string& tie);
