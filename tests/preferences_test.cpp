// The player's own choices in preferences.cfg, beside launcher.cfg and read by its rules.

#include "shell/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "file_bytes.h"
#include "scoped_variable.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The stream is a temporary, so the file is flushed and closed at the end of the statement and can
// be read straight after. Binary mode keeps each \n a single byte on every platform.
void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(Preferences, ReadingRules) {
    const TempFolder home;
    const ScopedVariable variable("QUORVEX_HOME", home.path().string());
    struct Case {
        std::optional<std::string> file;
        i32 music;
        i32 voice;
    };
    const Case cases[] = {
        {std::nullopt, 100, 100},
        {"music_volume 40\nvoice_volume 0\n", 40, 0},
        {"music_volume 140 voice_volume -5", 100, 0},
        {"scale 2\nmusic_volume 30\nshader 1\n", 30, 100},  // others' keys and unknown ones pass by
        // A line that cannot be read costs only itself.
        {"music_volume loud\nvoice_volume 10\n", 100, 10},
        {"voice_volume 20\nmusic_volume 99999999999\nmusic_volume 10\n", 10, 20},
        {"theme dark\nvoice_volume 20\n", 100, 20},
        {"music_volume 99999999999\r\nvoice_volume 20\r\n", 100, 20},
        {"music_volume 30 voice_volume x music_volume 5\nvoice_volume 60", 30, 60},
        {"theme 1 music_volume 5\n", 100, 100},  // a line of another version's key sets nothing here
    };
    for (const Case& c : cases) {
        fs::remove(home / "preferences.cfg");
        if (c.file)
            put(home / "preferences.cfg", *c.file);
        const Preferences p = load_preferences();
        EXPECT_EQ(p.music_volume, c.music) << c.file.value_or("(no file)");
        EXPECT_EQ(p.voice_volume, c.voice) << c.file.value_or("(no file)");
    }
}

TEST(Preferences, WrittenBesideTheLauncherSettingsWhichStayAsTheyWere) {
    const TempFolder home;
    const ScopedVariable variable("QUORVEX_HOME", home.path().string());
    put(home / "launcher.cfg", "scale 3\nfullscreen 1\n");
    const Preferences chosen{.music_volume = 25,
                             .voice_volume = 80,
                             .aspect = Aspect::four_by_three,
                             .integer_scaling = true,
                             .pause_unfocused = false,
                             .mute_unfocused = true};
    ASSERT_TRUE(save_preferences(chosen));
    EXPECT_EQ(file_bytes(home / "preferences.cfg"),
              "music_volume 25\nvoice_volume 80\naspect 1\ninteger_scaling 1\npause_unfocused 0\nmute_unfocused 1\n");
    EXPECT_EQ(load_preferences(), chosen);
    EXPECT_EQ(file_bytes(home / "launcher.cfg"), "scale 3\nfullscreen 1\n");
}

// What this runtime does not know stays in the file for the one that does: a later version's
// keys, a player's notes. Its own keys are written once, with the values chosen now.
TEST(Preferences, UnknownLinesAreKeptWhenSaving) {
    const TempFolder home;
    const ScopedVariable variable("QUORVEX_HOME", home.path().string());
    put(home / "preferences.cfg", "theme dark\nmusic_volume 99999999999\n\n# quieter at night\nvoice_volume 20\n");
    Preferences chosen = load_preferences();
    EXPECT_EQ(chosen.voice_volume, 20);
    chosen.music_volume = 70;
    ASSERT_TRUE(save_preferences(chosen));
    EXPECT_EQ(file_bytes(home / "preferences.cfg"),
              "music_volume 70\nvoice_volume 20\naspect 0\ninteger_scaling 0\npause_unfocused 0\nmute_unfocused 0\n"
              "theme dark\n# quieter at night\n");
    EXPECT_EQ(load_preferences(), chosen);
}

// A change in the menu is kept choice by choice: what the command line gave the run (here 4:3
// and a quiet voice) is not written with it.
TEST(Preferences, OnlyWhatTheMenuChangedIsKept) {
    const Preferences kept{.music_volume = 80};
    const Preferences run{.music_volume = 80, .voice_volume = 10, .aspect = Aspect::four_by_three};
    Preferences menu = run;
    menu.music_volume = 70;
    EXPECT_EQ(with_changes(kept, run, menu), (Preferences{.music_volume = 70}));
    menu.integer_scaling = true;
    EXPECT_EQ(with_changes(kept, run, menu), (Preferences{.music_volume = 70, .integer_scaling = true}));
    EXPECT_EQ(with_changes(kept, run, run), kept);
}

}  // namespace
