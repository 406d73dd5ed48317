// The runtime menu's input, and the commands it leads to carried out on a machine: states kept in
// the slots of the home folder, loads that can be undone, refusals that change nothing, screenshots.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "file_bytes.h"
#include "scoped_variable.h"
#include "shell/host_commands.h"
#include "shell/png_image.h"
#include "shell/runtime_menu.h"
#include "temp_folder.h"
#include "whole_machine.h"

namespace fs = std::filesystem;

namespace {

using Item = RuntimeMenu::Item;

// A row of the key table below: a new menu gets the keys in order, and the other fields say what
// must hold after the last one. The loop prints the name when a check fails, so keep names
// distinct.
struct MenuCase {
    const char* name;
    std::vector<MenuKey> keys;
    Item selected;
    int slot;
    Preferences choices;  // as the keys leave them
    HostCommand last;     // what the last key asked for
};

TEST(RuntimeMenu, Keys) {
    using enum MenuKey;
    // Two lefts take a voice volume of 20 through 10 to 0, so the third left in "voice stops at 0"
    // meets the limit and asks for nothing. Music keeps its default, which the rows show to be
    // 100: one left gives 90, and a right changes nothing.
    const Preferences start{.voice_volume = 20, .pause_unfocused = true};
    // Changes a copy, so a row states only where it differs from start and no row can affect
    // another.
    const auto with = [&](auto change) {
        Preferences p = start;
        change(p);
        return p;
    };
    // The key counts depend on the order of the items: Resume, Save, Load, Screenshot, Music
    // volume, Voice volume, Aspect, Integer scaling, Pause unfocused, Mute unfocused, Quit. Up
    // from Resume wraps to Quit, so five ups reach Aspect. Left from Quick gives Undo load on Load
    // but slot 5 on Save, which passes over it. An item added in the middle shifts the counts on
    // one side of it.
    const MenuCase cases[] = {
        {"opens on Resume", {choose}, Item::resume, quick_slot, start, HostCommand::resume},
        {"up wraps to Quit", {up, choose}, Item::quit, quick_slot, start, HostCommand::quit},
        {"down to Save", {down, choose}, Item::save, quick_slot, start, HostCommand::save_slot},
        {"Save steps past Undo load", {down, left}, Item::save, 5, start, HostCommand::none},
        {"Load reaches Undo load", {down, down, left, choose}, Item::load, before_load_slot, start, HostCommand::load_slot},
        {"slot steps wrap", {down, down, right, right, left}, Item::load, 1, start, HostCommand::none},
        {"music down", {down, down, down, down, left}, Item::music_volume, quick_slot,
         with([](Preferences& p) { p.music_volume = 90; }), HostCommand::choices_changed},
        {"music stops at 100", {down, down, down, down, right}, Item::music_volume, quick_slot, start, HostCommand::none},
        {"voice stops at 0", {down, down, down, down, down, left, left, left}, Item::voice_volume, quick_slot,
         with([](Preferences& p) { p.voice_volume = 0; }), HostCommand::none},
        {"left on Resume does nothing", {left}, Item::resume, quick_slot, start, HostCommand::none},
        {"screenshot", {down, down, down, choose}, Item::screenshot, quick_slot, start, HostCommand::screenshot},
        {"4:3 by right", {up, up, up, up, up, right}, Item::aspect, quick_slot,
         with([](Preferences& p) { p.aspect = Aspect::four_by_three; }), HostCommand::choices_changed},
        {"4:3 and back by left", {up, up, up, up, up, left, left}, Item::aspect, quick_slot, start,
         HostCommand::choices_changed},
        {"integer scaling by Return", {up, up, up, up, choose}, Item::integer_scaling, quick_slot,
         with([](Preferences& p) { p.integer_scaling = true; }), HostCommand::choices_changed},
        {"pause unfocused off", {up, up, up, right}, Item::pause_unfocused, quick_slot,
         with([](Preferences& p) { p.pause_unfocused = false; }), HostCommand::choices_changed},
        {"mute unfocused on", {up, up, choose}, Item::mute_unfocused, quick_slot,
         with([](Preferences& p) { p.mute_unfocused = true; }), HostCommand::choices_changed},
    };
    for (const MenuCase& c : cases) {
        RuntimeMenu menu;
        menu.open({}, start);
        HostCommand last = HostCommand::none;
        // Only the last answer is kept: "4:3 and back by left" ends with choices equal to start
        // and must still report choices_changed for its final key.
        for (MenuKey key : c.keys)
            last = menu.press(key);
        EXPECT_EQ(menu.selected, c.selected) << c.name;
        EXPECT_EQ(menu.slot, c.slot) << c.name;
        EXPECT_EQ(menu.choices, c.choices) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
    }
}

// Items are 22 pixels apart from y 44, slots 18 apart from y 44; values end at x 310.
TEST(RuntimeMenu, Pointer) {
    RuntimeMenu menu;
    menu.open({}, {.music_volume = 50});
    // The item is (y - 44) / 22 rounded down: (160 - 44) / 22 gives 5, which is Voice volume
    // counting from Resume as 0.
    menu.point(100, 160);  // over Voice volume
    EXPECT_EQ(menu.selected, Item::voice_volume);
    // (390 - 44) / 22 gives 15, past Quit, which is item 10.
    menu.point(320, 390);  // over no item: the selection stays
    EXPECT_EQ(menu.selected, Item::voice_volume);
    // Right of the items the slots' spacing counts instead: (100 - 44) / 18 rounds down to 3, with
    // Quick as 0. Picking a slot asks for no command.
    EXPECT_EQ(menu.click(400, 100), HostCommand::none);  // the third slot row
    EXPECT_EQ(menu.slot, 3);
    EXPECT_EQ(menu.click(100, 76), HostCommand::save_slot);  // Save's label
    // Within a row x decides: 300 steps up, 200 steps down, and 100 is the label, which acts like
    // choosing the item.
    EXPECT_EQ(menu.click(300, 142), HostCommand::choices_changed);  // Music volume's ">"
    EXPECT_EQ(menu.choices.music_volume, 60);
    EXPECT_EQ(menu.click(200, 142), HostCommand::choices_changed);  // its "<"
    EXPECT_EQ(menu.choices.music_volume, 50);
    // Steps on from the slot 3 clicked above, so these clicks depend on their order.
    EXPECT_EQ(menu.click(300, 76), HostCommand::none);  // Save's ">" steps the slot
    EXPECT_EQ(menu.slot, 4);
    EXPECT_EQ(menu.click(100, 186), HostCommand::choices_changed);  // Aspect's label toggles it
    EXPECT_EQ(menu.choices.aspect, Aspect::four_by_three);
    EXPECT_EQ(menu.click(100, 274), HostCommand::quit);
    EXPECT_EQ(menu.click(100, 54), HostCommand::resume);
    // y 20 is above the first row, which starts at 44.
    EXPECT_EQ(menu.click(20, 20), HostCommand::none);
}

// Gives each test a machine and its commands over a temporary home folder. Members are built in
// the order they are declared, and that order matters: variable takes its value from home, and
// commands takes the parts of m once QUORVEX_HOME is set.
class Commands : public ::testing::Test {
protected:
    TempFolder home;
    ScopedVariable variable{"QUORVEX_HOME", home.path().string()};
    std::unique_ptr<WholeMachine> m = std::make_unique<WholeMachine>();
    HostCommands commands{m->parts(), "game A"};
};

TEST_F(Commands, SaveThenLoadRestoresAndTheLoadCanBeUndone) {
    // The frame number and one byte of guest memory mark which game is running: 40 with 0x11 is
    // the saved one, 90 with 0x22 the one played later.
    m->machine.frame_index = 40;
    m->cpu.memory[0x500] = 0x11;
    const Outcome saved = commands.save(1);
    EXPECT_TRUE(saved.done) << saved.message;
    EXPECT_EQ(saved.message, "Saved frame 40 to Slot 1");
    const auto views = commands.view_slots();
    // Views are indexed by slot number. This is an ASSERT because the next lines read through
    // summary.
    ASSERT_EQ(views[1].kind, SlotKind::ready);
    EXPECT_EQ(views[1].summary->frame_index, 40);
    EXPECT_EQ(views[1].summary->thumbnail.front(), 0xFF102030u);
    EXPECT_EQ(views[2].kind, SlotKind::empty);

    m->machine.frame_index = 90;
    m->cpu.memory[0x500] = 0x22;
    const Outcome loaded = commands.load(1);
    EXPECT_TRUE(loaded.done) << loaded.message;
    // The expected time comes from the view taken before the load, so no clock time is written
    // into the test.
    EXPECT_EQ(loaded.message, "Loaded Slot 1, saved " + saved_when(views[1].summary->made_at));
    EXPECT_EQ(m->machine.frame_index, 40);
    EXPECT_EQ(m->cpu.memory[0x500], 0x11);

    // The game before the load is in Undo load; loading it swaps the two again.
    EXPECT_EQ(commands.view_slots()[before_load_slot].summary->frame_index, 90);
    // This load reads frame 90 from the very slot that must then hold frame 40. Were the running
    // game written there before the old state had been read, frame 90 would be lost and the checks
    // below would see 40 again.
    EXPECT_TRUE(commands.load(before_load_slot).done);
    EXPECT_EQ(m->machine.frame_index, 90);
    EXPECT_EQ(m->cpu.memory[0x500], 0x22);
    EXPECT_EQ(commands.view_slots()[before_load_slot].summary->frame_index, 40);
}

TEST_F(Commands, RefusedLoadsChangeNothing) {
    ASSERT_TRUE(commands.save(2).done);
    fs::create_directories(home / "states");
    // The unnamed stream is closed at the end of the statement, so the bytes are in the file
    // before anything reads it.
    std::ofstream(home / "states" / "slot3.state", std::ios::binary) << "not a state at all";
    std::string cut = file_bytes(home / "states" / "slot2.state");
    // The first half of a real state keeps its beginning, so it is recognised as a state and
    // refused as damaged, unlike the text in slot 3.
    cut.resize(cut.size() / 2);
    std::ofstream(home / "states" / "slot4.state", std::ios::binary) << cut;
    // Shares the machine and the home folder and differs only in the game it is told of, so slot
    // 2, written by commands, is refused here for that alone.
    HostCommands other_game{m->parts(), "game B"};
    struct Case {
        HostCommands& commands;
        int slot;
        std::string message;
    };
    const Case cases[] = {
        {commands, 1, "Slot 1 is empty"},
        {commands, 3, "Couldn't load Slot 3: it isn't a saved state of Quorvex II"},
        {commands, 4, "Couldn't load Slot 4: it is damaged (cut short or changed)"},
        {other_game, 2, "Couldn't load Slot 2: it was saved from another copy of the game (another program or patch set)"},
    };
    // Set after slot 2 was saved, so a load that took hold even in part would overwrite these
    // marks.
    m->machine.frame_index = 7;
    m->cpu.memory[0x500] = 0x33;
    for (const Case& c : cases) {
        const Outcome outcome = c.commands.load(c.slot);
        EXPECT_FALSE(outcome.done) << c.slot;
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(m->machine.frame_index, 7) << c.slot;
        EXPECT_EQ(m->cpu.memory[0x500], 0x33) << c.slot;
    }
    // The running game is kept for Undo load only once the wanted state has been accepted.
    // Otherwise a refused load would replace the game that could still be brought back.
    EXPECT_FALSE(fs::exists(home / "states" / "before-load.state"));
    const auto views = other_game.view_slots();
    EXPECT_EQ(views[2].kind, SlotKind::other_game);
    // The views give one kind to both the text file and the cut state, though load words the two
    // refusals differently.
    EXPECT_EQ(views[3].kind, SlotKind::damaged);
    EXPECT_EQ(views[4].kind, SlotKind::damaged);
}

// A load whose Undo load cannot be written would cost the game being played: it is refused, with
// the reason, and the game goes on as it was.
TEST_F(Commands, ALoadThatCouldNotBeUndoneIsNotMade) {
    m->machine.frame_index = 40;
    ASSERT_TRUE(commands.save(1).done);
    fs::create_directories(home / "states" / "before-load.state");  // nothing can be written there
    m->machine.frame_index = 90;
    m->cpu.memory[0x500] = 0x44;
    // Slot 1 itself is good, so the refusal can only come from Undo load, and the marks 90 and
    // 0x44 show that keeping the game is settled before the machine is touched.
    const Outcome outcome = commands.load(1);
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.message, "Didn't load Slot 1: the game as it is couldn't be kept for Undo load "
                               "(something other than a file is there)");
    EXPECT_EQ(m->machine.frame_index, 90);
    EXPECT_EQ(m->cpu.memory[0x500], 0x44);
}

TEST_F(Commands, ScreenshotsAreNumberedPngFiles) {
    // Four by two, so the vector must hold exactly 8 pixels.
    const Picture seen{std::vector<u32>(4 * 2, 0xFFFFFFFFu), 4, 2};
    EXPECT_TRUE(commands.screenshot(&seen).done);
    // Without a window picture only the machine's own frame is written. The number goes up by one
    // for each call, not for each file: the first call wrote two files, both numbered 0001.
    const Outcome second = commands.screenshot(nullptr);
    EXPECT_TRUE(second.done);
    const fs::path folder = home / "screenshots";
    EXPECT_EQ(second.message, "Screenshot saved to " + home.path().string() + "/screenshots/quorvex-0002.png");
    const std::string frame = png_file(m->framebuffer, VgaAdapter::frame_width, VgaAdapter::frame_height);
    // Compared inside EXPECT_TRUE so that a failure doesn't print the PNG bytes. The check relies
    // on png_file giving equal bytes for equal pixels.
    EXPECT_TRUE(file_bytes(folder / "quorvex-0001.png") == frame);
    EXPECT_TRUE(file_bytes(folder / "quorvex-0001-window.png") == png_file(seen.pixels, 4, 2));
    EXPECT_TRUE(file_bytes(folder / "quorvex-0002.png") == frame);
    EXPECT_FALSE(fs::exists(folder / "quorvex-0002-window.png"));
}

// Saving and taking a screenshot name the missing home folder as the reason, while a load just
// finds the slot empty. Slot 0 is the one the messages call Quick.
TEST(CommandsWithoutAHome, SayWhyNothingWasKept) {
    const ScopedVariable variable("QUORVEX_HOME", std::string{});
    const auto m = std::make_unique<WholeMachine>();
    HostCommands commands{m->parts(), "game A"};
    EXPECT_EQ(commands.save(0).message, "Couldn't save to Quick: there is no home folder to keep states in");
    EXPECT_EQ(commands.load(0).message, "Quick is empty");
    EXPECT_EQ(commands.screenshot(nullptr).message, "Couldn't save a screenshot: there is no home folder to keep it in");
}

}  // namespace
