// The launcher's first frame, as the real program draws it in a real window under Xvfb (with
// SDL's software renderer, so the pixels are reproducible), saved through QUORVEX_LAUNCHER_SHOT
// for each install state and compared with the golden pictures; the settings file is read before
// the window and written after it, and start-up then ends with status 0 without booting.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "golden.h"
#include "guest_run.h"
#include "launcher/folders.h"
#include "launcher_fixture.h"
#include "xvfb.h"

using launcher_fixture::put;
namespace fs = std::filesystem;

namespace {

// A working folder with the patches under dist/patches/, where the program looks when there are
// none beside it, so the install state it sees depends only on the test, wherever it was built.
class WorkingFolder : public TempFolder {
public:
    WorkingFolder() : TempFolder("quorvex-work-") { launcher_fixture::write_patches(*this / "dist" / "patches"); }
    std::string fingerprint() const { return fingerprint_of((*this / "dist" / "patches").string() + "/"); }
};

}  // namespace

TEST(LauncherShot, FirstFrameOfEachInstallStateIsTheGoldenPicture) {
    const Xvfb xvfb;
    ASSERT_TRUE(xvfb.ready());
    const WorkingFolder work;
    struct Case {
        const char* golden;
        std::optional<std::string> marker;  // no marker: nothing installed
        std::string settings_file;          // empty: none yet
        std::vector<std::string> args;
        std::string settings_after;
    };
    const Case cases[] = {
        {"launcher_not_installed.bmp", std::nullopt, "", {}, "scale 2\nfullscreen 0\n"},
        {"launcher_installed.bmp", work.fingerprint(), "", {"--scale", "1", "--fullscreen"},
         "scale 1\nfullscreen 0\n"},
        // The settings file wins over the command line's scale.
        {"launcher_needs_update.bmp", "Quorvex II English patch\nQRX.EXE.bps 1\n", "scale 4\nfullscreen 1\n",
         {"--scale", "3"}, "scale 4\nfullscreen 1\n"},
    };
    for (const Case& c : cases) {
        const TempFolder home("quorvex-home-"), out;
        if (c.marker) {
            for (const char* name : {"QRX.EXE", "QRXSYS.EXE", "A.CHA"})
                put(home / "game" / name, "");
            put(home / "game" / "install.ok", *c.marker);
        }
        if (!c.settings_file.empty())
            put(home / "launcher.cfg", c.settings_file);
        const fs::path shot = out / "launcher.bmp";
        std::string command = "cd " + shell_quote(work.path().string()) + " && " +
                              windowed_environment(xvfb.display()) + "SDL_RENDER_DRIVER=software QUORVEX_HOME=" +
                              shell_quote(home.path().string()) + " QUORVEX_LAUNCHER_SHOT=" +
                              shell_quote(shot.string()) + " " + program_command();
        for (const std::string& arg : c.args)
            command += " " + arg;
        const RunResult r = run_command(command);
        EXPECT_EQ(r.status, 0) << c.golden << "\n" << r.output;
        EXPECT_EQ(r.output, "") << c.golden;  // nothing booted, nothing reported
        EXPECT_EQ(file_bytes(home / "launcher.cfg"), c.settings_after) << c.golden;
        expect_golden(shot, c.golden);
    }
}
