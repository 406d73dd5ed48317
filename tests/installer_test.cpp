// The installer against real folders: every disk step made to fail in turn (and the move back
// after a failed move in), with the game folder checked to hold, after the next start's recovery,
// exactly the old install or exactly the new one, saves included.

#include <gtest/gtest.h>

#include <set>

#include "launcher/folders.h"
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
        {{DiskStep::clear_staging}, ""},
        {{DiskStep::copy_file}, "Couldn't copy "},
        {{DiskStep::write_patched}, "Couldn't write "},
        {{DiskStep::keep_save}, "Couldn't keep the save "},
        {{DiskStep::write_marker}, "Couldn't write install.ok."},
        {{DiskStep::set_aside}, "Couldn't finish the install: "},
        {{DiskStep::move_in}, "Couldn't finish the install: "},
        {{DiskStep::move_in, DiskStep::put_back}, "Couldn't finish the install: "},
        {{DiskStep::remove_old}, ""},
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
        recover_interrupted_install(home.string() + "/");
        EXPECT_EQ(tree_of(home / "game"), *c.message_start ? old_install : new_install) << what;
        EXPECT_FALSE(fs::exists(home / "game.old")) << what;
    }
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
