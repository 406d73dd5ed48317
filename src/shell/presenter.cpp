#include "shell/presenter.h"

#include <algorithm>
#include <cstdio>

#include "dos/dos_machine.h"
#include "shell/key_map.h"
#include "shell/main_loop.h"
#include "shell/quit_box.h"
#include "video/vga_adapter.h"

namespace {

// Toward zero, as a pixel position; the bound keeps the conversion defined for any coordinate.
int truncated(float coordinate) {
    constexpr float bound = 1e6f;
    return static_cast<int>(std::clamp(coordinate, -bound, bound));
}

// The mouse driver's button bits: 1 left, 2 right; other buttons have none.
u16 button_bit(Uint8 button) {
    return button == SDL_BUTTON_LEFT ? 1 : button == SDL_BUTTON_RIGHT ? 2 : 0;
}

}  // namespace

Presenter::~Presenter() {
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    // Only what this window started: the audio engine may still hold its own stream.
    if (video_started)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool Presenter::open(int scale, bool fullscreen_) {
    fullscreen = fullscreen_;
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
        std::fprintf(stderr, "[Main] SDL_InitSubSystem(VIDEO) failed: %s\n", SDL_GetError());
        return false;
    }
    video_started = true;
    // Past 16384 pixels a side, window systems fail in ways SDL does not report (on X11 an error
    // that ends the process), and 640 x scale would soon overflow.
    if (scale > max_window_side / VgaAdapter::frame_width) {
        SDL_SetError("a window at scale %d would be more than %d pixels wide (the largest scale is %d)", scale,
                     max_window_side, max_window_side / VgaAdapter::frame_width);
        std::fprintf(stderr, "[Main] SDL_CreateWindow failed: %s\n", SDL_GetError());
        return false;
    }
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

void Presenter::present_quit_box(std::span<const u32> framebuffer, int pointer_x, int pointer_y) {
    // Over a copy: the game's own frame stays as it was for when the box closes.
    box_frame.assign(framebuffer.begin(), framebuffer.end());
    draw_quit_box(box_frame, pointer_x, pointer_y);
    present(box_frame);
}

void Presenter::poll_events(MainLoop& loop) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Window coordinates become coordinates of the letterboxed 640x400 picture.
        SDL_ConvertEventToRenderCoordinates(renderer, &event);
        if (event.type == SDL_EVENT_QUIT || event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED)
            loop.running = false;
        else if (loop.quit_box_open)
            handle_quit_box_event(loop, event);
        else
            handle_game_event(loop, event);
    }
}

void Presenter::handle_game_event(MainLoop& loop, const SDL_Event& event) {
    switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
        // A fresh Escape asks whether to quit; a held one repeats to the game as a key.
        if (event.key.key == SDLK_ESCAPE && !event.key.repeat) {
            SDL_ShowCursor();
            loop.quit_box_open = true;
            break;
        }
        // Alt+Enter is the host's; a held one toggles once. Its key-up still reaches the game.
        if (event.key.key == SDLK_RETURN && (event.key.mod & (SDL_KMOD_LALT | SDL_KMOD_RALT))) {
            if (!event.key.repeat) {
                fullscreen = !fullscreen;
                SDL_SetWindowFullscreen(window, fullscreen);
            }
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
        const u16 bit = button_bit(event.button.button);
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

// While the box is up the game sees nothing: Escape goes back, Return, Keypad Enter and Y quit,
// and a left click chooses the button under it. Releases and other buttons do nothing.
void Presenter::handle_quit_box_event(MainLoop& loop, const SDL_Event& event) {
    QuitBoxButton choice = QuitBoxButton::none;
    switch (event.type) {
    case SDL_EVENT_MOUSE_MOTION:
        loop.pointer_x = truncated(event.motion.x);
        loop.pointer_y = truncated(event.motion.y);
        break;
    case SDL_EVENT_KEY_DOWN:
        if (event.key.key == SDLK_ESCAPE)
            choice = QuitBoxButton::back;
        else if (event.key.key == SDLK_RETURN || event.key.key == SDLK_KP_ENTER || event.key.key == SDLK_Y)
            choice = QuitBoxButton::quit;
        break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
        if (event.button.button == SDL_BUTTON_LEFT)
            choice = quit_box_button_at(truncated(event.button.x), truncated(event.button.y));
        break;
    default:
        break;
    }
    if (choice == QuitBoxButton::quit) {
        loop.running = false;  // one more frame runs, then the loop ends
    } else if (choice == QuitBoxButton::back) {
        // The game resumes with no button held, whatever happened to the buttons meanwhile.
        machine.mouse_event(loop.pointer_x, loop.pointer_y, 0);
        loop.quit_box_open = false;
        loop.host_buttons = 0;
    }
}

void Presenter::handle_key(const SDL_KeyboardEvent& key) {
    if (const auto pc = pc_key(key.key))
        machine.key_event(pc->scan_code, pc->bios_word, key.down);
}

void Presenter::handle_pointer(MainLoop& loop, float x, float y) {
    loop.pointer_x = std::clamp(truncated(x), 0, VgaAdapter::frame_width - 1);
    loop.pointer_y = std::clamp(truncated(y), 0, VgaAdapter::frame_height - 1);
    machine.mouse_event(loop.pointer_x, loop.pointer_y, loop.host_buttons);
}
