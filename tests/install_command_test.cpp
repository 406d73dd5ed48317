// `quorvex --install DIR` as a player meets it: a copy of the program with its patches folder
// beside it (or one level up, or dist/patches under the working folder), QUORVEX_HOME in a
// temporary folder, and whole folder trees compared before and after. The player's folder is
// never changed.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "guest_run.h"
#include "launcher_fixture.h"

using namespace launcher_fixture;
namespace fs = std::filesystem;

namespace {

enum class PatchesAt { beside, one_up, working_folder };

// A copy of the program with the patches where the case puts them, a home and a player's copy.
class Installation {
public:
    explicit Installation(PatchesAt at = PatchesAt::beside) {
        fs::create_directories(bin);
        fs::copy_file(QUORVEX_BINARY, program);
        write_patches(at == PatchesAt::beside ? bin / "patches"
                      : at == PatchesAt::one_up ? root / "patches"
                                                : working / "dist" / "patches");
        fs::create_directories(working);
        write_release(player);
    }

    std::string command(const fs::path& folder, const std::string& home_value) const {
        return "cd " + shell_quote(working.string()) + " && QUORVEX_HOME=" + shell_quote(home_value) + " exec " +
               shell_quote(program.string()) + " --install " + shell_quote(folder.string());
    }

    RunResult install(const fs::path& folder) const { return install(folder, home.string()); }
    RunResult install(const fs::path& folder, const std::string& home_value) const {
        RunResult result;
        std::FILE* pipe = popen((command(folder, home_value) + " 2>&1").c_str(), "r");
        char buffer[4096];
        for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            result.output.append(buffer, n);
        const int status = pipe ? pclose(pipe) : -1;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    std::string installed_line() const { return "installed into " + home.string() + "/game/\n"; }

    TempFolder root;
    fs::path bin = root / "bin";
    fs::path program = bin / "quorvex";
    fs::path working = root / "working";
    fs::path home = root / "home";
    fs::path player = root / "player";
};

Tree english_release() {
    Tree tree;
    for (const auto& [name, forms] : release_files)
        tree[name] = forms.second;
    return tree;
}

}  // namespace

TEST(InstallCommand, FindsThePatchesBesideOneUpOrUnderTheWorkingFolder) {
    for (const PatchesAt at : {PatchesAt::beside, PatchesAt::one_up, PatchesAt::working_folder}) {
        const Installation i(at);
        const Tree before = tree_of(i.player);
        const RunResult r = i.install(i.player);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output, i.installed_line());
        Tree expected = english_release();
        expected["B_01.VOC"] = "voice clip";
        expected["DATA.ATR"] = "the player's copy's own DATA.ATR";
        expected["install.ok"] = tree_of(i.home / "game").at("install.ok");
        EXPECT_EQ(tree_of(i.home / "game"), expected);
        EXPECT_EQ(expected["install.ok"].rfind("Quorvex II English patch\nA.CHA.bps ", 0), 0u);
        EXPECT_EQ(tree_of(i.player), before);
    }
}

TEST(InstallCommand, FailuresPrintTheReasonAndChangeNothing) {
    const Installation i;
    ASSERT_EQ(i.install(i.player).status, 0);
    put(i.home / "game" / "SAVE1.QRX", "a save");
    put(i.root / "two" / "levels" / "down" / "x", "");
    fs::copy(i.player, i.root / "two" / "levels" / "down", fs::copy_options::recursive);
    put(i.root / "patched" / "QRX.EXE", "MZ loader in English");  // already patched, the rest not
    for (const auto& [name, forms] : release_files)
        if (name != "QRX.EXE")
            put(i.root / "patched" / name, forms.first);
    put(i.root / "not the game" / "README.TXT", "");

    struct Case {
        fs::path folder;
        std::string message;
    };
    const Case cases[] = {
        {i.root / "not the game",
         "That folder doesn't hold Quorvex II (QRX.EXE, QRXSYS.EXE, A.CHA). Pick the folder the game is in."},
        {i.root / "two", "That folder doesn't hold Quorvex II (QRX.EXE, QRXSYS.EXE, A.CHA). Pick the folder the game is in."},
        {i.root / "patched",
         "QRX.EXE isn't the original Taiwanese DOS release (a different version, or already patched)."},
        {i.root / "missing", "That folder doesn't hold Quorvex II (QRX.EXE, QRXSYS.EXE, A.CHA). Pick the folder the game is in."},
    };
    const Tree home_before = tree_of(i.home);
    const Tree root_before = tree_of(i.root.path());
    for (const Case& c : cases) {
        const RunResult r = i.install(c.folder);
        EXPECT_EQ(r.status, 1) << c.folder;
        EXPECT_EQ(r.output, c.message + "\n") << c.folder;
        EXPECT_EQ(tree_of(i.root.path()), root_before) << c.folder;
    }
    EXPECT_EQ(tree_of(i.home), home_before);

    // Only a text file where the patches belong.
    fs::remove_all(i.bin / "patches");
    put(i.bin / "patches" / "README.txt", "put the .bps files here");
    const RunResult r = i.install(i.player);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "The English patch files are missing (patches/ next to the program).\n");
    EXPECT_EQ(tree_of(i.home), home_before);

    const RunResult no_home = i.install(i.player, "");
    EXPECT_EQ(no_home.status, 1);
    EXPECT_EQ(no_home.output, "There is no folder to install into: QUORVEX_HOME is empty or can't be created.\n");
}

// The parent of the game folder, game files in lower case, patches in upper case; a reinstall
// keeps *.QRX and DATA.ATR in any case, and nothing else of the old folder.
TEST(InstallCommand, ReinstallFromTheParentKeepsTheSavesAndNothingElse) {
    const Installation i;
    const fs::path parent = i.root / "games";
    write_release(parent / "Quorvex", true);
    put(parent / "Quorvex" / "SUB" / "FILE", "sub-folders are not copied");
    put(parent / "other.txt", "");
    const Tree player_before = tree_of(parent);
    ASSERT_EQ(i.install(parent).output, i.installed_line());
    const fs::path game = i.home / "game";
    EXPECT_EQ(file_bytes(game / "qrxsys.exe"), release_files.at("QRXSYS.EXE").second);
    EXPECT_FALSE(fs::exists(game / "QRXSYS.EXE") && !fs::exists(game / "qrxsys.exe"));

    put(game / "SLOT1.QRX", "slot 1");
    put(game / "slot2.qrx", "slot 2");
    put(game / "DATA.ATR", "progress");  // over the copy's own
    put(game / "DATA.ATR.BAK", "not kept");
    put(game / ".qrx", "too short to be a save");
    put(game / "SAVES" / "SLOT3.QRX", "in a sub-folder: not kept");
    ASSERT_EQ(i.install(parent).output, i.installed_line());
    Tree expected;
    for (const auto& [name, forms] : release_files) {
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        expected[lower] = forms.second;
    }
    expected["B_01.VOC"] = "voice clip";
    expected["DATA.ATR"] = "progress";
    expected["SLOT1.QRX"] = "slot 1";
    expected["slot2.qrx"] = "slot 2";
    expected["install.ok"] = file_bytes(game / "install.ok");
    EXPECT_EQ(tree_of(game), expected);
    EXPECT_EQ(tree_of(parent), player_before);
}

// An install killed at any moment leaves, once the next install has started, the old folder with
// its saves or the new one with them; never neither.
TEST(InstallCommand, KilledAtAnyMomentTheNextRunHasAWholeGameFolderWithTheSaves) {
    const Installation i;
    // A release of realistic size: a few hundred files, about 20 MB.
    for (int n = 0; n < 300; ++n)
        put(i.player / ("DATA" + std::to_string(n) + ".DAT"), std::string(65536, static_cast<char>(n)));
    ASSERT_EQ(i.install(i.player).status, 0);
    put(i.home / "game" / "SLOT1.QRX", "the only save");
    put(i.home / "game" / "NOTES.TXT", "only in the old folder");
    put(i.player / "NEW.DAT", "only in the new folder");
    const fs::path pristine = i.root / "pristine";
    fs::copy(i.home, pristine, fs::copy_options::recursive);
    const Tree old_install = tree_of(i.home / "game");

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(i.install(i.player).status, 0);
    const auto whole = std::chrono::steady_clock::now() - start;
    const Tree new_install = tree_of(i.home / "game");
    ASSERT_EQ(new_install.at("SLOT1.QRX"), "the only save");
    ASSERT_NE(new_install, old_install);

    int old_seen = 0, new_seen = 0;
    constexpr int kills = 12;
    for (int k = 0; k < kills; ++k) {
        fs::remove_all(i.home);
        fs::copy(pristine, i.home, fs::copy_options::recursive);
        const pid_t pid = fork();
        if (pid == 0) {
            const std::string command = i.command(i.player, i.home.string()) + " >/dev/null 2>&1";
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(whole * k / kills);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        // The next install finds whatever was left; one from a folder that is not the game only
        // recovers and stops.
        EXPECT_EQ(i.install(i.root / "nothing").status, 1);
        const Tree after = tree_of(i.home / "game");
        EXPECT_TRUE(after == old_install || after == new_install) << "kill " << k;
        old_seen += after == old_install;
        new_seen += after == new_install;
        EXPECT_FALSE(fs::exists(i.home / "game.old")) << "kill " << k;
    }
    std::printf("killed %d installs: %d left the old folder, %d the new one\n", kills, old_seen, new_seen);
}
