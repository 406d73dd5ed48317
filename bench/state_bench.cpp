// Saves and loads the whole machine's state, memory and planes filled so nothing is trivially
// empty, and prints the time of each (best of several), the file's size, and beside them a plain
// copy of as many bytes: the least either could cost.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "machine/machine.h"
#include "shell/main_loop.h"
#include "state/save_state.h"

int main() {
    constexpr int rounds = 20;
    const auto machine = std::make_unique<Machine>();
    Cpu386* const cpu = &machine->cpu;
    VgaAdapter* const vga = &machine->vga;
    RunSettings settings;
    const std::vector<u32>& framebuffer = machine->picture;
    MainLoop loop(*machine, settings);
    u32 seed = 0x12345678;
    for (u8& byte : cpu->memory) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<u8>(seed >> 24);
    }
    for (u32& word : vga->planes) {
        seed = seed * 1664525u + 1013904223u;
        word = seed;
    }
    const MachineParts parts{*machine, loop};

    using Clock = std::chrono::steady_clock;
    double best_save = 1e30, best_load = 1e30;
    std::string state;
    for (int round = 0; round < rounds; ++round) {
        const auto begin = Clock::now();
        state = save_state(parts, "bench", framebuffer, 0);
        const auto saved = Clock::now();
        if (!load_state(state, parts, "bench").empty())
            return 1;
        const auto loaded = Clock::now();
        best_save = std::min(best_save, std::chrono::duration<double, std::milli>(saved - begin).count());
        best_load = std::min(best_load, std::chrono::duration<double, std::milli>(loaded - saved).count());
    }
    std::string copy;
    double best_copy = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const auto begin = Clock::now();
        copy.assign(state.data(), state.size());
        best_copy = std::min(best_copy, std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    std::printf("save: %.2f ms, load: %.2f ms (both whole, best of %d), state: %zu bytes\n", best_save, best_load,
                rounds, state.size());
    std::printf("a plain copy of as many bytes: %.2f ms\n", best_copy);
    return 0;
}
