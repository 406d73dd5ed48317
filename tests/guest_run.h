#pragma once

// Runs the real program on a guest executable, the way a player or a script does, and captures
// what it prints. Guest programs are assembled from tests/guest/*.asm by the build.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_folder.h"

struct RunResult {
    int status = -1;
    std::string output;  // standard output and standard error, interleaved

    std::vector<std::string> lines_starting(const std::string& prefix) const {
        std::vector<std::string> found;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }
    // The text of each "[DOS stdout] ..." line the guest printed with INT 21h AH=09h.
    std::vector<std::string> guest_lines() const {
        std::vector<std::string> text;
        for (const std::string& line : lines_starting("[DOS stdout] "))
            text.push_back(line.substr(13));
        return text;
    }
};

inline std::string shell_quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command line, capturing what it prints.
inline RunResult run_command(const std::string& command_line) {
    RunResult result;
    std::FILE* pipe = popen((command_line + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    const int wait_status = pclose(pipe);
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return result;
}

// The program under test as a shell command: this build's, or the command QUORVEX_PROGRAM holds
// (scripts/test-windows.sh runs the Windows build's program under wine64 this way).
inline std::string program_command() {
    if (const char* program = std::getenv("QUORVEX_PROGRAM"))
        return program;
    return shell_quote(QUORVEX_BINARY);
}

// Runs the program with the arguments; the environment prefix (for example "DISPLAY=:5 ") may be empty.
inline RunResult run_quorvex(const std::vector<std::string>& args, const std::string& environment = "") {
    std::string command = environment + program_command();
    for (const std::string& arg : args)
        command += " " + shell_quote(arg);
    return run_command(command);
}

inline std::filesystem::path guest_program(const std::string& name) {
    return std::filesystem::path(QUORVEX_GUEST_DIR) / (name + ".exe");
}

// The environment of a windowed run on an X display. In a sanitizer build, leak checking stays
// with the headless runs: the system's D-Bus library, which SDL loads for a window, leaks at exit.
inline std::string windowed_environment(const std::string& display) {
    return "DISPLAY=" + display + " ASAN_OPTIONS=detect_leaks=0 ";
}

// A temporary game folder holding a guest executable as its QRXSYS.EXE.
class GameFolder : public TempFolder {
public:
    explicit GameFolder(const std::filesystem::path& executable) : TempFolder("quorvex-game-") {
        std::filesystem::copy_file(executable, *this / "QRXSYS.EXE");
    }

    // Runs the program headless for the frames, with the extra arguments.
    RunResult run(int frames, std::vector<std::string> extra = {}) const {
        std::vector<std::string> args = {"--data-dir", path().string(), "--headless-test", std::to_string(frames)};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_quorvex(args);
    }
};
