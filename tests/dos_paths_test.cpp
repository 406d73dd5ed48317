/*
 * Runs guest DOS names through resolve_path and compares the host path that comes back, using
 * tables of spellings against a folder with known contents. One table lists names that must land
 * inside the game folder, the other names and remap replacements that must be refused with an
 * empty string. The remap table belongs to the machine, so a test fills it before resolving.
 */
#include <optional>

#include "dos_fixture.h"
#include "host_case.h"

namespace fs = std::filesystem;

namespace {

struct Resolution {
    const char* guest;
    // Appended to data_folder, which ends in a separator; "" therefore means the folder itself,
    // not a refusal.
    const char* expected;  // relative to the game folder
};

// The game folder holds data.dat, b.dat and the folder save.
constexpr Resolution resolutions[] = {
    {"C:\\GAME\\DATA.DAT", "data.dat"},
    {"\\DATA.DAT", "data.dat"},
    {"//data.dat", "data.dat"},
    {"game/Data.dat", "data.dat"},
    {"GAME/GAME/DATA.DAT", "GAME/DATA.DAT"},
    {"DATA.DAT ", "data.dat"},
    {"DATA.DAT\t\r\n\v\f", "data.dat"},
    {" DATA.DAT", " DATA.DAT"},
    {"SAVE", "save"},
    {"MISSING.DAT", "MISSING.DAT"},
    {"X:", ""},
    {"q:\\b.dat", "b.dat"},
    {"a..b", "a..b"},
    {"..a\\b..", "..a/b.."},
    {"./.DAT", "./.DAT"},
};

class DosPathsTest : public DosTest {
protected:
    DosPathsTest() {
        write_host_file("data.dat", "d");
        write_host_file("b.dat", "b");
        fs::create_directory(folder / "save");
    }
};

TEST_F(DosPathsTest, GuestNamesResolveOntoTheGameFolder) {
    // Only one leading GAME is dropped: GAME/GAME/DATA.DAT leaves GAME/DATA.DAT, which matches
    // nothing on disk and so keeps the guest's spelling.
    for (const Resolution& r : resolutions)
        EXPECT_EQ(as_host_compares(machine.resolve_path(r.guest)), as_host_compares(machine.data_folder + r.expected))
            << r.guest;
}

TEST_F(DosPathsTest, AnExactNameWinsOverACaseInsensitiveMatch) {
    write_host_file("DATA.DAT", "D");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++entries;
    // The fixture makes three entries. DATA.DAT is a fourth only where case matters; elsewhere it
    // overwrites data.dat and the count stays 3.
    if (entries != 4)
        GTEST_SKIP() << "the host file system ignores case";
    EXPECT_EQ(machine.resolve_path("DATA.DAT"), machine.data_folder + "DATA.DAT");
    EXPECT_EQ(machine.resolve_path("data.dat"), machine.data_folder + "data.dat");
}

TEST_F(DosPathsTest, RemapServesTheReplacementUnderTheNormalisedKey) {
    machine.remap["a.dat"] = "B.DAT";
    machine.remap["x.dat"] = "Sub/Y.DAT";
    for (const char* guest : {"A.DAT", "\\A.DAT", "C:\\GAME\\a.dat  "})
        EXPECT_EQ(as_host_compares(machine.resolve_path(guest)), as_host_compares(machine.data_folder + "b.dat"));
    // No such file exists, so the replacement keeps its own case, whereas B.DAT above finds b.dat.
    EXPECT_EQ(machine.resolve_path("X.DAT"), machine.data_folder + "Sub/Y.DAT");
}

struct WayOut {
    const char* guest;
    std::optional<const char*> replacement;  // served for the guest name through the remap table
};

// Parent steps are refused even when they would stay inside, as in SAVE/.. or save/../b.dat.
// Dropping GAME/ from GAME//outside/SECRET would leave an absolute path.
const WayOut ways_out[] = {
    {"..", std::nullopt},
    {"..\\SECRET", std::nullopt},
    {"C:\\..\\SECRET", std::nullopt},
    {"game/../SECRET", std::nullopt},
    {"SAVE\\..\\..\\SECRET", std::nullopt},
    {"SAVE/..", std::nullopt},
    {"SECRET \\.. ", std::nullopt},
    {"SAVE\\...\\SECRET", std::nullopt},
    {"SAVE/. ./SECRET", std::nullopt},
    {"C:A:\\SECRET", std::nullopt},
    {"\\\\C:\\SECRET", std::nullopt},
    {"SAVE\\C:SECRET", std::nullopt},
    {"1:SECRET", std::nullopt},
    {"GAME//outside/SECRET", std::nullopt},
    {"game\\\\SECRET", std::nullopt},
    {"X.DAT", "/outside/SECRET"},
    {"X.DAT", "//server/share"},
    {"X.DAT", "\\SECRET"},
    {"X.DAT", "\\\\server\\share"},
    {"X.DAT", "C:/SECRET"},
    {"X.DAT", "C:SECRET"},
    {"X.DAT", ".."},
    {"X.DAT", "..\\..\\SECRET"},
    {"X.DAT", "save\\..\\..\\SECRET"},
    {"X.DAT", "save/../b.dat"},
};

TEST_F(DosPathsTest, NoNameLeavesTheGameFolder) {
    for (const WayOut& w : ways_out) {
        // Keeps a replacement from an earlier row out of this one.
        machine.remap.clear();
        if (w.replacement)
            machine.remap["x.dat"] = *w.replacement;
        EXPECT_EQ(machine.resolve_path(w.guest), "") << w.guest << " -> " << w.replacement.value_or("");
    }
}

}  // namespace
