// Saved states of the whole machine: a run saved at frame K and loaded in a new process goes on
// exactly as the straight run (status lines, what the guest prints, the final picture, the files
// it wrote, and the whole machine saved again near the end); every damaged, foreign or stale state
// is refused with its reason and leaves the running machine as it was.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "audio/audio_engine.h"
#include "audio_fixtures.h"
#include "cpu/cpu386.h"
#include "dos/dos_machine.h"
#include "file_bytes.h"
#include "guest_run.h"
#include "shell/main_loop.h"
#include "shell/save_state.h"
#include "video/vga_adapter.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* clicks[] = {"--test-click", "10,10,30", "--test-click", "100,50,150"};

// A game folder for state_keeper: its program, the file it reads, a song and a voice clip.
void fill_game(const fs::path& folder) {
    fs::create_directories(folder);
    fs::copy_file(guest_program("state_keeper"), folder / "QRXSYS.EXE", fs::copy_options::overwrite_existing);
    std::string data;
    for (int i = 0; i < 512; ++i)
        data.push_back(static_cast<char>(i * 37 + 11));
    std::ofstream(folder / "DATA.BIN", std::ios::binary) << data;
    audio_fixtures::write_file(folder / "FM01.FMU", audio_fixtures::fmu_song(120, {69, 192, 0xFF}));
    audio_fixtures::write_file(folder / "B_01.VOC",
                               audio_fixtures::voc_image({{1, audio_fixtures::sound_body(131, audio_fixtures::Bytes(4000, 0x90))}}));
}

RunResult run_game(const fs::path& folder, int frames, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--data-dir", folder.string(), "--headless-test", std::to_string(frames)};
    args.insert(args.end(), std::begin(clicks), std::end(clicks));
    args.insert(args.end(), extra.begin(), extra.end());
    return run_quorvex(args);
}

// What the headless loop and the guest printed, in order.
std::vector<std::string> run_lines(const RunResult& r) {
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("[Headless] ") || line.starts_with("[DOS stdout] "))
            lines.push_back(line);
    return lines;
}

// A state file with the moment it was made and the checksum over it blanked, for comparing two.
std::string without_time(std::string state) {
    if (state.size() < 28)
        return state;
    const std::size_t tie = static_cast<u8>(state[24]) | static_cast<u8>(state[25]) << 8;
    state.replace(20, 4, 4, '\0');
    if (28 + tie + 12 <= state.size())
        state.replace(28 + tie + 4, 8, 8, '\0');
    return state;
}

}  // namespace

TEST(SaveState, AStateLoadedInANewProcessGoesOnAsTheStraightRun) {
    const TempFolder root;
    fill_game(root / "straight");
    const RunResult straight = run_game(root / "straight", 300,
                                        {"--save-state-at", "230", (root / "straight.qst").string(), "--dump-frame",
                                         (root / "straight.bmp").string()});
    ASSERT_EQ(straight.status, 0) << straight.output;
    const std::vector<std::string> straight_lines = run_lines(straight);
    ASSERT_GT(straight_lines.size(), 8u) << straight.output;

    for (const int k : {1, 49, 50, 120, 229}) {
        SCOPED_TRACE("saved at frame " + std::to_string(k));
        const fs::path game = root / ("from " + std::to_string(k));
        fill_game(game);
        const fs::path state = root / (std::to_string(k) + ".qst");
        // Stops right after the frame it saved at: the files are as far as they got then.
        const RunResult saving = run_game(game, k + 1, {"--save-state-at", std::to_string(k), state.string()});
        ASSERT_EQ(saving.status, 0) << saving.output;
        const fs::path end = root / (std::to_string(k) + ".end.qst");
        const fs::path picture = root / (std::to_string(k) + ".bmp");
        const RunResult loaded = run_game(game, 300,
                                          {"--load-state", state.string(), "--save-state-at", "230", end.string(),
                                           "--dump-frame", picture.string()});
        ASSERT_EQ(loaded.status, 0) << loaded.output;
        const std::vector<std::string> lines = run_lines(loaded);
        ASSERT_LE(lines.size(), straight_lines.size());
        EXPECT_EQ(lines, std::vector<std::string>(straight_lines.end() - static_cast<std::ptrdiff_t>(lines.size()),
                                                  straight_lines.end()));
        EXPECT_EQ(file_bytes(picture), file_bytes(root / "straight.bmp"));
        EXPECT_EQ(file_bytes(game / "OUT.DAT"), file_bytes(root / "straight" / "OUT.DAT"));
        EXPECT_EQ(without_time(file_bytes(end)), without_time(file_bytes(root / "straight.qst")));
    }
}

TEST(SaveState, ALoadThatFailsAtStartUpSaysWhyAndEndsTheRun) {
    const TempFolder root;
    fill_game(root / "game");
    std::ofstream(root / "not a state") << "hello";
    const RunResult r = run_game(root / "game", 10, {"--load-state", (root / "not a state").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines_starting("[Main] Couldn't load").at(0),
              "[Main] Couldn't load the state " + (root / "not a state").string() +
                  ": it isn't a saved state of Quorvex II.");
    EXPECT_TRUE(run_lines(r).empty());
    // A state is never written among the game's files.
    const RunResult among = run_game(root / "game", 10, {"--save-state-at", "5", (root / "game" / "S.QST").string()});
    EXPECT_EQ(among.status, 1);
    EXPECT_FALSE(fs::exists(root / "game" / "S.QST"));
}

// The machine in process: a state that cannot be taken, for whatever reason, changes nothing of
// the running machine, which saves the same bytes before and after.
class StateRefusal : public ::testing::Test {
protected:
    TempFolder root;
    std::unique_ptr<VgaAdapter> vga = std::make_unique<VgaAdapter>();
    std::unique_ptr<Cpu386> cpu = std::make_unique<Cpu386>(*vga);
    std::unique_ptr<AudioEngine> audio = std::make_unique<AudioEngine>();
    std::unique_ptr<DosMachine> dos = std::make_unique<DosMachine>(*cpu, *vga, *audio);
    RunSettings settings;
    std::vector<u32> framebuffer = std::vector<u32>(VgaAdapter::frame_width * VgaAdapter::frame_height);
    std::unique_ptr<MainLoop> loop;
    std::string tie;

    MachineParts parts() { return {*cpu, *vga, *dos, *audio, *loop}; }
    std::string state() { return without_time(save_state(parts(), tie, framebuffer, 0)); }

    void run_to(int frames) {
        settings.headless_frames = frames;
        loop->run_headless();
    }

    void SetUp() override {
        fill_game(root / "game");
        dos->bind();
        ASSERT_TRUE(dos->boot((root / "game").string(), false));
        loop = std::make_unique<MainLoop>(*cpu, *vga, *dos, settings, framebuffer);
        tie = game_tie((root / "game").string());
        run_to(60);
    }
};

TEST_F(StateRefusal, EveryRefusalSaysWhyAndChangesNothing) {
    const std::string good = save_state(parts(), tie, framebuffer, 0);
    run_to(90);
    const std::string running = state();
    const auto with = [&](std::size_t at, char value) {
        std::string s = good;
        s[at] = value;
        return s;
    };
    const std::string damaged = "it is damaged (cut short or changed)";
    struct Case {
        const char* what;
        std::string bytes;
        std::string tie;
        std::function<void()> before;
        std::string message;
    };
    const Case cases[] = {
        {"empty", "", tie, {}, "it isn't a saved state of Quorvex II"},
        {"another file", "QRXSTATf and more", tie, {}, "it isn't a saved state of Quorvex II"},
        {"cut in the header", good.substr(0, 20), tie, {}, "it isn't a saved state of Quorvex II"},
        {"cut after the header", good.substr(0, 24), tie, {}, damaged},
        {"cut in half", good.substr(0, good.size() / 2), tie, {}, damaged},
        {"one byte short", good.substr(0, good.size() - 1), tie, {}, damaged},
        {"one byte more", good + "x", tie, {}, damaged},
        {"a flipped byte", with(good.size() / 2, static_cast<char>(good[good.size() / 2] ^ 0x40)), tie, {}, damaged},
        {"a newer format", with(8, 2), tie, {},
         "it was saved in state format 2, and this runtime reads format 1"},
        {"another game", good, tie + "x", {},
         "it was saved from another copy of the game (another program or patch set)"},
        {"a file gone", good, tie, [&] { fs::remove(root / "game" / "OUT.DAT"); },
         "The state had the game's file OUT.DAT open, and it can't be opened now."},
        {"a file shorter", good, tie, [&] { std::ofstream(root / "game" / "OUT.DAT", std::ios::binary) << "ab"; },
         "The state had the game's file OUT.DAT open at byte 60, and it is shorter now."},
    };
    for (const Case& c : cases) {
        if (c.before)
            c.before();
        EXPECT_EQ(load_state(c.bytes, parts(), c.tie), c.message) << c.what;
        EXPECT_EQ(state(), running) << c.what;
    }
    // And the good one still loads, going back to frame 60.
    std::ofstream(root / "game" / "OUT.DAT", std::ios::binary) << std::string(90, 'x');
    EXPECT_EQ(load_state(good, parts(), tie), "");
    EXPECT_EQ(loop->frame_index, 60);
}
