#pragma once

// The game window: an SDL window and renderer with a streaming 640x400 texture, letterboxed at
// any window size, and the translation of host input for the machine.

#include <SDL3/SDL.h>

#include <span>

#include "cpu/cpu386.h"

class DosMachine;
class MainLoop;

class Presenter {
public:
    explicit Presenter(DosMachine& machine) : machine(machine) {}
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Creates the window, renderer and texture; prints the failure and returns false otherwise.
    bool open(int scale, bool fullscreen);
    void poll_events(MainLoop& loop);
    void present(std::span<const u32> framebuffer);

private:
    void handle_key(const SDL_KeyboardEvent& key);
    void handle_pointer(MainLoop& loop, float x, float y);

    DosMachine& machine;
    bool fullscreen = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool video_started = false;
};
