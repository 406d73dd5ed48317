/*
 * Wraps the caller's pixels in an SDL surface without copying them and writes that as a BMP;
 * destroying the surface leaves the pixels with the caller.
 */
#include "shell/frame_snapshot.h"

#include <SDL3/SDL_surface.h>

#include "video/vga_adapter.h"

void save_frame_bmp(std::span<u32> frame, const char* path) {
    SDL_Surface* surface = SDL_CreateSurfaceFrom(VgaAdapter::frame_width, VgaAdapter::frame_height,
                                                 SDL_PIXELFORMAT_ARGB8888, frame.data(),
                                                 VgaAdapter::frame_width * static_cast<int>(sizeof(u32)));
    if (!surface)
        return;
    SDL_SaveBMP(surface, path);
    SDL_DestroySurface(surface);
}
