/*
 * Feeds scripted clicks into a frame's input and reports on a run, as lines on standard error and
 * frames in BMP files. The functions keep nothing between calls, and the clicks alone change what
 * the guest receives.
 */
#include "shell/instruments.h"

#include <cstdio>

#include "machine/frame_input.h"
#include "video/vga_adapter.h"

void inject_test_clicks(FrameInput& input, std::span<const TestClick> clicks, int frame_index) {
    for (const TestClick& c : clicks) {
        // A click for frame 100 moves the pointer there at 98, presses at 100 and lets go at 102,
        // so the guest runs frames with the pointer in place before the press and with the button
        // down after it.
        if (frame_index == c.frame - 2 || frame_index == c.frame + 2)
            input.events.push_back(GuestPointer{c.x, c.y, 0});
        else if (frame_index == c.frame)
            input.events.push_back(GuestPointer{c.x, c.y, static_cast<u16>(c.buttons)});
    }
}

int count_non_black(std::span<const u32> framebuffer) {
    int n = 0;
    for (u32 pixel : framebuffer)
        n += (pixel & 0x00FFFFFF) != 0;
    return n;
}

void print_headless_status(const Cpu386& cpu, const VgaAdapter& vga, std::span<const u32> framebuffer,
                           int frame_index) {
    std::fprintf(stderr, "[Headless] frame=%d insns=%llu vram_writes=%llu non_black=%d/%d CS:IP=%04X:%04X\n",
                 frame_index, static_cast<unsigned long long>(cpu.insn_count),
                 static_cast<unsigned long long>(vga.vram_writes), count_non_black(framebuffer), 256000,
                 cpu.sreg[Cpu386::CS], cpu.ip);
}

void dump_periodic_frame(const VgaAdapter& vga, const RunSettings& settings, int frame_index) {
    // The first test also keeps a zero dump_every away from the division. Frame 0 is dumped
    // whenever dumping is on.
    if (settings.dump_every <= 0 || frame_index % settings.dump_every != 0)
        return;
    char name[32];
    std::snprintf(name, sizeof name, "/f%06d.bmp", frame_index);
    vga.save_bmp(settings.dump_dir + name);
}

void print_watch_summary(const Cpu386& cpu) {
    // An empty range means nothing is watched, and nothing is printed.
    if (cpu.watch_lo >= cpu.watch_hi)
        return;
    // With no access counted there is no lowest or highest address to show, so both print as 0.
    const bool any = cpu.watch_count != 0;
    std::fprintf(stderr, "[WATCH] %u accesses, range %05X-%05X\n", cpu.watch_count, any ? cpu.watch_min : 0,
                 any ? cpu.watch_max : 0);
}

void dump_final_frame(const VgaAdapter& vga, const std::string& path, int frames_run) {
    if (path.empty())
        return;
    if (vga.save_bmp(path))
        std::fprintf(stderr, "[Main] Saved frame %d to %s\n", frames_run, path.c_str());
    else
        std::fprintf(stderr, "[Main] Failed to save frame to %s\n", path.c_str());
}
