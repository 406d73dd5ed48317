/*
 * Keeps the paused game's menu: which item and slot are chosen, the player's preferences as edited
 * here, and the text of the last outcome. The shared layout constants give item_rect and
 * slot_rect, which both the hit tests and draw use, so what is seen and what is clicked stay
 * together. Keys and clicks end in step, which changes a value, or choose, which names a command;
 * either way the caller gets a HostCommand and nothing is carried out here. open must fill the
 * slots and preferences before the first draw, since draw reads them directly.
 */
#include "shell/runtime_menu.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "overlay/overlay_drawing.h"
#include "overlay/ui_font.h"
#include "video/vga_adapter.h"

namespace {

constexpr int width = VgaAdapter::frame_width;
// The right edge is at 600 and the foot at 388. The item column spans 60 to 310 and the slot
// column 336 to 580, so moving one column means checking the other against these edges.
constexpr OverlayRect panel{40, 12, 560, 376};
constexpr int item_left = 60;
constexpr int item_width = 250;
constexpr int item_top = 44;
constexpr int item_pitch = 22;
constexpr int item_height = 20;
constexpr int arrow_width = 16;  // the "<" and ">" ends of a value
constexpr int value_width = 10 * ui_font_width;  // between them
constexpr int slot_left = 336;
constexpr int slot_width = 244;
constexpr int slot_top = 44;
constexpr int slot_pitch = 18;
// Centres the picture in the slot column: 336 + (244 - 160) / 2 = 378.
constexpr int thumbnail_left = slot_left + (slot_width - thumbnail_width) / 2;
// The slot rows start at 44 and are 18 high, so seven end at 170, clear of the outline at 181; an
// eighth would run to 188 and overlap it.
constexpr int thumbnail_top = 182;
constexpr int keys_top = 312;

constexpr const char* item_labels[] = {"Resume",       "Save to",      "Load from",       "Screenshot",
                                       "Music volume", "Voice volume", "Aspect",          "Integer scaling",
                                       "Pause unfocused", "Mute unfocused", "Quit"};
// Labels are looked up by the number of the Item, so they must follow the enum's order. This check
// catches a missing or extra label but not two that are swapped.
static_assert(std::size(item_labels) == RuntimeMenu::item_count);

// Across the panel's width, under both columns.
constexpr const char* key_lines[] = {
    "F11 this menu   F12 screenshot   ` (hold) fast-forward",
    "Insert quick save   Home quick load",
};

OverlayRect item_rect(int index) { return {item_left, item_top + index * item_pitch, item_width, item_height}; }
OverlayRect slot_rect(int index) { return {slot_left, slot_top + index * slot_pitch, slot_width, slot_pitch}; }

// Returns the item's index, or -1 for a point on no item, such as the gap left by 20-pixel rows at
// a pitch of 22.
int at_item(int x, int y) {
    for (int i = 0; i < RuntimeMenu::item_count; ++i)
        if (item_rect(i).contains(x, y))
            return i;
    return -1;
}

std::string slot_line(int index, const SlotView& view) {
    std::string line = state_slots[index].label;
    // Pads or cuts the label to ten characters so that the second column lines up in each row.
    line.resize(10, ' ');
    switch (view.kind) {
    case SlotKind::empty:
        return line + "(empty)";
    case SlotKind::damaged:
        return line + "(damaged)";
    case SlotKind::other_game:
        return line + "(another copy)";
    case SlotKind::ready:
        // Reads the summary without a test, so a slot marked ready must carry one.
        return line + saved_when(view.summary->made_at);
    }
    return line;
}

void draw_thumbnail(std::span<u32> frame, const StateSummary& summary) {
    for (int y = 0; y < thumbnail_height; ++y)
        std::copy_n(&summary.thumbnail[static_cast<std::size_t>(y * thumbnail_width)], thumbnail_width,
                    &frame[static_cast<std::size_t>((thumbnail_top + y) * width + thumbnail_left)]);
}

}  // namespace

void RuntimeMenu::open(std::array<SlotView, slot_count> slot_views, const Preferences& now) {
    slots = std::move(slot_views);
    // The menu edits this copy; a change is announced by returning choices_changed.
    choices = now;
    selected = Item::resume;
    status.clear();
}

HostCommand RuntimeMenu::press(MenuKey key) {
    const int index = static_cast<int>(selected);
    switch (key) {
    case MenuKey::up:
        // Adding item_count - 1 steps back without going negative: from Resume, (0 + 11 - 1) % 11
        // = 10, which is Quit.
        selected = static_cast<Item>((index + item_count - 1) % item_count);
        return HostCommand::none;
    case MenuKey::down:
        selected = static_cast<Item>((index + 1) % item_count);
        return HostCommand::none;
    case MenuKey::left:
        return step(selected, -1);
    case MenuKey::right:
        return step(selected, +1);
    case MenuKey::choose:
        return choose(selected);
    }
    return HostCommand::none;
}

// Off the items the selection stays as it was, so the keyboard's choice survives a pointer resting
// elsewhere.
void RuntimeMenu::point(int x, int y) {
    if (const int index = at_item(x, y); index >= 0)
        selected = static_cast<Item>(index);
}

HostCommand RuntimeMenu::click(int x, int y) {
    for (int i = 0; i < slot_count; ++i)
        if (slot_rect(i).contains(x, y)) {
            // Picking a slot leaves the selected item alone and issues no command; Save or Load
            // must still be chosen.
            slot = i;
            return HostCommand::none;
        }
    const int index = at_item(x, y);
    if (index < 0)
        return HostCommand::none;
    selected = static_cast<Item>(index);
    const OverlayRect r = item_rect(index);
    // Resume, Screenshot and Quit have no value, so their whole row chooses, even where other rows
    // have arrows.
    const bool has_value = !value(selected).empty();
    // The item's right edge is 310, so the right arrow takes x from 294. The left arrow is the 16
    // pixels just before the value's own box, and draw places both signs from the same sums.
    if (has_value && x >= r.x + r.w - arrow_width)
        return step(selected, +1);
    if (has_value && x >= r.x + r.w - value_width - 2 * arrow_width && x < r.x + r.w - value_width - arrow_width)
        return step(selected, -1);
    return choose(selected);
}

// Left and right: the slot on Save and Load (Save skips the slot only loads write), a volume,
// a choice of two.
HostCommand RuntimeMenu::step(Item item, int direction) {
    switch (item) {
    case Item::save:
    case Item::load:
        // Adding slot_count keeps a step back from slot 0 in range. For Save the loop runs on past
        // slots the player may not write, so at least one slot must have player_saves set or it
        // would not end.
        do
            slot = (slot + direction + slot_count) % slot_count;
        while (item == Item::save && !state_slots[slot].player_saves);
        return HostCommand::none;
    case Item::music_volume:
    case Item::voice_volume: {
        i32& volume = item == Item::music_volume ? choices.music_volume : choices.voice_volume;
        // A step past an end stops at it: 5 - 10 becomes 0 and counts as a change, while another
        // step down leaves 0 and reports none, so the caller isn't told of a change that didn't
        // happen.
        const i32 stepped = std::clamp(volume + direction * volume_step, 0, Preferences::full_volume);
        if (stepped == volume)
            return HostCommand::none;
        volume = stepped;
        return HostCommand::choices_changed;
    }
    case Item::aspect:
        // With two choices either direction gives the other one, so direction isn't used here or
        // in the switches below.
        choices.aspect = choices.aspect == Aspect::square ? Aspect::four_by_three : Aspect::square;
        return HostCommand::choices_changed;
    case Item::integer_scaling:
        choices.integer_scaling = !choices.integer_scaling;
        return HostCommand::choices_changed;
    case Item::pause_unfocused:
        choices.pause_unfocused = !choices.pause_unfocused;
        return HostCommand::choices_changed;
    case Item::mute_unfocused:
        choices.mute_unfocused = !choices.mute_unfocused;
        return HostCommand::choices_changed;
    default:
        return HostCommand::none;
    }
}

// What shows between an item's arrows; empty for an item without a value.
std::string RuntimeMenu::value(Item item) const {
    const auto on_off = [](bool on) { return std::string(on ? "on" : "off"); };
    switch (item) {
    case Item::save:
    case Item::load:
        return state_slots[slot].label;
    case Item::music_volume:
        return std::to_string(choices.music_volume);
    case Item::voice_volume:
        return std::to_string(choices.voice_volume);
    case Item::aspect:
        return choices.aspect == Aspect::square ? "square" : "4:3";
    case Item::integer_scaling:
        return on_off(choices.integer_scaling);
    case Item::pause_unfocused:
        return on_off(choices.pause_unfocused);
    case Item::mute_unfocused:
        return on_off(choices.mute_unfocused);
    default:
        return {};
    }
}

HostCommand RuntimeMenu::choose(Item item) {
    switch (item) {
    case Item::resume:
        return HostCommand::resume;
    case Item::save:
        return HostCommand::save_slot;
    case Item::load:
        return HostCommand::load_slot;
    case Item::screenshot:
        return HostCommand::screenshot;
    case Item::quit:
        return HostCommand::quit;
    case Item::aspect:
    case Item::integer_scaling:
    case Item::pause_unfocused:
    case Item::mute_unfocused:
        // Choosing a two-way item flips it through step, so both routes report the change alike.
        // The volumes fall to the default, as choosing gives no direction to move in.
        return step(item, +1);
    default:
        return HostCommand::none;
    }
}

void RuntimeMenu::draw(std::span<u32> frame) const {
    // The order matters: the dimming covers the whole frame and the panel is filled over it, so
    // text drawn earlier would be lost.
    dim_frame(frame);
    fill_rect(frame, panel, overlay_panel);
    draw_outline(frame, panel.x, panel.y, panel.w, panel.h, overlay_gold);
    draw_text(frame, "Quorvex II - paused", width / 2, 20, overlay_gold);

    for (int i = 0; i < item_count; ++i) {
        const OverlayRect r = item_rect(i);
        const Item item = static_cast<Item>(i);
        if (item == selected) {
            fill_rect(frame, r, overlay_hover);
            draw_outline(frame, r.x, r.y, r.w, r.h, overlay_gold);
        }
        draw_text_from(frame, item_labels[i], r.x + 8, r.y + 2, overlay_cream);
        const std::string shown = value(item);
        if (shown.empty())
            continue;
        // "< value >" at the item's right end, the value centred between the arrows.
        const int right = r.x + r.w;
        draw_text_from(frame, "<", right - value_width - 2 * arrow_width + 4, r.y + 2, overlay_gold);
        draw_text(frame, shown, right - arrow_width - value_width / 2, r.y + 2, overlay_cream);
        draw_text_from(frame, ">", right - arrow_width + 4, r.y + 2, overlay_gold);
    }

    for (int i = 0; i < slot_count; ++i) {
        const OverlayRect r = slot_rect(i);
        // The chosen slot is marked whichever item is selected, as it is the one both Save and
        // Load will use.
        if (i == slot)
            fill_rect(frame, r, overlay_hover);
        draw_text_from(frame, slot_line(i, slots[i]), r.x + 4, r.y + 1, i == slot ? overlay_gold : overlay_cream);
    }
    const SlotView& chosen = slots[slot];
    // The outline lies one pixel outside the picture, so the thumbnail doesn't cover it, and it is
    // drawn even when the slot has no picture.
    draw_outline(frame, thumbnail_left - 1, thumbnail_top - 1, thumbnail_width + 2, thumbnail_height + 2, overlay_gold);
    if (chosen.summary) {
        draw_thumbnail(frame, *chosen.summary);
        draw_text(frame, "Frame " + std::to_string(chosen.summary->frame_index), slot_left + slot_width / 2,
                  thumbnail_top + thumbnail_height + 6, overlay_cream);
    }

    // A status of one line sits under the keys; a longer one is wrapped to end at the panel's
    // foot, over the keys when it needs their room, so its reason is read whole.
    constexpr int line_pitch = ui_font_height + 2;
    constexpr int status_top = panel.y + panel.h - 32;
    constexpr int status_columns = (panel.w - 16) / ui_font_width;
    // Status lines may fill the room from keys_top at 312 to 384, four pixels above the panel's
    // foot. With a line pitch of 18 that is 72 / 18 = 4 lines; further lines are dropped.
    constexpr int most_status_lines = (panel.y + panel.h - 4 - keys_top) / line_pitch;
    std::vector<std::string> lines = wrap_text(status, status_columns);
    if (lines.size() > std::size_t{most_status_lines})
        lines.resize(most_status_lines);
    // One line has a fixed place at 356; otherwise the block is measured up from 384, so more
    // lines start higher.
    const int lines_top =
        lines.size() == 1 ? status_top : panel.y + panel.h - 4 - line_pitch * static_cast<int>(lines.size());
    int y = keys_top;
    for (const char* line : key_lines) {
        // A key line is left out when the status would touch it. With a font 16 high, three status
        // lines start at 384 - 54 = 330: the first key line ends at 328 and stays, the second
        // would end at 346 and goes.
        if (y + ui_font_height <= lines_top)
            draw_text(frame, line, width / 2, y, overlay_gold);
        y += line_pitch;
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        draw_text(frame, lines[i], width / 2, lines_top + line_pitch * static_cast<int>(i), overlay_cream);
}
