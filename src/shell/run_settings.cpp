/*
 * Turns the command line into a RunSettings by walking the arguments once, left to right, and
 * looking each one up in a constant table. A table row gives an option's name, how many values
 * follow it and a function that checks and stores them. The loop owns everything common to the
 * options: counting values, printing problems and stepping past what was read. Settings are
 * written as the walk goes, so options before a bad one have already taken effect when the parse
 * fails.
 */
#include "shell/run_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

// Decimal counts read like atoi, except that a number past the int range stands at its end instead
// of being undefined; anything below 1 (including unreadable text) counts as 1.
int count_at_least_one(const char* text) {
    // strtoll gives 0 for text with no number and stops at the end of its own range on overflow,
    // so the clamp has a defined value to work on: "abc" becomes 1 and "3000000000" becomes
    // 2147483647. Trailing text is ignored, so "3x" reads as 3.
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, 1, std::numeric_limits<int>::max()));
}

// Addresses are hexadecimal with an optional 0x, read up to the first non-digit.
std::uint32_t hex_address(const char* text) { return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 16)); }

// A level from 0 to 100: a number past either end stands at it; no number at all is malformed.
bool read_volume(const char* text, std::optional<int>& volume) {
    // strtoll leaves end on the first character it did not use. Still at the start means no digits
    // were found, and anything but the terminator means text follows the number, so "" and "70%"
    // both fail.
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0')
        return false;
    // Written only once the text has passed, so a malformed level leaves the setting as it was.
    // "150" is stored as 100 and "-5" as 0.
    volume = static_cast<int>(std::clamp<long long>(value, 0, 100));
    return true;
}

// One row of the option table. apply may read exactly value_count entries of values, which the
// parser has checked are there before calling it. A returned message is printed as it stands, so
// it carries its own newline; nullptr means success.
struct Option {
    std::string_view name;
    int value_count;
    // Stores the option's values; returns the message to print when they are malformed.
    const char* (*apply)(RunSettings& settings, char* const* values);
};

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr. An option added here is parsed without touching the loop, but its help line has to be
// added to option_help by hand. --help and --version have no row because they end the parse
// instead of storing a setting.
constexpr std::array options{
    Option{"--data-dir", 1,
           [](RunSettings& s, char* const* v) -> const char* {
               s.data_dir = v[0];
               // Kept apart from the path, so that a directory named on the command line can be
               // told from one that data_dir held already.
               s.data_dir_given = true;
               return nullptr;
           }},
    Option{"--fullscreen", 0,
           [](RunSettings& s, char* const*) -> const char* {
               s.fullscreen = true;
               return nullptr;
           }},
    Option{"--fast-timer", 0,
           [](RunSettings& s, char* const*) -> const char* {
               s.fast_timer = true;
               return nullptr;
           }},
    Option{"--realtime-timer", 0,
           [](RunSettings& s, char* const*) -> const char* {
               s.realtime_timer = true;
               return nullptr;
           }},
    Option{"--install", 1,
           [](RunSettings& s, char* const* v) -> const char* {
               s.install_from = v[0];
               return nullptr;
           }},
    Option{"--scale", 1,
           [](RunSettings& s, char* const* v) -> const char* {
               s.scale = count_at_least_one(v[0]);
               return nullptr;
           }},
    Option{"--headless-test", 1,
           [](RunSettings& s, char* const* v) -> const char* {
               s.headless_frames = count_at_least_one(v[0]);
               return nullptr;
           }},
    Option{"--dump-frame", 1,
           [](RunSettings& s, char* const* v) -> const char* {
               s.dump_frame_path = v[0];
               return nullptr;
           }},
    Option{"--dump-every", 2,
           [](RunSettings& s, char* const* v) -> const char* {
               s.dump_every = count_at_least_one(v[0]);
               s.dump_dir = v[1];
               return nullptr;
           }},
    Option{"--test-click", 1,
           [](RunSettings& s, char* const* v) -> const char* {
               TestClick click;
               // sscanf returns how many fields it filled. "100,50,30" fills three and leaves
               // buttons at the value TestClick starts with; "100,50" fills two and is refused.
               if (std::sscanf(v[0], "%d,%d,%d,%d", &click.x, &click.y, &click.frame, &click.buttons) < 3)
                   return "Invalid --test-click format (expected x,y,frame)\n";
               // Repeating the option adds another click; it does not replace the earlier one.
               s.test_clicks.push_back(click);
               return nullptr;
           }},
    Option{"--remap", 1,
           [](RunSettings& s, char* const* v) -> const char* {
               const std::string_view text = v[0];
               // The first '=' divides the names, so "A=B=C" maps "a" to "B=C".
               const auto equals = text.find('=');
               if (equals == std::string_view::npos)
                   return "Invalid --remap format (expected FROM=TO)\n";
               std::string from(text.substr(0, equals));
               // Only the FROM name is lowercased; TO keeps its case. The cast to unsigned char is
               // needed because tolower is undefined for negative values, which a plain char above
               // 127 can be.
               for (char& c : from)
                   c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
               s.remaps.emplace_back(std::move(from), std::string(text.substr(equals + 1)));
               return nullptr;
           }},
    Option{"--trace-ip", 1,
           [](RunSettings& s, char* const* v) -> const char* {
               s.trace_ips.push_back(hex_address(v[0]));
               return nullptr;
           }},
    Option{"--trace-overlays", 0,
           [](RunSettings& s, char* const*) -> const char* {
               s.trace_overlays = true;
               return nullptr;
           }},
    Option{"--save-state-at", 2,
           [](RunSettings& s, char* const* v) -> const char* {
               char* end = nullptr;
               const long long frame = std::strtoll(v[0], &end, 10);
               // Stricter than the other counts: nothing is clamped, and 0 is a valid frame. An
               // overflowing number comes back from strtoll as the largest long long, so the range
               // test refuses it too.
               if (end == v[0] || *end != '\0' || frame < 0 || frame > std::numeric_limits<int>::max())
                   return "Invalid --save-state-at frame (expected a number of 0 or more)\n";
               if (*v[1] == '\0')
                   return "Invalid --save-state-at path (expected the file to write)\n";
               // Both values are checked before either is stored, so a frame is never set here
               // without its path.
               s.save_state_frame = static_cast<int>(frame);
               s.save_state_path = v[1];
               return nullptr;
           }},
    Option{"--load-state", 1,
           [](RunSettings& s, char* const* v) -> const char* {
               if (*v[0] == '\0')
                   return "Invalid --load-state path (expected a state file)\n";
               s.load_state_path = v[0];
               return nullptr;
           }},
    Option{"--music-volume", 1,
           [](RunSettings& s, char* const* v) -> const char* {
               return read_volume(v[0], s.music_volume) ? nullptr : "Invalid --music-volume (expected 0 to 100)\n";
           }},
    Option{"--voice-volume", 1,
           [](RunSettings& s, char* const* v) -> const char* {
               return read_volume(v[0], s.voice_volume) ? nullptr : "Invalid --voice-volume (expected 0 to 100)\n";
           }},
    Option{"--aspect", 1,
           [](RunSettings& s, char* const* v) -> const char* {
               const std::string_view aspect = v[0];
               if (aspect != "square" && aspect != "4:3")
                   return "Invalid --aspect (expected square or 4:3)\n";
               // Assigned from the comparison, not just set to true, so a later "--aspect square"
               // undoes an earlier "--aspect 4:3".
               s.aspect_4_3 = aspect == "4:3";
               return nullptr;
           }},
    Option{"--integer-scaling", 0,
           [](RunSettings& s, char* const*) -> const char* {
               s.integer_scaling = true;
               return nullptr;
           }},
    Option{"--pause-unfocused", 0,
           [](RunSettings& s, char* const*) -> const char* {
               s.pause_unfocused = true;
               return nullptr;
           }},
    Option{"--mute-unfocused", 0,
           [](RunSettings& s, char* const*) -> const char* {
               s.mute_unfocused = true;
               return nullptr;
           }},
    Option{"--watch", 1,
           [](RunSettings& s, char* const* v) -> const char* {
               // Without a '-' both ends read the same value, which leaves watching off.
               const char* dash = std::strchr(v[0], '-');
               // Reading stops at the '-', so the whole text serves for the low end: "400-4ff"
               // gives 0x400 here and 0x4ff from the text after the dash.
               s.watch_lo = hex_address(v[0]);
               s.watch_hi = hex_address(dash ? dash + 1 : v[0]);
               return nullptr;
           }},
};

// Matches the whole name exactly, so "--scale=2" is not found. The pointer leads into the constant
// table and stays valid for the whole run; nullptr means no such option.
const Option* find_option(std::string_view name) {
    const auto it = std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.name == name; });
    return it == options.end() ? nullptr : &*it;
}

// The --trace-overlays line is two columns short on purpose: the text stays as it has always printed.
constexpr const char* option_help =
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

}  // namespace

void print_usage(std::FILE* err, const char* program) {
    std::fprintf(err, "Usage: %s [options]\n", program);
    std::fputs(option_help, err);
}

// An empty result means carry on with the settings; a number means stop with it, 0 after help or
// version and 1 after a bad argument. All messages go to err, the help and version text included.
std::optional<int> parse_command_line(int argc, char* const* argv, RunSettings& settings, std::FILE* err) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Help ends the run at once, whatever follows it.
        if (arg == "--help" || arg == "-h") {
            print_usage(err, argv[0]);
            return 0;
        }
        if (arg == "--version") {
            std::fprintf(err, "quorvex %s\n", QUORVEX_VERSION);
            return 0;
        }
        const Option* option = find_option(arg);
        // argc - i counts the option itself as well as what follows it, hence >= and not >. With
        // "--scale" as the last argument, argc - i is 1 and its one value is missing, so it is
        // reported as unknown; with "--scale 3" at the end it is 2 and passes. The null test has
        // to come first.
        if (!option || option->value_count >= argc - i) {
            std::fprintf(err, "Unknown argument: %s\n", argv[i]);
            print_usage(err, argv[0]);
            return 1;
        }
        // argv + i + 1 is the first value after the name. For an option without values it may
        // point at the next option or the end of the array, which those functions leave unread.
        if (const char* problem = option->apply(settings, argv + i + 1)) {
            std::fputs(problem, err);
            return 1;
        }
        // The install runs at once: what follows it is not examined.
        if (settings.install_from)
            return std::nullopt;
        // Skips the values, and the loop's own ++i then passes the name: from "--dump-every 10
        // out" at 1, i goes to 3 and then 4. Values are therefore never looked up as options, even
        // when they begin with "--".
        i += option->value_count;
    }
    return std::nullopt;
}
