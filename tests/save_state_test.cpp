// Saved states of the whole machine: a run saved at frame K and loaded in a new process goes on
// exactly as the straight run (status lines, what the guest prints, the final picture, the files
// it wrote, and the whole machine saved again near the end); every damaged, foreign or stale state
// is refused with its reason and leaves the running machine as it was.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include "audio_fixtures.h"
#include "file_bytes.h"
#include "guest_run.h"
#include "machine/machine.h"
#include "shell/main_loop.h"
#include "state/save_state.h"

namespace fs = std::filesystem;

namespace {

// run_game adds these to every command line, so the straight, saving and loaded runs are all given
// the same input. A run with other clicks could not be compared with them.
constexpr const char* clicks[] = {"--test-click", "10,10,30", "--test-click", "100,50,150"};

// A game folder for state_keeper: its program, the file it reads, a song and a voice clip.
void fill_game(const fs::path& folder) {
    fs::create_directories(folder);
    // Overwriting lets a folder that already holds the program be filled again without an error.
    fs::copy_file(guest_program("state_keeper"), folder / "QRXSYS.EXE", fs::copy_options::overwrite_existing);
    std::string data;
    // The cast keeps the low byte: 11, 48, 85 and so on, with i = 7 giving 270, kept as 14. As 37
    // is odd, all 256 values come up before the pattern repeats, so the 512 bytes hold it twice
    // and a read from a wrong offset nearly always shows.
    for (int i = 0; i < 512; ++i)
        data.push_back(static_cast<char>(i * 37 + 11));
    std::ofstream(folder / "DATA.BIN", std::ios::binary) << data;
    audio_fixtures::write_file(folder / "FM01.FMU", audio_fixtures::fmu_song(120, {69, 192, 0xFF}));
    audio_fixtures::write_file(folder / "B_01.VOC",
                               audio_fixtures::voc_image({{1, audio_fixtures::sound_body(131, audio_fixtures::Bytes(4000, 0x90))}}));
}

// Runs the program on the folder without a window. The tests rely on frames being the frame number
// the run ends at, not a count from where it starts: a run loaded at frame 120 and given 300 must
// end where the straight run does.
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
    // Other output is dropped, such as the "[Main]" lines, which can name paths that differ from
    // run to run.
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("[Headless] ") || line.starts_with("[DOS stdout] "))
            lines.push_back(line);
    return lines;
}

// A state file with the moment it was made and the checksum over it blanked, for comparing two.
std::string without_time(std::string state) {
    // Shorter than the fixed fields read below, so it is returned as it came.
    if (state.size() < 28)
        return state;
    // The length of the tie, low byte first; the tie itself starts at byte 28. Without the casts
    // to u8 a byte of 0x80 or more could turn negative and spoil the sum.
    const std::size_t tie = static_cast<u8>(state[24]) | static_cast<u8>(state[25]) << 8;
    // Four bytes are replaced by four, so the length and all later offsets stay as they were.
    state.replace(20, 4, 4, '\0');
    // The checksum's 8 bytes start 4 bytes after the tie: with a tie of 40 bytes they are bytes 72
    // to 79, and the state must be at least 80 long. It has to be blanked too, because it changes
    // with the time. When the tie runs past the end, only the time is blanked.
    if (28 + tie + 12 <= state.size())
        state.replace(28 + tie + 4, 8, 8, '\0');
    return state;
}

}  // namespace

TEST(SaveState, AStateLoadedInANewProcessGoesOnAsTheStraightRun) {
    const TempFolder root;
    fill_game(root / "straight");
    // The run the others are measured against: its lines, its picture at the end, its OUT.DAT and
    // its state at frame 230.
    const RunResult straight = run_game(root / "straight", 300,
                                        {"--save-state-at", "230", (root / "straight.qst").string(), "--dump-frame",
                                         (root / "straight.bmp").string()});
    ASSERT_EQ(straight.status, 0) << straight.output;
    const std::vector<std::string> straight_lines = run_lines(straight);
    ASSERT_GT(straight_lines.size(), 8u) << straight.output;

    // Every frame here is below 230, so each loaded run still passes the frame where it saves
    // again; 229 leaves just one step before that.
    for (const int k : {1, 49, 50, 120, 229}) {
        SCOPED_TRACE("saved at frame " + std::to_string(k));
        const fs::path game = root / ("from " + std::to_string(k));
        // Each frame gets a folder of its own, since the guest writes OUT.DAT and one run's file
        // would otherwise be carried into the next.
        fill_game(game);
        const fs::path state = root / (std::to_string(k) + ".qst");
        // Stops right after the frame it saved at: the files are as far as they got then.
        const RunResult saving = run_game(game, k + 1, {"--save-state-at", std::to_string(k), state.string()});
        ASSERT_EQ(saving.status, 0) << saving.output;
        const fs::path end = root / (std::to_string(k) + ".end.qst");
        const fs::path picture = root / (std::to_string(k) + ".bmp");
        // Goes on in the folder the saving run left. A state says which files were open and where
        // they stood but doesn't bring their contents, so a freshly filled folder would lack the
        // OUT.DAT written so far.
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
        // Compares the whole machine at frame 230. The tie is left in the comparison, so it must
        // come out the same for two folders with equal files and different paths.
        EXPECT_EQ(without_time(file_bytes(end)), without_time(file_bytes(root / "straight.qst")));
    }
}

TEST(SaveState, ALoadThatFailsAtStartUpSaysWhyAndEndsTheRun) {
    const TempFolder root;
    fill_game(root / "game");
    std::ofstream(root / "not a state") << "hello";
    const RunResult r = run_game(root / "game", 10, {"--load-state", (root / "not a state").string()});
    EXPECT_EQ(r.status, 1);
    // at(0) throws when there is no such line, which fails the test instead of reading past the
    // end.
    EXPECT_EQ(r.lines_starting("[Main] Couldn't load").at(0),
              "[Main] Couldn't load the state " + (root / "not a state").string() +
                  ": it isn't a saved state of Quorvex II.");
    // No headless or guest line at all: the run ended before the game started printing.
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
    // Declared first because the pointers and the reference below lead into this object. They stay
    // valid only while it is the same Machine, so a test must change it in place and never put
    // another one here.
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    VgaAdapter* vga = &machine->vga;
    Cpu386* cpu = &machine->cpu;
    AudioEngine* audio = &machine->audio;
    DosMachine* dos = &machine->dos;
    // run_to changes this after the loop was made from it, which works only while MainLoop refers
    // to this object instead of a copy.
    RunSettings settings;
    std::vector<u32>& framebuffer = machine->picture;
    // Null until SetUp has booted the game, so parts, state and run_to can't be used before then.
    // Being declared after machine and settings, it is destroyed before them.
    std::unique_ptr<MainLoop> loop;
    std::string tie;

    MachineParts parts() { return {*machine, *loop}; }
    // The machine as comparable bytes: two calls give equal strings when nothing that a state
    // holds has changed between them.
    std::string state() { return without_time(save_state(parts(), tie, framebuffer, 0)); }

    // Runs on to the given frame number. After a load has taken the machine back to frame 60,
    // run_to(90) plays those 30 frames again.
    void run_to(int frames) {
        settings.headless_frames = frames;
        loop->run_headless();
    }

    // The game must be booted before the loop is made and run. A failed ASSERT here keeps the test
    // body from running on a machine without a game.
    void SetUp() override {
        fill_game(root / "game");
        ASSERT_TRUE(dos->boot((root / "game").string(), false));
        loop = std::make_unique<MainLoop>(*machine, settings);
        tie = game_tie((root / "game").string());
        run_to(60);
    }
};

TEST_F(StateRefusal, EveryRefusalSaysWhyAndChangesNothing) {
    const std::string good = save_state(parts(), tie, framebuffer, 0);
    // Moves the machine away from the good state, so a refused load that had put back any of frame
    // 60 would show as a difference from running.
    run_to(90);
    const std::string running = state();
    const auto with = [&](std::size_t at, char value) {
        std::string s = good;
        s[at] = value;
        return s;
    };
    const std::string damaged = "it is damaged (cut short or changed)";
    // One refusal: the bytes and the tie given to load_state, an optional change to the game's
    // files made first, and the exact reason expected.
    struct Case {
        const char* what;
        std::string bytes;
        std::string tie;
        std::function<void()> before;
        std::string message;
    };
    // The order matters, since changes to the files last into later rows: OUT.DAT is removed, then
    // written with 2 bytes, then with 90. Cutting at 20 bytes leaves too little to be known as a
    // state, while 24 is enough to be called damaged. Byte 8 belongs to the format number, and a 3
    // there is reported as a newer format, not as damage.
    const Case cases[] = {
        {"empty", "", tie, {}, "it isn't a saved state of Quorvex II"},
        {"another file", "QRXSTATf and more", tie, {}, "it isn't a saved state of Quorvex II"},
        {"cut in the header", good.substr(0, 20), tie, {}, "it isn't a saved state of Quorvex II"},
        {"cut after the header", good.substr(0, 24), tie, {}, damaged},
        {"cut in half", good.substr(0, good.size() / 2), tie, {}, damaged},
        {"one byte short", good.substr(0, good.size() - 1), tie, {}, damaged},
        {"one byte more", good + "x", tie, {}, damaged},
        {"a flipped byte", with(good.size() / 2, static_cast<char>(good[good.size() / 2] ^ 0x40)), tie, {}, damaged},
        {"a newer format", with(8, 3), tie, {},
         "it was saved in state format 3, and this runtime reads formats 1 to 2"},
        {"another game", good, tie + "x", {},
         "it was saved from another copy of the game (another program or patch set)"},
        {"a file gone", good, tie, [&] { fs::remove(root / "game" / "OUT.DAT"); },
         "it had the game's file OUT.DAT open, and the file can't be opened now"},
        {"a file shorter", good, tie, [&] { std::ofstream(root / "game" / "OUT.DAT", std::ios::binary) << "ab"; },
         "it had the game's file OUT.DAT open at byte 60, and the file is shorter now"},
        // The song and the clips go by their files' names, read again on a load.
        {"a song gone", good, tie, [&] {
             // 90 bytes reach past the open position of 60, so OUT.DAT no longer stops the load
             // and the missing song is what gets reported. The changed contents of OUT.DAT are not
             // an objection.
             std::ofstream(root / "game" / "OUT.DAT", std::ios::binary) << std::string(90, 'x');
             // Moved out of the folder instead of deleted, because the good state needs it back at
             // the end.
             fs::rename(root / "game" / "FM01.FMU", root / "FM01.FMU");
         }, "it plays the game's file FM01.FMU, and the file can't be read now"},
    };
    for (const Case& c : cases) {
        // An empty function tests false; calling it would throw.
        if (c.before)
            c.before();
        EXPECT_EQ(load_state(c.bytes, parts(), c.tie), c.message) << c.what;
        EXPECT_EQ(state(), running) << c.what;
    }
    // And the good one still loads, going back to frame 60.
    fs::rename(root / "FM01.FMU", root / "game" / "FM01.FMU");
    EXPECT_EQ(load_state(good, parts(), tie), "");
    EXPECT_EQ(machine->frame_index, 60);
}

// A state of the first format, which held the song and the decoded clips themselves, loads as
// it did; saved again, what it brought goes as bytes, since no file's name says it.
TEST_F(StateRefusal, AStateOfTheFirstFormatStillLoads) {
    // Copies, not references: the loads below replace what audio holds, and the checks need the
    // values from before.
    const std::vector<u8> song = audio->music;
    const std::vector<i16> clip = audio->clips.front().samples;
    ASSERT_FALSE(song.empty());
    ASSERT_FALSE(clip.empty());
    const std::string first = save_state(parts(), tie, framebuffer, 0, first_state_format);
    const std::string named = save_state(parts(), tie, framebuffer, 0);
    // The first format must be larger by about the size of the copies, with 64 bytes of slack. A
    // sample takes two bytes, so a song of 100 bytes and a clip of 4000 samples would ask for a
    // difference of more than 100 + 8000 - 64 = 8036.
    EXPECT_LT(named.size() + song.size() + 2 * clip.size() - 64, first.size()) << "no copies of the game's files";
    run_to(90);
    ASSERT_EQ(load_state(first, parts(), tie), "");
    EXPECT_EQ(machine->frame_index, 60);
    EXPECT_EQ(audio->music, song);
    EXPECT_EQ(audio->clips.front().samples, clip);
    // Saved while the song and clip in memory are those the old state brought, so this checks that
    // they survive a second trip through a state.
    const std::string again = save_state(parts(), tie, framebuffer, 0);
    run_to(90);
    ASSERT_EQ(load_state(again, parts(), tie), "");
    EXPECT_EQ(audio->music, song);
    EXPECT_EQ(audio->clips.front().samples, clip);
}

// A state made from the machine with one value set where no run of the game takes it: its
// checksum is right, and it is refused for that value alone, naming what it is.
TEST_F(StateRefusal, AValueNoRunReachesIsRefusedSayingWhat) {
    // These conditions make the changes below possible: front() and begin() on an empty container
    // are undefined, and window 0 must have a handle for its negative page to matter.
    ASSERT_FALSE(audio->music.empty());
    ASSERT_FALSE(audio->clips.empty());
    ASSERT_FALSE(dos->ems.handles.empty());
    ASSERT_FALSE(dos->files.by_handle.empty());
    ASSERT_GE(dos->ems.frame_handle[0], 0);
    // Two forms of the same moment: these bytes are whole and can be loaded to put the machine
    // back, while running has its time and checksum blanked and serves only for comparing.
    const std::string running_bytes = save_state(parts(), tie, framebuffer, 0);
    const std::string running = state();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // A map's key can't be changed in place, so the node is taken out, given the new number and
    // put back with its value untouched. The new number must be free, or insert would leave the
    // map without the entry.
    const auto renumber = [](auto& map, auto from, auto to) {
        auto node = map.extract(from);
        node.key() = to;
        map.insert(std::move(node));
    };
    const u16 first_file = dos->files.by_handle.begin()->first;
    const u16 first_ems = dos->ems.handles.begin()->first;
    Voice& voice = audio->voices[0];
    VoiceClip& clip = audio->clips.front();
    // One impossible value: forge sets it in the live machine, and holds is the phrase the refusal
    // uses for it, as in "it holds a tempo no run of the game reaches". Several rows share a
    // phrase.
    struct Case {
        const char* what;
        std::function<void()> forge;
        const char* holds;
    };
    // Many values lie just past a limit: a palette value of 64 needs a seventh bit, as six end at
    // 63. NaN has its own rows because every ordered comparison with it is false, so a check that
    // only refuses values below 0 or above a maximum would let it through. Infinity, in turn,
    // passes a check that only asks for 0 or more.
    const Case cases[] = {
        {"the last frame", [&] { machine->frame_index = std::numeric_limits<i32>::max(); }, "a frame number"},
        {"a frame before the first", [&] { machine->frame_index = -1; }, "a frame number"},
        {"a timer phase of NaN", [&] { machine->tick_accumulator = nan; }, "a timer phase"},
        {"a negative timer phase", [&] { machine->tick_accumulator = -0.25; }, "a timer phase"},
        {"an infinite timer phase", [&] { machine->tick_accumulator = infinity; }, "a timer phase"},
        {"a pointer far outside", [&] { loop->pointer_x = std::numeric_limits<int>::min(); }, "a pointer position"},
        {"a third button", [&] { loop->host_buttons = 4; }, "mouse buttons"},
        {"an instruction count about to wrap", [&] { cpu->insn_count = ~u64{0}; }, "an instruction count"},
        {"a sequencer index", [&] { vga->seq_index = 8; }, "a video register index"},
        {"a graphics controller index", [&] { vga->gc_index = 16; }, "a video register index"},
        {"a CRTC index", [&] { vga->crtc_index = 32; }, "a video register index"},
        {"an attribute index", [&] { vga->attr_index = 32; }, "a video register index"},
        {"a DAC component", [&] { vga->dac_write_comp = 3; }, "a video register index"},
        {"a DAC entry of seven bits", [&] { vga->dac[7][1] = 64; }, "a palette value"},
        {"a palette register of seven bits", [&] { vga->attr_palette[3] = 0x40; }, "a palette value"},
        {"a status toggle", [&] { vga->status_toggle = 2; }, "a video status"},
        {"a file under a device's handle", [&] { renumber(dos->files.by_handle, first_file, u16{2}); }, "an open file"},
        {"an arena past its end", [&] { dos->arena.next_segment = 0xA000; }, "a memory arena"},
        {"a search match outside the folder", [&] { dos->search.matches = {"../elsewhere"}; }, "a file search"},
        {"an EMS handle numbered 0", [&] { renumber(dos->ems.handles, first_ems, u16{0}); },
         "an expanded memory handle"},
        {"an EMS handle of part of a page", [&] { dos->ems.handles.begin()->second.pages.push_back(0); },
         "an expanded memory handle"},
        {"a window onto no handle", [&] {
             dos->ems.frame_handle[1] = 0x7777;
             // Page 0 is an ordinary page number, which leaves the handle as the only thing wrong.
             dos->ems.frame_page[1] = 0;
         },
         "an expanded memory mapping"},
        {"a window onto a negative page", [&] { dos->ems.frame_page[0] = -2; }, "an expanded memory mapping"},
        {"a mouse outside the frame", [&] { dos->mouse.x = 640; }, "a mouse position"},
        {"a mouse event above the frame", [&] { dos->mouse.events.push_back({0, -1, 0, 1}); }, "a mouse position"},
        {"a mouse event of no change", [&] { dos->mouse.events.push_back({0, 0, 0, 0}); }, "a mouse event"},
        {"a mouse handler under way", [&] { dos->mouse.in_callback = true; }, "a mouse event"},
        {"a voice past the song", [&] { voice.pos = static_cast<u16>(audio->music.size() + 1); }, "a music position"},
        {"a voice waiting NaN ticks", [&] { voice.wait = nan; }, "a music voice"},
        {"a voice waiting forever", [&] { voice.wait = infinity; }, "a music voice"},
        {"a whole cycle of phase", [&] { voice.carrier_phase = 1.0; }, "a music voice"},
        {"a negative frequency", [&] { voice.freq = -440.0; }, "a music voice"},
        {"an envelope above full", [&] { voice.env = 2.0; }, "a music voice"},
        {"a silent volume", [&] { voice.volume = 0.0; }, "a music voice"},
        {"a tempo of 0", [&] { audio->tempo = 0.0; }, "a tempo"},
        {"ticks of NaN", [&] { audio->ticks_per_sample = nan; }, "a tempo"},
        {"ticks far too many", [&] { audio->ticks_per_sample = 1e300; }, "a tempo"},
        {"a clip at 0 Hz", [&] { clip.rate = 0; }, "a voice clip"},
        {"a clip at NaN", [&] { clip.pos = nan; }, "a voice clip"},
        {"a clip before its start", [&] { clip.pos = -1.0; }, "a voice clip"},
        {"a clip far past its end", [&] { clip.pos = 1e12; }, "a voice clip"},
    };
    for (const Case& c : cases) {
        // Starts each row from the genuine machine. A failure ends the test, since the rows after
        // it would begin with a machine in an unknown condition.
        ASSERT_EQ(load_state(running_bytes, parts(), tie), "") << c.what;
        c.forge();
        // Saving the changed machine gives the state a checksum that fits its contents, so the
        // refusal can't be for damage.
        const std::string forged = save_state(parts(), tie, framebuffer, 0);
        // Takes the forged value out of the live machine again. Without this the comparison below
        // would find the value that forge set and couldn't tell whether the refused load had
        // changed anything.
        ASSERT_EQ(load_state(running_bytes, parts(), tie), "") << c.what;
        EXPECT_EQ(load_state(forged, parts(), tie), std::string("it holds ") + c.holds + " no run of the game reaches")
            << c.what;
        // EXPECT_TRUE keeps two whole states out of the failure message.
        EXPECT_TRUE(state() == running) << c.what;
    }
}

// DOS lets a file stand past its end: a state taken then loads again, and is refused only once
// the file is shorter than it was when the state was made.
TEST_F(StateRefusal, AFilePositionedPastItsEndLoadsUntilTheFileIsShorter) {
    const fs::path data = root / "game" / "DATA.BIN";
    // 0 stands for not found and is ruled out by the ASSERT after the search.
    u16 handle = 0;
    for (const auto& [number, file] : dos->files.by_handle)
        if (fs::path(file.host_path).filename() == "DATA.BIN")
            handle = number;
    ASSERT_NE(handle, 0);
    ASSERT_EQ(fs::file_size(data), 512u);
    // Origin 0 counts from the start of the file, so the position becomes 1000 in a file of 512
    // bytes, 488 past its end.
    ASSERT_EQ(dos->seek_file(handle, 1000, 0), 1000u);
    const std::string past = save_state(parts(), tie, framebuffer, 0);
    // The reason gives the length, not the position: with the position already past the end, only
    // the recorded 512 can tell whether the file has shrunk.
    const std::string shorter = "it had the game's file DATA.BIN open when the file was 512 bytes long, and the file is shorter now";
    struct Case {
        const char* what;
        std::uintmax_t size;
        std::string message;
    };
    // 700 is still short of position 1000 and loads all the same, so the length is compared with
    // 512 only. 511 is the nearest size that is refused.
    const Case cases[] = {
        {"the same", 512, ""},
        {"longer", 700, ""},
        {"longer than the position", 1200, ""},
        {"a byte shorter", 511, shorter},
        {"empty", 0, shorter},
    };
    for (const Case& c : cases) {
        fs::resize_file(data, c.size);
        // Taken anew after each resize, because a state records the length of a file positioned
        // past its end.
        const std::string before = state();
        EXPECT_EQ(load_state(past, parts(), tie), c.message) << c.what;
        // Holds for accepted loads too: the machine hasn't run since past was saved, so loading
        // puts back what is already there.
        EXPECT_TRUE(state() == before) << c.what;
        // Moving by 0 from the current place returns the position without changing it. It must be
        // 1000 after a load and after a refusal alike.
        EXPECT_EQ(dos->seek_file(handle, 0, 1), 1000u) << c.what;
    }
}
