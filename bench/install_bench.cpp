// The installer on a release of realistic size: a few hundred files, about 20 MB, three of them
// patched by patches of a few MB. Runs `quorvex --install` from a copy of the program with its
// patches beside it, three times (a first install, then two reinstalls over it), and prints the
// wall time and the peak memory of each run.
//
// Usage: quorvex_install_bench PROGRAM

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bps_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int file_count = 300;
constexpr std::size_t patched_size = 2 << 20;  // each of the three patched files

void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Keeps the first half of the source and writes a new second half: a patch of half the file.
std::string half_patch(const std::string& source, const std::string& target) {
    const std::size_t half = source.size() / 2;
    return BpsWriter(source.size(), target.size()).source_read(half).target_read(target.substr(half)).finish(source, target);
}

std::string bytes_of(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 2654435761u + seed) >> 13);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
        return 2;
    }
    const fs::path root = fs::temp_directory_path() / ("quorvex-install-bench-" + std::to_string(getpid()));
    const fs::path player = root / "player", bin = root / "bin";
    fs::create_directories(player);
    fs::create_directories(bin / "patches");
    fs::copy_file(argv[1], bin / "quorvex");

    std::size_t total = 0, patches = 0;
    for (const char* name : {"QRX.EXE", "QRXSYS.EXE", "A.CHA"}) {
        const std::string source = bytes_of(patched_size, 1);
        const std::string target = source.substr(0, patched_size / 2) + bytes_of(patched_size / 2, 2);
        const std::string patch = half_patch(source, target);
        put(player / name, source);
        put(bin / "patches" / (std::string(name) + ".bps"), patch);
        total += source.size();
        patches += patch.size();
    }
    for (int n = 0; total < (20u << 20) && n < file_count - 3; ++n) {
        const std::string bytes = bytes_of(48 << 10, static_cast<unsigned>(n));
        put(player / ("DATA" + std::to_string(n) + ".DAT"), bytes);
        total += bytes.size();
    }
    std::printf("release: %zu files, %.1f MB; patches %.1f MB; the patched files %.1f MB\n",
                static_cast<std::size_t>(std::distance(fs::directory_iterator(player), fs::directory_iterator{})),
                total / 1048576.0, patches / 1048576.0, 3 * patched_size / 1048576.0);

    std::fflush(stdout);  // before the children inherit the buffer
    int status = 0;
    for (const char* run : {"first install", "reinstall", "reinstall"}) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("QUORVEX_HOME", (root / "home").c_str(), 1);
            if (!std::freopen("/dev/null", "w", stdout))
                _exit(127);
            execl((bin / "quorvex").c_str(), "quorvex", "--install", player.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int wait_status = 0;
        rusage usage{};
        wait4(pid, &wait_status, 0, &usage);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const bool ok = WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
        std::printf("%-14s %.3f s, peak memory %.1f MB%s\n", run, seconds, usage.ru_maxrss / 1024.0, ok ? "" : " FAILED");
        std::fflush(stdout);
        status |= ok ? 0 : 1;
    }
    fs::remove_all(root);
    return status;
}
