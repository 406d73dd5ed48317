// A game folder from anywhere: links that lead out of it, FIFOs, an endless device, sparse files
// of gigabytes and seeks past 4 GiB. Each is refused as the guest or the player expects, at once,
// and nothing outside the folder changes.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "audio/audio_engine.h"
#include "dos/game_sound.h"
#include "dos_fixture.h"
#include "file_bytes.h"
#include "host_path.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

class HostileFolder : public DosTest {
public:  // the cases of a table reach the fixture through a reference
    using DosTest::folder;
    using DosTest::machine;

    // A folder outside the game folder, with a file the guest must never change.
    const TempFolder outside{"quorvex-outside-"};
    HostileFolder() { std::ofstream(outside / "victim.dat", std::ios::binary) << "keep"; }

    void sparse(const std::string& name, std::uintmax_t size, const std::string& start = "") const {
        write_host_file(name, start);
        fs::resize_file(folder / name, size);
    }

    // INT 21h on the name at DS:0; true when DOS reported an error.
    bool fails(u16 function, const std::string& name) {
        put_string(name_offset, name);
        int21(function, 0, 0, name_offset);
        if (!carry())
            int21(0x3E00, ax());
        return carry();
    }
};

}  // namespace

// Each case prepares the folder, asks what the game would, and must be refused within a second.
TEST_F(HostileFolder, EveryTrapIsRefusedAtOnce) {
    struct Case {
        const char* what;
        std::function<void(HostileFolder&)> prepare;
        std::function<bool(HostileFolder&)> refused;
    };
    const Case cases[] = {
        {"create through a link to a file outside",
         [](HostileFolder& t) { fs::create_symlink(t.outside / "victim.dat", t.folder / "SAVE.DAT"); },
         [](HostileFolder& t) { return t.fails(0x3C00, "SAVE.DAT"); }},
        {"open through a link to a file outside",
         [](HostileFolder& t) { fs::create_symlink(t.outside / "victim.dat", t.folder / "SAVE2.DAT"); },
         [](HostileFolder& t) { return t.fails(0x3D02, "SAVE2.DAT"); }},
        {"create inside a linked folder outside",
         [](HostileFolder& t) { fs::create_directory_symlink(t.outside.path(), t.folder / "LINKDIR"); },
         [](HostileFolder& t) { return t.fails(0x3C00, "LINKDIR\\NEW.DAT") && !fs::exists(t.outside / "NEW.DAT"); }},
        {"create through a link that leads nowhere",
         [](HostileFolder& t) { fs::create_symlink(t.outside / "made.dat", t.folder / "GHOST.DAT"); },
         [](HostileFolder& t) { return t.fails(0x3C00, "GHOST.DAT") && !fs::exists(t.outside / "made.dat"); }},
        {"a FIFO as a data file",
         [](HostileFolder& t) { ::mkfifo((t.folder / "DATA.DAT").c_str(), 0600); },
         [](HostileFolder& t) { return t.fails(0x3D00, "DATA.DAT") && t.fails(0x3C00, "DATA.DAT"); }},
        {"a FIFO as the program",
         [](HostileFolder& t) { ::mkfifo((t.folder / "QRXSYS.EXE").c_str(), 0600); },
         [](HostileFolder& t) {
             testing::internal::CaptureStderr();
             const bool booted = t.machine.boot(t.machine.data_folder, false);
             testing::internal::GetCapturedStderr();
             return !booted;
         }},
        {"a sparse 6 GiB program",
         [](HostileFolder& t) { t.sparse("QRXSYS.EXE", 6ull << 30, "MZ"); },
         [](HostileFolder& t) {
             testing::internal::CaptureStderr();
             const bool booted = t.machine.boot(t.machine.data_folder, false);
             return !booted && testing::internal::GetCapturedStderr().find("[DOS] Invalid MZ executable") == 0;
         }},
        {"a voice clip that is an endless device",
         [](HostileFolder& t) { fs::create_symlink("/dev/zero", t.folder / "B_01.VOC"); },
         [](HostileFolder& t) {
             AudioEngine engine;
             play_voice_clip(engine, t.machine.data_folder, 1);
             return engine.clips.empty();
         }},
        {"a sparse 8 GiB voice clip",
         [](HostileFolder& t) { t.sparse("B_02.VOC", 8ull << 30, "Creative Voice File\x1A"); },
         [](HostileFolder& t) {
             AudioEngine engine;
             play_voice_clip(engine, t.machine.data_folder, 2);
             return engine.clips.empty();
         }},
        {"a sparse 6 GiB music file",
         [](HostileFolder& t) { t.sparse("FM01.FMU", 6ull << 30, "FMU1"); },
         [](HostileFolder& t) {
             AudioEngine engine;
             play_song(engine, t.machine.data_folder, 0x01);
             return engine.music.empty();
         }},
    };
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove_all(entry.path());
        c.prepare(*this);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(c.refused(*this)) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.what;
        EXPECT_EQ(file_bytes(outside / "victim.dat"), "keep") << c.what;
    }
}

// Links that stay inside keep working, and the game folder itself may be a link.
TEST_F(HostileFolder, LinksInsideStillServeTheGame) {
    write_host_file("DATA.DAT", "inside");
    fs::create_symlink(folder / "DATA.DAT", folder / "LINK.DAT");
    const TempFolder elsewhere;
    fs::create_directory_symlink(folder, elsewhere / "game");
    machine.data_folder = utf8_text(elsewhere / "game") + "/";
    put_string(name_offset, "LINK.DAT");
    int21(0x3D00, 0, 0, name_offset);
    ASSERT_FALSE(carry());
    const u16 handle = ax();
    int21(0x3F00, handle, 6, buffer_offset);
    EXPECT_EQ(ax(), 6);
    int21(0x3E00, handle);
    EXPECT_FALSE(fails(0x3C00, "NEW.DAT"));
    EXPECT_TRUE(fs::exists(folder / "NEW.DAT"));
}

// A seek that would leave 0-FFFFFFFFh keeps the position, so the host's stays the one the guest
// was told and a write lands there, not 6 GiB on.
TEST_F(HostileFolder, SeeksStayInsideFourGigabytes) {
    sparse("BIG.DAT", 3ull << 30);
    put_string(name_offset, "BIG.DAT");
    int21(0x3D02, 0, 0, name_offset);
    ASSERT_FALSE(carry());
    const u16 handle = ax();
    const auto told = [&] { return u32{dx()} << 16 | ax(); };
    int21(0x4202, handle, 0, 0);  // the end: 3 GiB
    EXPECT_EQ(told(), 3u << 30);
    int21(0x4201, handle, 0x7FFF, 0xFFFF);  // +2 GiB from there would be 5 GiB
    EXPECT_EQ(told(), 3u << 30);
    int21(0x4200, handle, 0xFFFF, 0xFFFF);  // -1 from the start
    EXPECT_EQ(told(), 3u << 30);
    int21(0x4201, handle, 0x3FFF, 0xFFFF);  // +1 GiB - 1: the last 32-bit position
    EXPECT_EQ(told(), 0xFFFFFFFFu);
    put_string(buffer_offset, "x", false);
    int21(0x4000, handle, 1, buffer_offset);
    int21(0x3E00, handle);
    EXPECT_EQ(fs::file_size(folder / "BIG.DAT"), 1ull << 32);
}
