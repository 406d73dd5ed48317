// Composes 640x400 frames from a busy plane pattern and prints the time per compose.

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "video/vga_adapter.h"

int main() {
    constexpr int frames = 500;
    constexpr int rounds = 20;

    auto vga = std::make_unique<VgaAdapter>();
    // Every plane byte different from its neighbours, so no pixel run repeats along a line.
    u32 seed = 0x12345678;
    for (u32 o = 0; o < VgaAdapter::plane_size; ++o) {
        seed = seed * 1664525u + 1013904223u;
        vga->planes[o] = seed;
    }
    vga->crtc[0x0C] = 0xFF;  // a start address near the end exercises the offset wrap
    vga->crtc[0x0D] = 0x00;

    std::vector<u32> framebuffer(VgaAdapter::frame_width * VgaAdapter::frame_height);
    double best_us = 1e30;
    u32 checksum = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto begin = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f) {
            vga->set_plane_byte(f & 3, static_cast<u32>(f) * 97, static_cast<u8>(f));
            vga->compose_frame(framebuffer.data());
            checksum += framebuffer[static_cast<std::size_t>(f) % framebuffer.size()];
        }
        const std::chrono::duration<double, std::micro> elapsed =
            std::chrono::steady_clock::now() - begin;
        if (elapsed.count() / frames < best_us) best_us = elapsed.count() / frames;
    }
    std::printf("compose_frame: %.1f us per 640x400 frame (best of %d rounds of %d, checksum %08X)\n",
                best_us, rounds, frames, checksum);
    return 0;
}
