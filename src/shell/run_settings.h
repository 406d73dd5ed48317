#pragma once

// The run's settings as read from the command line; one record lives for the whole run.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A mouse click injected at a given frame of a test run (buttons: 1 left, 2 right).
struct TestClick {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t frame = 0;
    std::int32_t buttons = 1;

    bool operator==(const TestClick&) const = default;
};

struct RunSettings {
    std::string data_dir = "qrx2";  // relative to the working folder
    bool data_dir_given = false;    // without it a windowed run asks the launcher
    int scale = 2;                  // window size in multiples of 640x400, at least 1
    bool fullscreen = false;
    int headless_frames = -1;  // frames to run without a window; -1 opens a window
    bool fast_timer = false;
    bool realtime_timer = false;
    bool trace_overlays = false;
    std::string dump_frame_path;  // empty: no dump of the final frame
    int dump_every = 0;           // 0: no periodic frame dumps
    std::string dump_dir;
    std::uint32_t watch_lo = 0;  // linear range whose accesses are logged; lo == hi is off
    std::uint32_t watch_hi = 0;
    std::vector<std::uint32_t> trace_ips;  // linear addresses CS*16+IP that log the registers
    std::vector<TestClick> test_clicks;
    std::vector<std::pair<std::string, std::string>> remaps;  // (lower-case FROM, TO), in order
    std::optional<std::string> install_from;  // --install: install from this folder, then exit
    int save_state_frame = -1;                // --save-state-at: the frame whose start is saved
    std::string save_state_path;
    std::string load_state_path;  // --load-state: empty for none
    std::optional<int> music_volume;  // --music-volume, 0-100: kept in the preferences
    std::optional<int> voice_volume;
    std::optional<bool> aspect_4_3;  // --aspect: true for 4:3, false for square; kept in the preferences
    bool integer_scaling = false;    // --integer-scaling, --pause-unfocused, --mute-unfocused: turned on and kept
    bool pause_unfocused = false;
    bool mute_unfocused = false;

    bool headless() const { return headless_frames > 0; }
    // Headless runs default to the fast clock so that test runs stay quick and repeatable.
    bool use_fast_timer() const { return fast_timer || (headless() && !realtime_timer); }

    bool operator==(const RunSettings&) const = default;
};

// Reads argv[1..argc-1] into settings. Returns the exit status when the run ends during parsing
// (--help/-h: usage, 0; --version: the version, 0; an error: message + usage or format message,
// 1), std::nullopt to go on.
// Reading stops at --install, whose folder the caller installs from. Every message goes to err.
std::optional<int> parse_command_line(int argc, char* const* argv, RunSettings& settings, std::FILE* err);

// Prints the usage text with the program name.
void print_usage(std::FILE* err, const char* program);
