// Saves and loads the whole machine's state, memory and planes filled so nothing is trivially
// empty, and prints the time of each (best of several), the file's size, and beside them a plain
// copy of as many bytes: the least either could cost.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio/audio_engine.h"
#include "cpu/cpu386.h"
#include "dos/dos_machine.h"
#include "shell/main_loop.h"
#include "shell/save_state.h"
#include "video/vga_adapter.h"

int main() {
    constexpr int rounds = 20;
    auto vga = std::make_unique<VgaAdapter>();
    auto cpu = std::make_unique<Cpu386>(*vga);
    auto audio = std::make_unique<AudioEngine>();
    auto dos = std::make_unique<DosMachine>(*cpu, *vga, *audio);
    RunSettings settings;
    std::vector<u32> framebuffer(VgaAdapter::frame_width * VgaAdapter::frame_height);
    MainLoop loop(*cpu, *vga, *dos, settings, framebuffer);
    u32 seed = 0x12345678;
    for (u8& byte : cpu->memory) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<u8>(seed >> 24);
    }
    for (u32& word : vga->planes) {
        seed = seed * 1664525u + 1013904223u;
        word = seed;
    }
    const MachineParts parts{*cpu, *vga, *dos, *audio, loop};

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
