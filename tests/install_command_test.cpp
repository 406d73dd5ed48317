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
#include "launcher/home_lock.h"
#include "launcher_fixture.h"

using namespace launcher_fixture;
namespace fs = std::filesystem;

namespace {

enum class PatchesAt { beside, one_up, working_folder };

// A copy of the program with the patches where the case puts them, a home and a player's copy.
// A game program given (a guest executable) is what the patches make of QRXSYS.EXE.
class Installation {
public:
    explicit Installation(PatchesAt at = PatchesAt::beside, const fs::path& game_program = {}) {
        fs::create_directories(bin);
        fs::copy_file(QUORVEX_BINARY, program);
        write_patches(at == PatchesAt::beside ? bin / "patches"
                      : at == PatchesAt::one_up ? root / "patches"
                                                : working / "dist" / "patches",
                      game_program.empty() ? std::string{} : file_bytes(game_program));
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

    // Starts the command in the background, its output into the file.
    static pid_t start(const std::string& command, const fs::path& output) {
        const pid_t pid = fork();
        if (pid == 0) {
            const std::string line = command + " >" + shell_quote(output.string()) + " 2>&1";
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }

    TempFolder root;
    fs::path bin = root / "bin";
    fs::path program = bin / "quorvex";
    fs::path working = root / "working";
    fs::path home = root / "home";
    fs::path player = root / "player";
};

constexpr const char* busy_message =
    "The game folder is in use: Quorvex II is running from it, or another install is under way. Close it, then "
    "install again.\n";

// A command run where permissions hold even for root: in a user namespace with no one mapped,
// root's files are checked by their permission bits. Whether the system allows that, and whether
// it lets a tmpfs be mounted in a namespace of its own.
std::string unprivileged(const std::string& command) { return "unshare --user sh -c " + shell_quote(command); }
bool has_user_namespaces() { return run_command(unprivileged("true")).status == 0; }
bool can_mount_tmpfs() { return run_command("unshare -rm sh -c 'mount -t tmpfs none /mnt'").status == 0; }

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

// Two installs into one home folder at once, started in both orders at many moments: the second
// either waits its turn (it started after the first ended) or is refused, and the game folder is
// whole, with every save, as one of them made it.
TEST(InstallCommand, TwoInstallsAtOnceLeaveOneWholeGameFolderWithTheSaves) {
    const Installation i;
    for (int n = 0; n < 100; ++n)
        put(i.player / ("DATA" + std::to_string(n) + ".DAT"), std::string(65536, static_cast<char>(n)));
    const fs::path copies[] = {i.player, i.root / "second copy"};
    fs::copy(i.player, copies[1]);
    put(copies[1] / "ONLY.TWO", "in the second copy only");
    ASSERT_EQ(i.install(copies[0]).status, 0);
    for (int n = 0; n < 21; ++n)
        put(i.home / "game" / ("SLOT" + std::to_string(n) + ".QRX"), "save " + std::to_string(n));
    const fs::path pristine = i.root / "pristine";
    fs::copy(i.home, pristine, fs::copy_options::recursive);
    Tree made[2];
    const auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(i.install(copies[c]).output, i.installed_line());
        made[c] = tree_of(i.home / "game");
    }
    const auto one = (std::chrono::steady_clock::now() - start) / 2;
    ASSERT_EQ(made[0].at("SLOT20.QRX"), "save 20");
    ASSERT_NE(made[0], made[1]);

    // A shell starts both, the second after a delay of up to a fifth of one install: forking from
    // this process (large under a sanitizer) would take longer than that. Tries go on until one of
    // the two has met the other at least once.
    int refused = 0;
    constexpr int least_tries = 16;
    constexpr int most_tries = 48;
    int t = 0;
    for (; t < most_tries && (t < least_tries || refused == 0); ++t) {
        fs::remove_all(i.home);
        fs::copy(pristine, i.home, fs::copy_options::recursive);
        const int first = t % 2;
        const fs::path outputs[] = {i.root / "first.txt", i.root / "second.txt"};
        const double delay = std::chrono::duration<double>(one).count() * (t / 2 % 8) / 40;
        run_command("(" + i.command(copies[first], i.home.string()) + ") >" + shell_quote(outputs[0].string()) +
                    " 2>&1 & sleep " + std::to_string(delay) + "; (" + i.command(copies[1 - first], i.home.string()) +
                    ") >" + shell_quote(outputs[1].string()) + " 2>&1; wait");
        const std::string said[] = {file_bytes(outputs[0]), file_bytes(outputs[1])};
        const Tree after = tree_of(i.home / "game");
        SCOPED_TRACE("try " + std::to_string(t) + ": " + said[0] + said[1]);
        for (const std::string& line : said)
            EXPECT_TRUE(line == i.installed_line() || line == busy_message);
        EXPECT_TRUE(after == made[0] || after == made[1]);
        for (int k = 0; k < 2; ++k)
            if (said[k] == busy_message) {
                EXPECT_EQ(said[1 - k], i.installed_line());
                EXPECT_EQ(after, made[k == 0 ? 1 - first : first]);  // the one that ran
                ++refused;
            }
        EXPECT_FALSE(fs::exists(i.home / "game.new"));
    }
    std::printf("%d of %d installs met the other and were refused\n", refused, t);
    EXPECT_GT(refused, 0) << "no two installs overlapped: the test proved nothing";
}

// A game playing from the game folder keeps its files there: an install is refused until the game
// ends, and a game does not start in a folder an install is replacing.
TEST(InstallCommand, AnInstallAndAGameFromTheGameFolderNeverOverlap) {
    const Installation i(PatchesAt::beside, guest_program("spin"));
    ASSERT_EQ(i.install(i.player).status, 0);
    put(i.home / "game" / "DATA.ATR", "progress");
    const Tree installed = tree_of(i.home / "game");
    const std::string game = "QUORVEX_HOME=" + shell_quote(i.home.string()) + " exec " + shell_quote(i.program.string()) +
                             " --data-dir " + shell_quote((i.home / "game").string());
    {
        const HomeLock install(i.home.string() + "/", HomeLock::Kind::exclusive);
        const RunResult r = run_command(game + " --headless-test 10");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, "[Main] The game folder is being installed; start the game when the install has finished.\n");
    }
    const pid_t playing = Installation::start(game + " --headless-test 2000000000", i.root / "game.txt");
    // The game takes its lock before it boots, and reports frame 0 after.
    bool running = false;
    for (int wait = 0; wait < 200 && !running; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        running = file_bytes(i.root / "game.txt").find("[Headless] frame=0 ") != std::string::npos;
    }
    ASSERT_TRUE(running) << file_bytes(i.root / "game.txt");
    EXPECT_EQ(i.install(i.player).output, busy_message);
    EXPECT_EQ(tree_of(i.home / "game"), installed);
    kill(playing, SIGKILL);
    waitpid(playing, nullptr, 0);
    EXPECT_EQ(i.install(i.player).output, i.installed_line());
    EXPECT_EQ(file_bytes(i.home / "game" / "DATA.ATR"), "progress");
}

// What the system would not let the installer read or write is named, with the reason, and
// nothing changes.
TEST(InstallCommand, AFolderOrFileThatCannotBeReadOrWrittenIsNamed) {
    if (!has_user_namespaces())
        GTEST_SKIP() << "no user namespaces here";
    const Installation i;
    ASSERT_EQ(i.install(i.player).status, 0);
    put(i.home / "game" / "SAVE1.QRX", "a save");
    const std::string home = i.home.string() + "/";
    struct Case {
        fs::path locked;
        fs::perms perms;
        std::string message;
    };
    const Case cases[] = {
        {i.home / "game", fs::perms::owner_write | fs::perms::owner_exec,
         "Couldn't read the game folder " + home + "game to keep its saves: Permission denied"},
        {i.home, fs::perms::owner_read | fs::perms::owner_exec,
         "Couldn't write to the folder " + home + ": Permission denied"},
        {i.player, fs::perms::none, "Couldn't read the folder " + i.player.string() + ": Permission denied"},
        {i.player / "A.CHA", fs::perms::none, "Couldn't read A.CHA: Permission denied"},
        {i.bin / "patches" / "A.CHA.bps", fs::perms::none, "Couldn't read the patch file A.CHA.bps: Permission denied"},
    };
    const Tree before = tree_of(i.root.path());
    for (const Case& c : cases) {
        const fs::perms was = fs::status(c.locked).permissions();
        fs::permissions(c.locked, c.perms);
        const RunResult r = run_command(unprivileged(i.command(i.player, i.home.string())));
        fs::permissions(c.locked, was);
        EXPECT_EQ(r.status, 1) << c.locked;
        EXPECT_EQ(r.output, c.message + "\n") << c.locked;
        EXPECT_EQ(tree_of(i.root.path()), before) << c.locked;
    }
}

// A home folder on a small disk: an install that does not fit says how much it needs and removes
// what it staged, so the game's next save still fits; a save that does not fit is reported to the
// game as DOS does, by the bytes written, and the file holds exactly those.
TEST(InstallCommand, AFullDiskIsToldAndLeavesRoomForTheSaves) {
    if (!can_mount_tmpfs())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const Installation i(PatchesAt::beside, guest_program("save_write"));
    for (int n = 0; n < 40; ++n)
        put(i.player / ("DATA" + std::to_string(n) + ".DAT"), std::string(50000, static_cast<char>(n)));
    const fs::path small = i.root / "small";
    const fs::path out = i.root / "out";
    fs::create_directories(small);
    fs::create_directories(out);
    const std::string home = shell_quote(small.string());
    const std::string game = "QUORVEX_HOME=" + home + " " + shell_quote(i.program.string()) + " --data-dir " +
                             shell_quote((small / "game").string()) + " --headless-test 5 2>&1 | grep stdout";
    const std::string install = "(" + i.command(i.player, small.string()) + ")\n";
    put(i.root / "run.sh", "mount -t tmpfs -o size=3m none " + home + "\n" + install + install + "ls " + home + " | tr '\\n' ' '\n" +
                               "echo\n" + game + "\nrm " + home + "/game/SAVE1.QRX; cat /dev/zero > " + home + "/filler 2>/dev/null\n" + game +
                               "\nstat -c %s " + home + "/game/SAVE1.QRX\n");
    const RunResult r = run_command("unshare -rm sh " + shell_quote((i.root / "run.sh").string()));
    std::istringstream lines(r.output);
    std::vector<std::string> said;
    for (std::string line; std::getline(lines, line);)
        said.push_back(line);
    ASSERT_EQ(said.size(), 16u) << r.output;
    EXPECT_EQ(said[0], "installed into " + small.string() + "/game/");
    EXPECT_EQ(said[1].rfind("There isn't enough free space in " + small.string() + "/ for the install: it needs 3 MB, and ", 0),
              0u) << said[1];
    EXPECT_EQ(said[2], "game install.lock ");  // the failed install left nothing staged
    // Create, write F000h bytes, close: all of it fits once the staging folder is gone.
    const std::vector<std::string> fits = {"[DOS stdout] 0005", "[DOS stdout] 0000", "[DOS stdout] F000",
                                           "[DOS stdout] 0000", "[DOS stdout] 3E00", "[DOS stdout] 0000"};
    EXPECT_EQ(std::vector<std::string>(said.begin() + 3, said.begin() + 9), fits) << r.output;
    // With the disk full: fewer bytes, carry clear, and the file holds what was said.
    EXPECT_NE(said[11], "[DOS stdout] F000");
    EXPECT_EQ(said[12], "[DOS stdout] 0000");
    EXPECT_EQ(std::stoul(said[15]), std::stoul(said[11].substr(13), nullptr, 16)) << r.output;
}
