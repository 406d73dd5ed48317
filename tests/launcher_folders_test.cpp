// The per-user folders, the patch fingerprint, the install marker and the settings file, against
// temporary folders; QUORVEX_HOME is set in SDL's copy of the environment, which it reads.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "launcher/crc32.h"
#include "launcher/folders.h"
#include "launcher/settings_file.h"
#include "host_path.h"
#include "launcher_fixture.h"
#include "scoped_variable.h"

using namespace launcher_fixture;
namespace fs = std::filesystem;

// Asking for the home folder creates it, parents included: neither "new" nor "home" exists before
// the first case, and the path must be a directory after it.
TEST(LauncherFolders, HomeFolderFromQuorvexHome) {
    const TempFolder root;
    // A regular file in the way: no folder can be made at its path or below it, which gives the
    // last two cases their empty result.
    put(root / "a file", "");
    struct Case {
        std::string value;
        std::string home;  // empty: unusable
    };
    // A "/" is added unless the value already ends in one. A backslash does not count as an
    // ending, even on Windows, so "back\" becomes "back\/". An empty value is unusable; it does
    // not fall back on SDL's folder as an unset variable does.
    const Case cases[] = {
        {(root / "new" / "home").string(), (root / "new" / "home").string() + "/"},
        {(root / "slash").string() + "/", (root / "slash").string() + "/"},
        {(root / "back").string() + "\\", (root / "back").string() + "\\/"},
        {"", ""},
        {(root / "a file" / "home").string(), ""},
        {(root / "a file").string(), ""},
    };
    for (const Case& c : cases) {
        const ScopedVariable home("QUORVEX_HOME", c.value);
        EXPECT_EQ(home_folder(), c.home) << c.value;
        // With no usable home these stay empty as well; a bare "game/" or "launcher.cfg" would
        // point into the current folder.
        EXPECT_EQ(game_folder(), c.home.empty() ? "" : c.home + "game/") << c.value;
        EXPECT_EQ(settings_path(), c.home.empty() ? "" : c.home + "launcher.cfg") << c.value;
        if (!c.home.empty()) {
            EXPECT_TRUE(fs::is_directory(c.home)) << c.value;
        }
    }
}

// Without QUORVEX_HOME, SDL's per-user folder; where SDL has none (no HOME, no XDG_DATA_HOME), "./".
TEST(LauncherFolders, HomeFolderWithoutQuorvexHome) {
    const TempFolder root;
    const ScopedVariable unset("QUORVEX_HOME", std::nullopt);
#ifdef _WIN32
    // The roaming application data folder, which no variable moves.
    EXPECT_TRUE(home_folder().ends_with("\\Lanternfall\\Quorvex II\\")) << home_folder();
    EXPECT_TRUE(fs::is_directory(host_path(home_folder())));
#else
    {
        const ScopedVariable data("XDG_DATA_HOME", root.path().string());
        EXPECT_EQ(home_folder(), (root / "Lanternfall" / "Quorvex II").string() + "/");
    }
    // Both have to be unset: without XDG_DATA_HOME SDL builds its folder from HOME, and only with
    // neither does it give none.
    const ScopedVariable data("XDG_DATA_HOME", std::nullopt);
    const ScopedVariable user_home("HOME", std::nullopt);
    EXPECT_EQ(home_folder(), "./");
    EXPECT_EQ(game_folder(), "./game/");
#endif
}

TEST(LauncherFolders, FingerprintListsEveryReadableEntryInByteOrder) {
    const TempFolder patches;
    const std::string folder = patches.path().string() + "/";
    EXPECT_EQ(fingerprint_of(folder), "Quorvex II English patch\n");
    // A folder that does not exist counts as one without patches: the heading line alone.
    EXPECT_EQ(fingerprint_of(folder + "missing/"), "Quorvex II English patch\n");
    put(patches / "readme.txt", "123456789");
    // Too short to hold the four-byte checksum a patch ends with, so the length minus four must
    // not be taken blindly; it is listed with 0, the CRC-32 of no bytes.
    put(patches / "QRX.EXE.bps", "");
    fs::create_directory(patches / "A folder");
    // Byte order puts 'Q' (51h) before 'r' (72h), and "A folder" is left out though it would sort
    // first. A file that is no patch is summed whole: the CRC-32 of "123456789" is CBF43926h,
    // 3421780262 in decimal.
    EXPECT_EQ(fingerprint_of(folder), "Quorvex II English patch\nQRX.EXE.bps 0\nreadme.txt 3421780262\n");
}

// A BPS file ends with the CRC-32 of everything before it, and any bytes followed by their own CRC-32
// have one and the same CRC-32: a patch's number is the CRC of the bytes before that checksum, so
// patch sets that differ only in what the patches do differ.
TEST(LauncherFolders, FingerprintSeesWhatThePatchesHold) {
    const TempFolder one, two;
    put(one / "QRX.EXE.bps", BpsWriter::whole_target("the release", "in English"));
    put(two / "QRX.EXE.bps", BpsWriter::whole_target("the release", "in Englisch"));
    const std::string patch = file_bytes(one / "QRX.EXE.bps");
    EXPECT_EQ(fingerprint_of(one.path().string() + "/"),
              "Quorvex II English patch\nQRX.EXE.bps " +
                  std::to_string(crc32(std::string_view(patch).substr(0, patch.size() - 4))) + "\n");
    EXPECT_NE(fingerprint_of(one.path().string() + "/"), fingerprint_of(two.path().string() + "/"));
}

TEST(LauncherFolders, ListingAndTheThreeFilesOfTheGame) {
    const TempFolder game;
    const std::string folder = game.path().string() + "/";
    put(game / "qrx.exe", "");
    put(game / "QrxSys.Exe", "");
    // The other two names are there in mixed case, so this folder alone decides the result: a
    // directory with the right name is not a game file.
    fs::create_directory(game / "A.CHA");
    EXPECT_FALSE(holds_game(folder));
    fs::remove(game / "A.CHA");
    put(game / "elsewhere" / "a.cha", "");
#ifdef _WIN32
    put(game / "A.CHA", "");  // links need rights a Windows player seldom has
#else
    // A link to a regular file does count, so the check has to look at what the link leads to.
    fs::create_symlink(game / "elsewhere" / "a.cha", game / "A.CHA");
#endif
    EXPECT_TRUE(holds_game(folder));
    const auto files = list_folder_files(folder);
    // The folder "elsewhere" is not an entry of the list, which leaves the three files.
    EXPECT_EQ(files.size(), 3u);
    // The key is the name in lower case, so a lookup need not know the spelling on disk; the value
    // keeps that spelling, which a case-sensitive file system needs to open the file.
    EXPECT_EQ(files.at("qrxsys.exe"), folder + "QrxSys.Exe");
    EXPECT_TRUE(list_folder_files(folder + "missing/").empty());
}

// Installed means that install.ok equals the fingerprint and the game files are there. A marker
// that fails either test asks for an update, and without a marker neither holds, even with all the
// game files present.
TEST(LauncherFolders, InstallStatesFromTheMarkerAndTheGameFiles) {
    const TempFolder home;
    const ScopedVariable variable("QUORVEX_HOME", home.path().string());
    const fs::path game = home / "game";
    struct Case {
        const char* what;
        std::optional<std::string> marker;
        bool with_qrxsys;
        bool installed, needs_update;
    };
    // The marker is compared byte for byte, with no trimming: one extra newline already makes the
    // install out of date.
    const Case cases[] = {
        {"nothing", std::nullopt, true, false, false},
        {"the marker of these patches", patch_fingerprint(), true, true, false},
        {"one newline more", patch_fingerprint() + "\n", true, false, true},
        {"another patch set", "Quorvex II English patch\nold.bps 1\n", true, false, true},
        {"QRXSYS.EXE lost", patch_fingerprint(), false, false, true},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty folder; otherwise the last one would still find the
        // QRXSYS.EXE of the case before it.
        fs::remove_all(game);
        put(game / "QRX.EXE", "");
        put(game / "a.cha", "");
        if (c.with_qrxsys)
            put(game / "QRXSYS.EXE", "");
        if (c.marker)
            put(game / "install.ok", *c.marker);
        EXPECT_EQ(is_installed(), c.installed) << c.what;
        EXPECT_EQ(needs_update(), c.needs_update) << c.what;
    }
}

TEST(LauncherFolders, WholeFileReadAndWrite) {
    const TempFolder folder;
    // A failed read must leave the caller's string as it was, which this text shows.
    std::string bytes = "left alone";
    EXPECT_FALSE(read_file((folder / "missing").string(), bytes));
    // Linux lets a folder be opened for reading and fails only at the read itself, so this takes a
    // later error path than the missing file.
    EXPECT_FALSE(read_file(folder.path().string(), bytes));
    EXPECT_EQ(bytes, "left alone");
    // The length is given because the leading zero byte would end the literal. Text mode on
    // Windows would change the line ending and stop reading at 1Ah, so both directions must be
    // binary.
    const std::string binary("\0\r\n\x1A\xFF", 5);
    EXPECT_TRUE(write_file((folder / "f").string(), binary));
    EXPECT_TRUE(read_file((folder / "f").string(), bytes));
    EXPECT_EQ(bytes, binary);
    // Writing replaces the old contents, and reading an empty file is a success that clears the
    // string, unlike a failed read.
    EXPECT_TRUE(write_file((folder / "f").string(), ""));
    EXPECT_TRUE(read_file((folder / "f").string(), bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_FALSE(write_file(folder.path().string(), "x"));
    // Missing parent folders are not created here, so a caller has to make them first.
    EXPECT_FALSE(write_file((folder / "no" / "f").string(), "x"));
}

TEST(SettingsFile, ReadingRules) {
    const TempFolder home;
    const ScopedVariable variable("QUORVEX_HOME", home.path().string());
    struct Case {
        std::optional<std::string> file;
        i32 scale;
        bool fullscreen;
    };
    // The file is read as names and numbers split by any white space, lines having no meaning.
    // Scale is held to 1 to 4, any number but 0 turns fullscreen on, and the last of two equal
    // names wins. An unknown name is passed over with its number, and names are case-sensitive.
    // Reading ends at the first value that is no number: "scale 2x fullscreen 1" sets scale 2,
    // then takes "x" as a name and "fullscreen" as its value, and stops.
    const Case cases[] = {
        {std::nullopt, 3, false},
        {"scale 9\n", 4, false},
        {"scale -3\n", 1, false},
        {"scale 0 fullscreen 7", 1, true},
        {"fullscreen 1\nfullscreen 0\n", 3, false},
        {"Scale 1\n", 3, false},
        {"scale=1\nfullscreen 1\n", 3, false},
        {"fullscreen yes\nscale 1\n", 3, false},
        {"scale 3\n\t scale\n\n2", 2, false},
        {"scale 12345678901\n", 3, false},
        {"scale 2x fullscreen 1", 2, false},
        {"volume 5 scale +1", 1, false},
    };
    for (const Case& c : cases) {
        fs::remove(home / "launcher.cfg");
        if (c.file)
            put(home / "launcher.cfg", *c.file);
        // Loading changes only what the file gives, so 3 and false are what remains where a case
        // sets nothing.
        LaunchSettings s{"", 3, false};
        load_settings(s);
        EXPECT_EQ(s.scale, c.scale) << c.file.value_or("(no file)");
        EXPECT_EQ(s.fullscreen, c.fullscreen) << c.file.value_or("(no file)");
    }
}

// launcher.cfg is read as the game folder's files are: only a regular file, and not one far longer
// than two lines. Each of these would hold the launcher (a FIFO, a device) or fill its memory.
TEST(SettingsFile, OnlyARegularFileOfPlausibleSizeIsRead) {
    const TempFolder home;
    const ScopedVariable variable("QUORVEX_HOME", home.path().string());
    const fs::path settings = home / "launcher.cfg";
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"300 MB, sparse", [&] {
             // The valid first line would set the scale to 1 if even the start of the file were
             // used; a result of 3 shows that it is refused whole.
             put(settings, "scale 1\n");
             fs::resize_file(settings, std::uintmax_t{300} << 20);
         }},
#ifndef _WIN32
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", settings); }},
        {"a folder", [&] { fs::create_directory(settings); }},
#endif
    };
    for (const Case& c : cases) {
        // This also clears a folder, and removes a link without touching its target.
        fs::remove_all(settings);
        c.make();
        LaunchSettings s{"", 3, false};
        load_settings(s);
        EXPECT_EQ(s.scale, 3) << c.what;
    }
}

TEST(SettingsFile, WritesTwoLinesAndReadsThemBack) {
    const TempFolder home;
    const ScopedVariable variable("QUORVEX_HOME", home.path().string());
    // Saving does not limit the scale: 7 is written as it stands, though loading would bring it
    // down to 4.
    save_settings({"", 7, true});
    EXPECT_EQ(file_bytes(home / "launcher.cfg"), "scale 7\nfullscreen 1\n");
    save_settings({"", 2, false});
    EXPECT_EQ(file_bytes(home / "launcher.cfg"), "scale 2\nfullscreen 0\n");
    // Both values differ from the saved ones, so a load that did nothing would fail the checks.
    LaunchSettings s{"", 4, true};
    load_settings(s);
    EXPECT_EQ(s.scale, 2);
    EXPECT_FALSE(s.fullscreen);
}
