/*
 * Checks how a command line becomes a RunSettings record, or an exit status with a message. Each
 * test hands its arguments to parse(), which runs parse_command_line on a fresh record and returns
 * the status, the record and the text written to the error stream together. Two parameterised
 * suites hold most of the cases: Accepted compares the whole record with the defaults plus the
 * changes a case names, and Ending compares the status and the whole message. No state passes from
 * one parse to the next.
 */
#include "shell/run_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "host_path.h"
#include "temp_folder.h"

// Readable failure output for whole-record comparisons.
void PrintTo(const RunSettings& s, std::ostream* os) {
    *os << "{data_dir=" << s.data_dir << " given=" << s.data_dir_given << " scale=" << s.scale
        << " fullscreen=" << s.fullscreen << " headless_frames=" << s.headless_frames << " fast=" << s.fast_timer
        << " realtime=" << s.realtime_timer << " overlays=" << s.trace_overlays << " dump_frame=" << s.dump_frame_path
        << " dump_every=" << s.dump_every << " dump_dir=" << s.dump_dir << std::hex << " watch=" << s.watch_lo << '-'
        << s.watch_hi << " trace_ips=[";
    // The stream is still in hexadecimal from the watch range, so an address given as 0x1A2b
    // prints as 1a2b. The switch back to decimal after this loop matters because the base stays
    // set on a stream: without it a click at x 10 would print as a.
    for (auto ip : s.trace_ips)
        *os << ip << ' ';
    *os << std::dec << "] clicks=[";
    // The button is printed even when the argument left it out: "10,20,5" shows as 10,20,5,1,
    // since a missing button is stored as 1.
    for (const auto& c : s.test_clicks)
        *os << c.x << ',' << c.y << ',' << c.frame << ',' << c.buttons << ' ';
    *os << "] remaps=[";
    // Printed as stored, in the order given: "A.DAT=B.DAT" shows as a.dat=B.DAT because only the
    // first name is lowered, and a bare "=" is a pair of empty names.
    for (const auto& [from, to] : s.remaps)
        *os << from << '=' << to << ' ';
    *os << "]}";
}

namespace {

// Compared with the program's output byte for byte, so a change to the help's wording or spacing
// has to be made here as well. The Ending cases expect it alone after a request for help, and
// after the "Unknown argument" line for an argument that is not recognised.
const std::string usage_text =
    "Usage: qrx [options]\n"
    "  --data-dir <path>            Game data directory (no flag: the launcher installs and picks it)\n"
    "  --fullscreen                 Start fullscreen (Alt+Enter toggles)\n"
    "  --fast-timer                 Old fast clock (default when headless; debug tools are timed on it)\n"
    "  --realtime-timer             Real 18.2 Hz DOS clock even when headless\n"
    "  --install <dir>              Install + patch your game files from <dir>, then exit\n"
    "  --scale <N>                  Window integer scale factor (default: 2)\n"
    "  --headless-test <frames>     Run N frames headlessly and exit\n"
    "  --dump-frame <path.bmp>      Save final 640x400 framebuffer to BMP\n"
    "  --dump-every <N> <dir>       Save every Nth frame as <dir>/fNNNNNN.bmp (dir must exist)\n"
    "  --test-click <x>,<y>,<frame>[,<btn>] Inject a click in test mode (btn 1=left default, 2=right)\n"
    "  --remap <FROM>=<TO>          Serve file TO whenever the game opens FROM (debug warps)\n"
    "  --trace-ip <hexlinear>       Log registers each time CS*16+IP hits this address\n"
    "  --trace-overlays           Log INT 8Eh overlays and INT B5h/21h file I/O\n"
    "  --watch <hexlo>-<hexhi>      Log CPU reads/writes to that linear range (first 60, then min/max)\n"
    "  --save-state-at <N> <path>   Save the whole machine at the start of frame N, and go on\n"
    "  --load-state <path>          Go on from a saved state (its frame, picture, sound and files)\n"
    "  --music-volume <0-100>       Music level for this run (default: the menu's, else 100)\n"
    "  --voice-volume <0-100>       Voice level for this run (default: the menu's, else 100)\n"
    "  --aspect square|4:3          Pixels square, or 400 lines shown as a 4:3 monitor did (this run)\n"
    "  --integer-scaling            Fullscreen at the largest whole multiple that fits (this run)\n"
    "  --pause-unfocused            Pause while another window has the keyboard (this run)\n"
    "  --mute-unfocused             Mute while another window has the keyboard (this run)\n"
    "  --version                    Print the program's version and exit\n"
    "Keys while playing: F11 menu (saved states, screenshot, volumes), F12 screenshot,\n"
    "  Insert quick save, Home quick load, ` (held) fast-forward\n"
    "Options are for the run they are given to; what is chosen in the menu is kept.\n";

// Everything one parse produces, kept together so that a test can check that what it did not ask
// for is absent too.
struct Outcome {
    // Empty when the program should go on with the settings; a value means it should end with that
    // exit status, 0 for help and version, 1 for a refused argument.
    std::optional<int> status;
    RunSettings settings;
    std::string err;
};

// Parses args as if given after the program name "qrx", capturing what goes to the error stream.
Outcome parse(std::vector<std::string> args) {
    // The arguments are taken by value, so the program name can be put in front, where argv[0]
    // belongs, without touching the test case's own list.
    args.insert(args.begin(), "qrx");
    // These pointers lead into the strings of args, so args must not grow or change once they are
    // collected. data() gives the writable char* that an argv needs.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // As for main, argv[argc] is null and is not counted: for "--scale 3" argc is 3 and the vector
    // holds four pointers.
    argv.push_back(nullptr);

    const TempFolder folder;
    const std::filesystem::path err_path = folder / "err";
    // Binary mode keeps each newline a single byte on every platform, so the text can be compared
    // exactly.
    std::FILE* err = open_host_file(utf8_text(err_path), "wb");
    Outcome out;
    // The record starts with its defaults and is filled in place, so it can hold options read
    // before one that ended the parse.
    out.status = parse_command_line(static_cast<int>(args.size()), argv.data(), out.settings, err);
    // Closing flushes what stdio still buffers; reading the file before this could give a cut or
    // empty message.
    std::fclose(err);
    out.err = file_bytes(err_path);
    return out;
}

TEST(RunSettings, DefaultsOpenAWindowOnTheLocalDataFolder) {
    const Outcome out = parse({});
    EXPECT_EQ(out.status, std::nullopt);
    EXPECT_EQ(out.err, "");
    EXPECT_EQ(out.settings.data_dir, "qrx2");
    EXPECT_FALSE(out.settings.data_dir_given);
    EXPECT_EQ(out.settings.scale, 2);
    EXPECT_FALSE(out.settings.headless());
    EXPECT_FALSE(out.settings.use_fast_timer());
    EXPECT_EQ(out.settings.dump_every, 0);
    // Equal ends are an empty range, so nothing is watched. The test asks only that they match,
    // not what they are.
    EXPECT_EQ(out.settings.watch_lo, out.settings.watch_hi);
}

// Three rules in turn: a headless run is fast by default, --realtime-timer overrides that default,
// and --fast-timer works in a windowed run as well.
TEST(RunSettings, HeadlessRunsUseTheFastTimerUnlessRealtimeIsAsked) {
    EXPECT_TRUE(parse({"--headless-test", "10"}).settings.use_fast_timer());
    EXPECT_FALSE(parse({"--headless-test", "10", "--realtime-timer"}).settings.use_fast_timer());
    EXPECT_TRUE(parse({"--fast-timer"}).settings.use_fast_timer());
}

// A case states only what differs from the defaults. As the whole record is compared, an option
// that also disturbs another field fails its case.
struct AcceptedCase {
    const char* name;
    std::vector<std::string> args;
    std::function<void(RunSettings&)> expect;  // applied to the defaults to give the expected record
};
// GoogleTest finds this by the argument's type, so it has to stay in the namespace of
// AcceptedCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.name; }

class Accepted : public testing::TestWithParam<AcceptedCase> {};

TEST_P(Accepted, StoresTheValues) {
    RunSettings expected;
    GetParam().expect(expected);
    const Outcome out = parse(GetParam().args);
    EXPECT_EQ(out.status, std::nullopt);
    EXPECT_EQ(out.err, "");
    EXPECT_EQ(out.settings, expected);
}

// Numbers are read leniently, as atoi does: " +4x" is 4 and "abc" is 0. The result is then held in
// range: a scale or frame count below 1 becomes 1, and 4294967298 stands at the largest int
// instead of wrapping round to 2. The function at the end turns each case's name into part of the
// test's name, so names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    RunSettings, Accepted,
    testing::Values(
        AcceptedCase{"DataDir", {"--data-dir", "/games/q"},
                     [](RunSettings& s) {
                         s.data_dir = "/games/q";
                         s.data_dir_given = true;
                     }},
        AcceptedCase{"Flags", {"--fullscreen", "--fast-timer", "--realtime-timer", "--trace-overlays"},
                     [](RunSettings& s) {
                         // Both timer flags are stored as given, neither clearing the other; the
                         // choice between them is left to use_fast_timer().
                         s.fullscreen = s.fast_timer = s.realtime_timer = s.trace_overlays = true;
                     }},
        AcceptedCase{"Scale", {"--scale", "3"}, [](RunSettings& s) { s.scale = 3; }},
        AcceptedCase{"ScaleZeroIsOne", {"--scale", "0"}, [](RunSettings& s) { s.scale = 1; }},
        AcceptedCase{"ScaleUnreadableIsOne", {"--scale", "abc"}, [](RunSettings& s) { s.scale = 1; }},
        AcceptedCase{"ScaleReadLikeAtoi", {"--scale", " +4x"}, [](RunSettings& s) { s.scale = 4; }},
        AcceptedCase{"ScaleBeyondIntStandsAtItsEnd", {"--scale", "4294967298"},
                     [](RunSettings& s) { s.scale = std::numeric_limits<int>::max(); }},
        AcceptedCase{"HeadlessFrames", {"--headless-test", "10"}, [](RunSettings& s) { s.headless_frames = 10; }},
        AcceptedCase{"HeadlessNegativeIsOne", {"--headless-test", "-5"}, [](RunSettings& s) { s.headless_frames = 1; }},
        AcceptedCase{"HeadlessFarBelowIntIsOne", {"--headless-test", "-99999999999"},
                     [](RunSettings& s) { s.headless_frames = 1; }},
        AcceptedCase{"DumpFrame", {"--dump-frame", "out.bmp"}, [](RunSettings& s) { s.dump_frame_path = "out.bmp"; }},
        AcceptedCase{"DumpEvery", {"--dump-every", "5", "frames"},
                     [](RunSettings& s) {
                         s.dump_every = 5;
                         s.dump_dir = "frames";
                     }},
        AcceptedCase{"DumpEveryZeroIsOne", {"--dump-every", "0", "frames"},
                     [](RunSettings& s) {
                         // Raised to 1, since 0 is what the field holds when the option is not
                         // given at all.
                         s.dump_every = 1;
                         s.dump_dir = "frames";
                     }},
        AcceptedCase{"TraceIpsAccumulateAsHex", {"--trace-ip", "0x1A2b", "--trace-ip", "ffz", "--trace-ip", "g"},
                     [](RunSettings& s) { s.trace_ips = {0x1a2b, 0xff, 0}; }},
        AcceptedCase{"WatchRange", {"--watch", "0x1000-0x2000"},
                     [](RunSettings& s) {
                         s.watch_lo = 0x1000;
                         s.watch_hi = 0x2000;
                     }},
        AcceptedCase{"WatchWithoutDashIsEmpty", {"--watch", "1000"},
                     [](RunSettings& s) { s.watch_lo = s.watch_hi = 0x1000; }},
        AcceptedCase{"WatchSplitsAtFirstDash", {"--watch", "a-b-c"},
                     [](RunSettings& s) {
                         // Only the first dash splits. The second half is "b-c", and reading it as
                         // hexadecimal stops at the next dash, leaving 0xb.
                         s.watch_lo = 0xa;
                         s.watch_hi = 0xb;
                     }},
        AcceptedCase{"RemapLowersFromOnly", {"--remap", "A.DAT=B.DAT"},
                     [](RunSettings& s) { s.remaps = {{"a.dat", "B.DAT"}}; }},
        AcceptedCase{"RemapsAccumulateSplitAtFirstEquals", {"--remap", "X=Y=Z", "--remap", "="},
                     [](RunSettings& s) { s.remaps = {{"x", "Y=Z"}, {"", ""}}; }},
        AcceptedCase{"TestClicksAccumulate", {"--test-click", "10,20,5", "--test-click", "-3,4,7,2"},
                     [](RunSettings& s) { s.test_clicks = {{10, 20, 5, 1}, {-3, 4, 7, 2}}; }},
        AcceptedCase{"InstallStopsTheReading", {"--scale", "3", "--install", "my game", "--bogus", "--scale"},
                     [](RunSettings& s) {
                         // What stands before --install is kept and what follows its folder is
                         // never looked at: "--bogus" and the "--scale" without a value would each
                         // be an error otherwise.
                         s.scale = 3;
                         s.install_from = "my game";
                     }},
        AcceptedCase{"Volumes", {"--music-volume", "40", "--voice-volume", "0"},
                     [](RunSettings& s) {
                         s.music_volume = 40;
                         s.voice_volume = 0;
                     }},
        AcceptedCase{"VolumesStandAtTheirEnds", {"--music-volume", "250", "--voice-volume", "-3"},
                     [](RunSettings& s) {
                         // A number out of range is moved to the nearer end, 250 to 100 and -3 to
                         // 0, while text that is not wholly a number, such as "40%", is refused in
                         // the Ending cases.
                         s.music_volume = 100;
                         s.voice_volume = 0;
                     }},
        AcceptedCase{"DisplayChoices", {"--aspect", "4:3", "--integer-scaling", "--pause-unfocused", "--mute-unfocused"},
                     [](RunSettings& s) {
                         s.aspect_4_3 = true;
                         s.integer_scaling = s.pause_unfocused = s.mute_unfocused = true;
                     }},
        AcceptedCase{"SquareAspect", {"--aspect", "square"}, [](RunSettings& s) { s.aspect_4_3 = false; }},
        AcceptedCase{"LastValueWins", {"--scale", "3", "--data-dir", "a", "--scale", "4", "--data-dir", "b"},
                     [](RunSettings& s) {
                         // A repeated single value replaces the earlier one, unlike --trace-ip,
                         // --remap and --test-click, which add to their lists.
                         s.scale = 4;
                         s.data_dir = "b";
                         s.data_dir_given = true;
                     }}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

struct EndingCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class Ending : public testing::TestWithParam<EndingCase> {};

// The settings are not compared here, so nothing is promised about the record once a parse has
// ended the program.
TEST_P(Ending, ReportsAndGivesTheStatus) {
    const Outcome out = parse(GetParam().args);
    EXPECT_EQ(out.status, GetParam().status);
    EXPECT_EQ(out.err, GetParam().err);
}

// The first argument that decides the outcome ends the reading: "--help --bogus" gives 0, "--bogus
// --help" gives 1. An option short of its values counts as unknown and brings the usage text, even
// when one of two is there, as in "--dump-every 5". An option whose value is malformed gets a line
// of its own, without the usage.
INSTANTIATE_TEST_SUITE_P(
    RunSettings, Ending,
    testing::Values(
        EndingCase{"Help", {"--help"}, 0, usage_text},
        EndingCase{"ShortHelp", {"-h"}, 0, usage_text},
        EndingCase{"HelpIgnoresWhatFollows", {"--help", "--bogus"}, 0, usage_text},
        EndingCase{"Version", {"--version", "--bogus"}, 0, "quorvex " QUORVEX_VERSION "\n"},
        EndingCase{"UnknownBeforeHelp", {"--bogus", "--help"}, 1, "Unknown argument: --bogus\n" + usage_text},
        EndingCase{"NamesAreCaseSensitive", {"--Fullscreen"}, 1, "Unknown argument: --Fullscreen\n" + usage_text},
        EndingCase{"NamesAreWhole", {"--scale=3"}, 1, "Unknown argument: --scale=3\n" + usage_text},
        EndingCase{"LoneInstall", {"--install"}, 1, "Unknown argument: --install\n" + usage_text},
        EndingCase{"LoneDataDir", {"--data-dir"}, 1, "Unknown argument: --data-dir\n" + usage_text},
        EndingCase{"DumpEveryWithoutFolder", {"--dump-every", "5"}, 1, "Unknown argument: --dump-every\n" + usage_text},
        EndingCase{"LoneWatch", {"--scale", "3", "--watch"}, 1, "Unknown argument: --watch\n" + usage_text},
        EndingCase{"RemapWithoutEquals", {"--remap", "ABC.DAT"}, 1, "Invalid --remap format (expected FROM=TO)\n"},
        EndingCase{"VolumeWithoutANumber", {"--music-volume", "loud"}, 1, "Invalid --music-volume (expected 0 to 100)\n"},
        EndingCase{"VolumeWithASign", {"--voice-volume", "40%"}, 1, "Invalid --voice-volume (expected 0 to 100)\n"},
        EndingCase{"UnknownAspect", {"--aspect", "16:9"}, 1, "Invalid --aspect (expected square or 4:3)\n"},
        EndingCase{"EmptyStatePath", {"--load-state", ""}, 1, "Invalid --load-state path (expected a state file)\n"},
        EndingCase{"EmptySavedStatePath", {"--save-state-at", "10", ""}, 1,
                   "Invalid --save-state-at path (expected the file to write)\n"},
        EndingCase{"TestClickWithTwoNumbers", {"--test-click", "10,20"}, 1,
                   "Invalid --test-click format (expected x,y,frame)\n"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
