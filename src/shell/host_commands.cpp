/*
 * Carries out one command at a time on the machine: carry_out picks the action, while save, load
 * and screenshot do the file work and return an Outcome whose message goes to the menu or into a
 * notice. Both save and load write states through keep; load does so for the before-load slot, and
 * stops if that fails, before it touches the machine. Outcomes are made by told, which also logs
 * them, so a caller has just the message left to show.
 */
#include "shell/host_commands.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "host_path.h"
#include "launcher/folders.h"
#include "machine/machine.h"
#include "shell/main_loop.h"
#include "shell/own_files.h"
#include "shell/png_image.h"
#include "shell/preferences.h"
#include "shell/presenter.h"
#include "video/vga_adapter.h"

namespace {

// The outcome as the player reads it, and on standard error as a maintainer does, when that
// differs (with the path, the frame).
Outcome told(bool done, std::string message, const std::string& logged = {}) {
    std::fprintf(stderr, "[Main] %s\n", (logged.empty() ? message : logged).c_str());
    return {done, std::move(message)};
}

// The player's message with the path a maintainer needs.
std::string with_path(const std::string& message, const std::string& path) { return message + " (" + path + ")"; }

// The first free number in the folder: "quorvex-0001.png", "quorvex-0002.png"...
std::string next_screenshot_stem(const std::string& folder) {
    // Four digits are a minimum: 10000 gets five, and 32 bytes hold the name for any int.
    char stem[32];
    for (int n = 1;; ++n) {
        // A number is free when neither picture of the pair has it: with 0001.png and
        // 0002-window.png there, the stem is quorvex-0003.
        std::snprintf(stem, sizeof stem, "quorvex-%04d", n);
        if (!path_exists(folder + stem + ".png") && !path_exists(folder + stem + "-window.png"))
            return stem;
    }
}

}  // namespace

HostCommands::HostCommands(const MachineParts& parts_, std::string tie_) : parts(parts_), tie(std::move(tie_)) {}

std::array<SlotView, slot_count> HostCommands::view_slots() const {
    std::array<SlotView, slot_count> views;
    for (int i = 0; i < slot_count; ++i)
        views[i] = view_slot(i, tie);
    return views;
}

std::string HostCommands::keep(int slot) {
    const std::string path = slot_path(slot, true);
    if (path.empty())
        return "there is no home folder to keep states in";
    // Checked here because replace_file itself writes wherever it is told.
    if (among_game_files(path, parts.machine.dos.data_folder))
        return "states are never kept among the game's files";
    return replace_file(path, save_state(parts, tie, parts.machine.picture, static_cast<i64>(std::time(nullptr))));
}

Outcome HostCommands::save(int slot) {
    const std::string label = state_slots[slot].label;
    if (const std::string problem = keep(slot); !problem.empty()) {
        const std::string message = "Couldn't save to " + label + ": " + problem;
        return told(false, message, with_path(message, slot_path(slot, false)));
    }
    return told(true, "Saved frame " + std::to_string(parts.machine.frame_index) + " to " + label);
}

Outcome HostCommands::load(int slot) {
    const std::string label = state_slots[slot].label;
    const std::string path = slot_path(slot, false);
    if (path.empty() || !path_exists(path))
        return told(false, label + " is empty");
    // The bytes are read before keep writes the before-load slot. When that slot is the one being
    // loaded, its old state is already in memory and the game being left takes its place in the
    // file, so undoing twice comes back to where it began.
    std::string bytes;
    if (const auto error = read_state_file(path, bytes))
        return told(false, "Couldn't load " + label + ": it can't be read (" + error.message() + ")");
    // This check comes before keep, so a state that can't be summarized or belongs to another game
    // leaves the before-load slot as it was.
    const auto summary = summarize_state(bytes, tie);
    if (!summary || !summary->same_game)
        return told(false, "Couldn't load " + label + ": " + load_state(bytes, parts, tie));
    // A load that could not be undone would cost the game being played: it is not made.
    if (const std::string problem = keep(before_load_slot); !problem.empty()) {
        const std::string message =
            "Didn't load " + label + ": the game as it is couldn't be kept for Undo load (" + problem + ")";
        return told(false, message, with_path(message, slot_path(before_load_slot, false)));
    }
    // A refusal here comes after keep, so the before-load slot already holds the current game.
    if (const std::string problem = load_state(bytes, parts, tie); !problem.empty())
        return told(false, "Couldn't load " + label + ": " + problem);
    // Redraws the picture from the loaded adapter; without it the picture would still be composed
    // from the game that was left until the next composed frame.
    parts.machine.vga.compose_frame(parts.machine.picture.data());
    return told(true, "Loaded " + label + ", saved " + saved_when(summary->made_at),
                "Loaded frame " + std::to_string(parts.machine.frame_index) + " from " + label);
}

Outcome HostCommands::screenshot(const Picture* seen) {
    const std::string folder = screenshots_folder();
    std::error_code error;
    // create_directories also returns false when the folder is already there, so the comma drops
    // its result and the error code decides.
    if (folder.empty() || (std::filesystem::create_directories(host_path(folder), error), error))
        return told(false, "Couldn't save a screenshot: there is no home folder to keep it in");
    const std::string stem = next_screenshot_stem(folder);
    const std::string frame_path = folder + stem + ".png";
    const std::string window_path = folder + stem + "-window.png";
    const std::string refused = "Couldn't save a screenshot: screenshots are never kept among the game's files";
    // Both files go into the same folder, so the answer for the frame's path holds for the
    // window's too.
    if (among_game_files(frame_path, parts.machine.dos.data_folder))
        return told(false, refused, with_path(refused, frame_path));
    std::string problem =
        replace_file(frame_path, png_file(parts.machine.picture, VgaAdapter::frame_width, VgaAdapter::frame_height));
    // The window's picture is tried once the frame's file is in place. If it fails, the frame's
    // PNG stays, and the next screenshot takes a new number.
    if (problem.empty() && seen)
        problem = replace_file(window_path, png_file(seen->pixels, seen->width, seen->height));
    if (!problem.empty()) {
        const std::string message = "Couldn't save a screenshot: " + problem;
        return told(false, message, with_path(message, frame_path));
    }
    return told(true, "Screenshot saved to " + frame_path);
}

void HostCommands::carry_out(HostCommand command, MainLoop& loop, Presenter& presenter) {
    RuntimeMenu& menu = loop.menu;
    switch (command) {
    case HostCommand::none:
        break;
    case HostCommand::open_menu:
        menu.open(view_slots(), loop.choices);
        loop.menu_open = true;
        presenter.show_pointer(true);
        break;
    case HostCommand::resume:
        loop.menu_open = false;
        loop.release_buttons();
        break;
    case HostCommand::screenshot: {
        const Picture seen = presenter.capture(parts.machine.picture);
        // An empty capture is passed as nullptr, and the screenshot is then the frame alone.
        const Outcome outcome = screenshot(seen.pixels.empty() ? nullptr : &seen);
        if (loop.menu_open)
            menu.status = outcome.message;
        else
            presenter.notice(outcome.message);
        break;
    }
    case HostCommand::quick_save:
        presenter.notice(save(quick_slot).message);
        break;
    case HostCommand::quick_load: {
        const Outcome outcome = load(quick_slot);
        // The presenter is told of a load just when the machine really changed; a failed one gives
        // its notice and nothing else.
        if (outcome.done)
            presenter.after_load(loop);
        presenter.notice(outcome.message);
        break;
    }
    case HostCommand::save_slot:
        // The refusal has to be here: save writes whichever slot it is given, and a player's save
        // over this one would lose the state kept for undoing a load.
        if (!state_slots[menu.slot].player_saves) {
            menu.status = std::string(state_slots[menu.slot].label) + " keeps the game as it was before a load";
            break;
        }
        menu.status = save(menu.slot).message;
        // menu.slots is a copy, so it is taken again for the menu to list the state just written.
        menu.slots = view_slots();
        break;
    case HostCommand::load_slot: {
        const Outcome outcome = load(menu.slot);
        menu.status = outcome.message;
        // Taken again after a failed load too, since keep may have replaced the before-load slot
        // before load_state refused.
        menu.slots = view_slots();
        if (outcome.done) {
            loop.menu_open = false;
            presenter.after_load(loop);
            // The menu that holds the status line has just closed, so the message is repeated as a
            // notice over the game.
            presenter.notice(outcome.message);
        }
        break;
    }
    case HostCommand::choices_changed: {
        // Needs the old choices beside the new ones, so it comes before loop.choices is
        // overwritten on the next line.
        const Preferences kept = with_changes(load_preferences(), loop.choices, menu.choices);
        loop.choices = menu.choices;
        parts.machine.audio.music_volume = loop.choices.music_volume;
        parts.machine.audio.voice_volume = loop.choices.voice_volume;
        presenter.choose_display(loop.choices.aspect, loop.choices.integer_scaling);
        // The choices are already in force by now; a failed write is logged and they still hold
        // for this run.
        if (!save_preferences(kept, parts.machine.dos.data_folder))
            std::fprintf(stderr, "[Main] Couldn't keep the choices in %s\n", preferences_path().c_str());
        break;
    }
    case HostCommand::quit:
        // With the menu closed as well, the loop goes back to the game, not to the menu, once the
        // quit box is gone.
        loop.menu_open = false;
        loop.quit_box_open = true;
        break;
    }
}
