// The installer against real folders: every disk step made to fail in turn (and the move back
// after a failed move in), with the game folder checked to hold, after the next start's recovery,
// exactly the old install or exactly the new one, saves included; what it refuses, and why.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "launcher/folders.h"
#include "launcher/home_lock.h"
#include "launcher/installer.h"
#include "launcher_fixture.h"

using namespace launcher_fixture;
namespace fs = std::filesystem;

namespace {

class InstallerTest : public ::testing::Test {
protected:
    TempFolder root;
    fs::path home = root / "home";
    fs::path player = root / "player";
    fs::path patches = root / "patches";

    InstallerTest() {
        write_patches(patches);
        write_release(player);
    }

    InstallPlaces places() const {
        return {home.string() + "/", patches.string() + "/", fingerprint_of(patches.string() + "/")};
    }

    std::string install(const DiskFault& fault = {}) { return install_game(player.string(), places(), fault); }
};

}  // namespace

TEST_F(InstallerTest, AFirstInstallPatchesCopiesAndMarks) {
    ASSERT_EQ(install(), "");
    Tree expected;
    for (const auto& [name, forms] : release_files)
        expected[name] = forms.second;
    expected["B_01.VOC"] = "voice clip";
    expected["DATA.ATR"] = "the player's copy's own DATA.ATR";
    expected["install.ok"] = fingerprint_of(patches.string() + "/");
    EXPECT_EQ(tree_of(home / "game"), expected);
    EXPECT_EQ(tree_of(player), ([&] {
                  Tree t;
                  for (const auto& [name, forms] : release_files)
                      t[name] = forms.first;
                  t["B_01.VOC"] = "voice clip";
                  t["DATA.ATR"] = "the player's copy's own DATA.ATR";
                  return t;
              }()));
    EXPECT_FALSE(fs::exists(home / "game.new"));
    EXPECT_FALSE(fs::exists(home / "game.old"));
}

TEST_F(InstallerTest, AFailureAtAnyDiskStepLeavesTheOldInstallOrTheNewOneWithTheSaves) {
    ASSERT_EQ(install(), "");
    put(home / "game" / "SLOT1.QRX", "save one");
    fs::remove(home / "game" / "DATA.ATR");
    put(home / "game" / "data.atr", "the player's progress");  // replaces DATA.ATR of the copy
    put(home / "game" / "NOTES.TXT", "not a save");
#ifndef _WIN32
    put(home / "game" / "slot1.qrx", "the same slot in lower case: kept as well");
#endif
    // The player's own backup, which no install or recovery may touch.
    put(home / "game.old" / "SLOT1.QRX", "the player's backup");
    const Tree backup = tree_of(home / "game.old");
    const Tree old_install = tree_of(home / "game");
    const fs::path pristine = root / "pristine";
    fs::copy(home, pristine, fs::copy_options::recursive);

    ASSERT_EQ(install(), "");
    const Tree new_install = tree_of(home / "game");
    EXPECT_EQ(new_install.at("SLOT1.QRX"), "save one");
    EXPECT_EQ(new_install.at("data.atr"), "the player's progress");
    EXPECT_FALSE(new_install.contains("DATA.ATR"));
    EXPECT_FALSE(new_install.contains("NOTES.TXT"));

    struct Case {
        std::set<DiskStep> failing;
        const char* message_start;  // empty: the install succeeds
    };
    const Case cases[] = {
        {{DiskStep::list_saves}, "Couldn't read the game folder "},
        {{DiskStep::clear_staging}, ""},
        {{DiskStep::make_staging}, "Couldn't write to the folder "},
        {{DiskStep::copy_file}, "Couldn't copy "},
        {{DiskStep::write_patched}, "Couldn't write "},
        {{DiskStep::keep_save}, "Couldn't keep the save "},
        {{DiskStep::write_marker}, "Couldn't write install.ok."},
        {{DiskStep::write_journal}, "Couldn't write install.journal."},
        {{DiskStep::set_aside}, "Couldn't finish the install: "},
        {{DiskStep::move_in}, "Couldn't finish the install: "},
        {{DiskStep::move_in, DiskStep::put_back}, "Couldn't finish the install: "},
        {{DiskStep::remove_old}, ""},
        {{DiskStep::remove_journal}, ""},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(static_cast<int>(*c.failing.begin())) + " of " +
                                 std::to_string(c.failing.size());
        fs::remove_all(home);
        fs::copy(pristine, home, fs::copy_options::recursive);
        std::set<DiskStep> seen;
        const std::string message = install([&](DiskStep step, const std::string&) {
            seen.insert(step);
            return c.failing.contains(step) ? std::make_error_code(std::errc::io_error) : std::error_code{};
        });
        for (const DiskStep step : c.failing)
            EXPECT_TRUE(seen.contains(step)) << what;
        EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << what << ": " << message;
        // What the next start finds, after it finishes or undoes a swap left half done.
        // A failed install leaves nothing staged to fill the disk.
        EXPECT_FALSE(fs::exists(home / "game.new")) << what;
        recover_interrupted_install(home.string() + "/");
        EXPECT_EQ(tree_of(home / "game"), *c.message_start ? old_install : new_install) << what;
        EXPECT_EQ(tree_of(home / "game.old"), backup) << what;
        EXPECT_FALSE(fs::exists(home / "game.old-2")) << what;
        EXPECT_FALSE(fs::exists(home / "install.journal")) << what;
    }
}

// What an install must not do, refused before anything changes: install while another install or
// a game holds the home folder, remove the copy it reads from, or blame the copy for a damaged patch.
TEST_F(InstallerTest, RefusalsSayWhyAndChangeNothing) {
    ASSERT_EQ(install(), "");
    put(home / "game" / "SAVE1.QRX", "a save");
    fs::copy(player, home / "game" / "ORIGINAL");
    const std::string patch = file_bytes(patches / "QRX.EXE.bps");
    const std::string busy =
        "The game folder is in use: Quorvex II is running from it, or another install is under way. Close it, then "
        "install again.";
    const std::string damaged = "The English patch file QRX.EXE.bps is damaged. Get the patch files again.";
    struct Case {
        const char* what;
        std::function<std::string()> attempt;
        std::string message;
    };
    const Case cases[] = {
        {"another install", [&] {
             const HomeLock other(home.string() + "/", HomeLock::Kind::exclusive);
             return install();
         }, busy},
        {"a game playing from the game folder", [&] {
             const HomeLock game(home.string() + "/", HomeLock::Kind::shared);
             return install();
         }, busy},
        {"the copy inside the game folder", [&] { return install_game((home / "game" / "ORIGINAL").string(), places(), {}); },
         "Your copy in " + (home / "game" / "ORIGINAL").string() +
             "/ is inside the game folder, which the install replaces. Move it somewhere else first, then choose it "
             "there."},
        {"the game folder itself", [&] { return install_game((home / "game").string(), places(), {}); },
         // whichever patch the folder lists first
         " isn't the original Taiwanese DOS release (a different version, or already patched)."},
        {"a patch with a flipped bit", [&] {
             std::string flipped = patch;
             flipped[flipped.size() / 2] ^= 1;
             put(patches / "QRX.EXE.bps", flipped);
             return install();
         }, damaged},
        {"a patch cut short", [&] {
             put(patches / "QRX.EXE.bps", patch.substr(0, patch.size() - 1));
             return install();
         }, damaged},
        {"an empty patch", [&] {
             put(patches / "QRX.EXE.bps", "");
             return install();
         }, damaged},
    };
    const Tree before = tree_of(root.path());
    for (const Case& c : cases) {
        const std::string message = c.attempt();
        EXPECT_TRUE(message.ends_with(c.message) && message.size() <= c.message.size() + std::size("QRXSYS.EXE"))
            << c.what << ": " << message;
        put(patches / "QRX.EXE.bps", patch);
        EXPECT_EQ(tree_of(root.path()), before) << c.what;
    }
}

// The next start recovers only what an install's journal names, and not while another holds the
// home folder.
TEST_F(InstallerTest, RecoveryActsOnlyOnWhatTheJournalNames) {
    ASSERT_EQ(install(), "");
    const Tree installed = tree_of(home / "game");
    fs::rename(home / "game", home / "game.old-2");
    put(home / "install.journal", "game.old-2\n");
    put(home / "game.old" / "SLOT1.QRX", "the player's backup");
    {
        const HomeLock game(home.string() + "/", HomeLock::Kind::shared);
        recover_interrupted_install(home.string() + "/");
        EXPECT_FALSE(fs::exists(home / "game"));
    }
    recover_interrupted_install(home.string() + "/");
    EXPECT_EQ(tree_of(home / "game"), installed);
    EXPECT_FALSE(fs::exists(home / "install.journal"));
    EXPECT_TRUE(fs::exists(home / "game.old" / "SLOT1.QRX"));

    // A journal that names anything but a folder an install sets aside is not acted on, nor one
    // that names a folder that is not a game folder (the player's, made since).
    for (const char* named : {"game", "../outside", "game.old-x", "game.old-12345", "game.old"}) {
        if (!fs::exists(home / named))
            put(home / named / "install.ok", "a game folder that an install would remove");
        put(home / "install.journal", std::string(named) + "\n");
        recover_interrupted_install(home.string() + "/");
        EXPECT_TRUE(fs::exists(home / named)) << named;
        EXPECT_FALSE(fs::exists(home / "install.journal")) << named;
        EXPECT_EQ(tree_of(home / "game"), installed) << named;
    }
}

// An interrupted install whose old folder cannot be put back stops the next one: installing
// without it would carry no saves over, and the next recovery would remove the folder that has them.
TEST_F(InstallerTest, AnInterruptedInstallThatCannotBeUndoneStopsTheNext) {
    ASSERT_EQ(install(), "");
    put(home / "game" / "SAVE1.QRX", "the only save");
    fs::rename(home / "game", home / "game.old");
    put(home / "install.journal", "game.old\n");
    const Tree before = tree_of(home);
    const std::string message = install([](DiskStep step, const std::string&) {
        return step == DiskStep::put_back ? std::make_error_code(std::errc::permission_denied) : std::error_code{};
    });
    EXPECT_EQ(message, "The last install was interrupted, and its game folder " + home.string() +
                           "/game.old could not be put back. Close anything that uses it, then try again: " +
                           std::make_error_code(std::errc::permission_denied).message());
    EXPECT_EQ(tree_of(home), before);
    ASSERT_EQ(install(), "");
    EXPECT_EQ(file_bytes(home / "game" / "SAVE1.QRX"), "the only save");
}

// A copy taken from a CD keeps its read-only files; the installed folder must let the game write.
TEST_F(InstallerTest, InstalledFilesAreWritableWhateverTheSourceWas) {
    for (const auto& entry : fs::directory_iterator(player))
        fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    ASSERT_EQ(install(), "");
    for (const auto& entry : fs::directory_iterator(home / "game"))
        EXPECT_TRUE((fs::status(entry.path()).permissions() & fs::perms::owner_write) != fs::perms::none)
            << entry.path();
}
