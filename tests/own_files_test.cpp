// The files the runtime writes for itself, attacked as a hostile folder would: links at the file,
// at its temporary names and in place of its folders, FIFOs, writers racing for one path. The
// game folder's files must come out byte for byte as they went in.

#include "shell/own_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "file_bytes.h"
#include "guest_run.h"
#include "launcher/settings_file.h"
#include "scoped_variable.h"
#include "shell/host_commands.h"
#include "shell/preferences.h"
#include "temp_folder.h"
#include "whole_machine.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A per-user folder and, inside it as the installer makes it, the installed game with a save.
class OwnFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(game);
        put(game / "SAVE1.QRX", "an evening's progress");
        put(game / "DATA.ATR", "the game's own data");
        put(home / "launcher.cfg", "scale 2\nfullscreen 0\n");
    }

    // Every file of the game folder, name to bytes.
    std::map<std::string, std::string> game_files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(game))
            files[entry.path().filename().string()] = fs::is_regular_file(entry.symlink_status())
                                                          ? file_bytes(entry.path())
                                                          : std::string("(not a file)");
        return files;
    }

    TempFolder home;
    ScopedVariable variable{"QUORVEX_HOME", home.path().string()};
    fs::path game = home / "game";
    std::map<std::string, std::string> untouched{{"SAVE1.QRX", "an evening's progress"},
                                                 {"DATA.ATR", "the game's own data"}};
};

TEST_F(OwnFiles, LinksAreReplacedNeverWrittenThrough) {
    const fs::path states = home / "states";
    fs::create_directories(states);
    const fs::path quick = states / "quick.state";
    const std::string pid = std::to_string(::getpid());
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"the file a link to a save", [&] { fs::create_symlink(game / "SAVE1.QRX", quick); }},
        {"the file a dangling link", [&] { fs::create_symlink(game / "SAVE9.QRX", quick); }},
        {"the old temporary name a link to a save",
         [&] { fs::create_symlink(game / "SAVE1.QRX", states / "quick.state.new"); }},
        {"every temporary name of this process a link",
         [&] {
             for (int n = 0; n < 40; ++n)
                 fs::create_symlink(game / "SAVE1.QRX", states / ("quick.state.new-" + pid + "-" + std::to_string(n)));
         }},
    };
    for (const Case& c : cases) {
        fs::remove_all(states);
        fs::create_directories(states);
        c.make();
        EXPECT_EQ(replace_file(quick.string(), "a state"), "") << c.what;
        EXPECT_FALSE(fs::is_symlink(quick)) << c.what;
        EXPECT_EQ(file_bytes(quick), "a state") << c.what;
        EXPECT_EQ(game_files(), untouched) << c.what;
    }
}

TEST_F(OwnFiles, WhatIsNotAFileIsLeftAlone) {
    const fs::path fifo = home / "a fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(replace_file(fifo.string(), "bytes"), "something other than a file is there");
    EXPECT_TRUE(fs::is_fifo(fifo));
    fs::create_directory(home / "a folder");
    EXPECT_EQ(replace_file((home / "a folder").string(), "bytes"), "something other than a file is there");
    EXPECT_TRUE(fs::is_directory(home / "a folder"));
    EXPECT_EQ(replace_file((home / "no such folder" / "file").string(), "bytes"), "No such file or directory");
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path()), fs::directory_iterator()), 4);  // nothing left over
}

// Writers saving to one path at once each use a temporary of their own: every one succeeds, and
// the path holds one of their files whole.
TEST_F(OwnFiles, WritersRacingForOnePathAllSucceed) {
    const fs::path path = home / "raced.state";
    constexpr int writers = 8;
    std::vector<std::string> problems(writers);
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            for (int round = 0; round < 20 && problems[w].empty(); ++round)
                problems[w] = replace_file(path.string(), std::string(100000, static_cast<char>('a' + w)));
        });
    for (std::thread& t : threads)
        t.join();
    for (int w = 0; w < writers; ++w)
        EXPECT_EQ(problems[w], "") << w;
    const std::string held = file_bytes(path);
    ASSERT_EQ(held.size(), 100000u);
    EXPECT_EQ(held, std::string(100000, held[0]));
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path()), fs::directory_iterator()), 3);
}

TEST_F(OwnFiles, TheGameFoldersAreKnownHoweverTheyAreReached) {
    const fs::path copy = home / "the player's copy";
    fs::create_directories(copy);
    fs::create_directory_symlink(game, home / "states");
    fs::create_directory_symlink(copy, home / "screenshots");
    fs::create_directories(home / "elsewhere");
    struct Case {
        fs::path path;
        std::string data_folder;
        bool among;
    };
    const Case cases[] = {
        {home / "states" / "quick.state", "", true},  // the installed game, through a link
        {game / "x.state", "", true},
        {game / "." / "x.state", "", true},
        {home / "screenshots" / "a.png", copy.string() + "/", true},  // the run's data folder
        {home / "screenshots" / "a.png", "", false},
        {home / "elsewhere" / "x.state", copy.string() + "/", false},
        {game / "sub" / "x.state", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(among_game_files(c.path.string(), c.data_folder), c.among) << c.path << " " << c.data_folder;
    EXPECT_EQ(write_own_file((home / "states" / "quick.state").string(), "a state"),
              "it would lie among the game's files");
    EXPECT_EQ(game_files(), untouched);
}

// The settings and preferences, each a link to a file of the game's or to the other: replaced.
TEST_F(OwnFiles, SettingsAndPreferencesReplaceLinks) {
    fs::create_symlink(game / "SAVE1.QRX", home / "preferences.cfg");
    ASSERT_TRUE(save_preferences(Preferences{.music_volume = 30}));
    EXPECT_FALSE(fs::is_symlink(home / "preferences.cfg"));
    EXPECT_EQ(load_preferences().music_volume, 30);

    fs::remove(home / "preferences.cfg");
    fs::create_symlink(home / "launcher.cfg", home / "preferences.cfg");
    ASSERT_TRUE(save_preferences(Preferences{.voice_volume = 40}));
    EXPECT_EQ(file_bytes(home / "launcher.cfg"), "scale 2\nfullscreen 0\n");

    fs::remove(home / "launcher.cfg");
    fs::create_symlink(game / "DATA.ATR", home / "launcher.cfg");
    save_settings({"", 3, true});
    EXPECT_FALSE(fs::is_symlink(home / "launcher.cfg"));
    EXPECT_EQ(file_bytes(home / "launcher.cfg"), "scale 3\nfullscreen 1\n");
    EXPECT_EQ(game_files(), untouched);
}

// A running game's states and screenshots, their folders links into the game folder: refused,
// with nothing made there.
TEST_F(OwnFiles, StatesAndScreenshotsNeverLandAmongTheGamesFiles) {
    const auto m = std::make_unique<WholeMachine>();
    m->dos.data_folder = game.string() + "/";
    HostCommands commands{m->parts(), "game A"};
    fs::create_directory_symlink(game, home / "states");
    fs::create_directory_symlink(game, home / "screenshots");
    EXPECT_EQ(commands.save(0).message, "Couldn't save to Quick: states are never kept among the game's files");
    EXPECT_EQ(commands.screenshot(nullptr).message,
              "Couldn't save a screenshot: screenshots are never kept among the game's files");
    EXPECT_EQ(game_files(), untouched);
}

// A per-user folder on a disk with room for one state and no more: the tmpfs that
// tests/small_disk_test.sh mounts in a mount namespace of its own and names in QUORVEX_SMALL_DISK.
class SmallDisk : public ::testing::Test {
protected:
    void SetUp() override {
        const char* disk = std::getenv("QUORVEX_SMALL_DISK");
        if (!disk)
            GTEST_SKIP() << "needs the small disk of tests/small_disk_test.sh";
        home = fs::path(disk) / "home";
        fs::create_directories(home);
        variable.emplace("QUORVEX_HOME", home.string());
    }
    void TearDown() override {
        variable.reset();
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    // Nothing but the states the test made: no temporary file is left behind.
    std::vector<std::string> states() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home / "states"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path home;
    std::optional<ScopedVariable> variable;
    std::unique_ptr<WholeMachine> m = std::make_unique<WholeMachine>();
};

TEST_F(SmallDisk, ASaveThatDoesNotFitKeepsTheOneBefore) {
    HostCommands commands{m->parts(), "game A"};
    m->machine.frame_index = 40;
    ASSERT_TRUE(commands.save(1).done);
    const std::string kept = file_bytes(home / "states" / "slot1.state");
    m->machine.frame_index = 90;
    EXPECT_EQ(commands.save(1).message, "Couldn't save to Slot 1: No space left on device");
    EXPECT_TRUE(file_bytes(home / "states" / "slot1.state") == kept);
    EXPECT_EQ(states(), std::vector<std::string>{"slot1.state"});
}

TEST_F(SmallDisk, ALoadWhoseUndoDoesNotFitIsNotMade) {
    HostCommands commands{m->parts(), "game A"};
    m->machine.frame_index = 40;
    ASSERT_TRUE(commands.save(1).done);
    m->machine.frame_index = 90;
    m->cpu.memory[0x500] = 0x44;
    EXPECT_EQ(commands.load(1).message,
              "Didn't load Slot 1: the game as it is couldn't be kept for Undo load (No space left on device)");
    EXPECT_EQ(m->machine.frame_index, 90);
    EXPECT_EQ(m->cpu.memory[0x500], 0x44);
    EXPECT_EQ(states(), std::vector<std::string>{"slot1.state"});
}

// A state the command line asks for and that cannot be written fails the run, as a script needs.
TEST_F(SmallDisk, AStateTheCommandLineAsksForFailsTheRunWhenItDoesNotFit) {
    const GameFolder game(guest_program("frame_count"));
    put(home / "filler", std::string(std::size_t{1} << 20, 'x'));
    const fs::path state = home / "at five.state";
    const RunResult r = game.run(20, {"--save-state-at", "5", state.string()});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.lines_starting("[Main] Couldn't save the state of frame 5 to " + state.string() +
                               ": No space left on device").size(), 1u) << r.output;
    EXPECT_FALSE(fs::exists(state));
}

}  // namespace
