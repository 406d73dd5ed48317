#include "shell/presenter.h"

#include <algorithm>
#include <cstdio>

#include "dos/dos_machine.h"
#include "shell/key_map.h"
#include "shell/main_loop.h"
#include "video/vga_adapter.h"

Presenter::~Presenter() {
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    if (video_started)
        SDL_Quit();
}

bool Presenter::open(int scale, bool fullscreen_) {
    fullscreen = fullscreen_;
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
        std::fprintf(stderr, "[Main] SDL_InitSubSystem(VIDEO) failed: %s\n", SDL_GetError());
        return false;
    }
    video_started = true;
    const SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN : 0);
    window = SDL_CreateWindow("Quorvex II", VgaAdapter::frame_width * scale, VgaAdapter::frame_height * scale, flags);
    if (!window) {
        std::fprintf(stderr, "[Main] SDL_CreateWindow failed: %s\n", SDL_GetError());
        return false;
    }
    renderer = SDL_CreateRenderer(window, nullptr);
    if (!renderer) {
        std::fprintf(stderr, "[Main] SDL_CreateRenderer failed: %s\n", SDL_GetError());
        return false;
    }
    SDL_SetRenderVSync(renderer, 1);
    SDL_SetRenderLogicalPresentation(renderer, VgaAdapter::frame_width, VgaAdapter::frame_height,
                                     SDL_LOGICAL_PRESENTATION_LETTERBOX);
    SDL_HideCursor();
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                VgaAdapter::frame_width, VgaAdapter::frame_height);
    if (texture)
        SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST);
    return true;
}

void Presenter::present(std::span<const u32> framebuffer) {
    SDL_UpdateTexture(texture, nullptr, framebuffer.data(), VgaAdapter::frame_width * 4);
    SDL_RenderClear(renderer);
    SDL_RenderTexture(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

void Presenter::poll_events(MainLoop& loop) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Window coordinates become coordinates of the letterboxed 640x400 picture.
        SDL_ConvertEventToRenderCoordinates(renderer, &event);
        switch (event.type) {
        case SDL_EVENT_QUIT:
        case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
            loop.running = false;
            break;
        case SDL_EVENT_KEY_DOWN:
            if (event.key.key == SDLK_RETURN && (event.key.mod & (SDL_KMOD_LALT | SDL_KMOD_RALT))) {
                fullscreen = !fullscreen;
                SDL_SetWindowFullscreen(window, fullscreen);
                break;
            }
            handle_key(event.key);
            break;
        case SDL_EVENT_KEY_UP:
            handle_key(event.key);
            break;
        case SDL_EVENT_MOUSE_MOTION:
            handle_pointer(loop, event.motion.x, event.motion.y);
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
        case SDL_EVENT_MOUSE_BUTTON_UP: {
            const u16 bit = event.button.button == SDL_BUTTON_LEFT ? 1 : event.button.button == SDL_BUTTON_RIGHT ? 2 : 0;
            if (event.button.down)
                loop.host_buttons |= bit;
            else
                loop.host_buttons &= static_cast<u16>(~bit);
            handle_pointer(loop, event.button.x, event.button.y);
            break;
        }
        default:
            break;
        }
    }
}

void Presenter::handle_key(const SDL_KeyboardEvent& key) {
    if (const auto pc = pc_key(key.key))
        machine.key_event(pc->scan_code, pc->bios_word, key.down);
}

void Presenter::handle_pointer(MainLoop& loop, float x, float y) {
    // Clamping first keeps the conversion defined; truncation toward zero then gives the pixel.
    loop.pointer_x = static_cast<int>(std::clamp(x, 0.0f, float{VgaAdapter::frame_width - 1}));
    loop.pointer_y = static_cast<int>(std::clamp(y, 0.0f, float{VgaAdapter::frame_height - 1}));
    machine.mouse_event(loop.pointer_x, loop.pointer_y, loop.host_buttons);
}
