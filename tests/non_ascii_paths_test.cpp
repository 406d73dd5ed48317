// The program with host paths that hold Latin accents and CJK, as players' folders do: the game
// folder, a BMP capture, QUORVEX_HOME and the folder an install reads from.

#include <gtest/gtest.h>

#include <string>

#include "file_bytes.h"
#include "golden.h"
#include "guest_run.h"
#include "host_path.h"
#include "launcher_fixture.h"

namespace fs = std::filesystem;

namespace {

// A path below root from UTF-8 text, whatever the platform's own form is.
fs::path below(const TempFolder& root, const char* utf8) { return root.path() / host_path(utf8); }

std::string text(const fs::path& path) { return utf8_text(path); }

}  // namespace

TEST(NonAsciiPaths, GameFolderAndCapture) {
    const TempFolder root;
    const fs::path game = below(root, "Zo\xC3\xAB/Spiele/\xE9\x81\x8A\xE6\x88\xB2");
    const fs::path capture = below(root, "C\xC3\xA9line \xE3\x81\xB2\xE3\x82\x89/\xE7\x95\xAB.bmp");
    fs::create_directories(game);
    fs::create_directories(capture.parent_path());
    fs::copy_file(guest_program("palette_scroll"), game / "QRXSYS.EXE");
    const RunResult r = run_quorvex({"--data-dir", text(game), "--headless-test", "2", "--dump-frame", text(capture)});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(file_bytes(capture) == file_bytes(fs::path(QUORVEX_TEST_DATA) / "golden" / "palette_scroll.bmp"));
}

// The patches are found under the working folder (dist/patches/), so the same program can be
// tested wherever it is built.
TEST(NonAsciiPaths, InstallFromAndIntoThem) {
    const TempFolder root;
    const fs::path work = below(root, "\xE5\xB7\xA5\xE4\xBD\x9C");
    const fs::path copy = below(root, "Zo\xC3\xAB/\xE5\x8E\x9F\xE7\x89\x88 copy");
    const fs::path home = below(root, "\xE5\xAE\xB6 Ren\xC3\xA9");
    launcher_fixture::write_patches(work / "dist" / "patches");
    launcher_fixture::write_release(copy);
    const RunResult r = run_command("cd " + shell_quote(text(work)) + " && QUORVEX_HOME=" + shell_quote(text(home)) +
                                    " " + program_command() + " --install " + shell_quote(text(copy)));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "installed into " + text(home) + "/game/\n");
    for (const auto& [name, forms] : launcher_fixture::release_files)
        EXPECT_EQ(file_bytes(home / "game" / name), forms.second) << name;
    EXPECT_TRUE(fs::exists(home / "game" / "install.ok"));
}
