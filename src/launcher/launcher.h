#pragma once

// The launcher's picture and what the player does with it: the install state, the folder
// picker and the installer, the scale and display choices, Play and Quit. Everything is drawn
// with an SDL renderer in a 640x400 logical space (filled and outlined rectangles, and ui_font
// as a texture of glyphs), so the same code draws into the launcher's window and, for tests,
// into a software renderer over a surface.

#include <SDL3/SDL.h>

#include <string>
#include <string_view>

#include "fixed_width.h"
#include "launcher/launch_settings.h"

class Launcher {
public:
    static constexpr int width = 640;
    static constexpr int height = 400;
    static constexpr u32 text_colour = 0xF0E6D8;
    static constexpr u32 success_colour = 0x8FD18A;
    static constexpr u32 failure_colour = 0xFF8A7A;

    enum class Outcome { go_on, quit, play };

    // Presents the renderer at 640x400, letterboxed, with vertical sync, and builds the glyph
    // texture. The folder dialog belongs to the parent window, which may be null.
    Launcher(SDL_Renderer* renderer, SDL_Window* parent, LaunchSettings& settings);
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // False when the glyph texture could not be made; SDL_GetError says why.
    bool ready() const { return glyphs != nullptr; }

    // An event whose coordinates are already in the 640x400 space.
    void handle_event(const SDL_Event& event);

    // Takes a picked folder, or runs the install it asked for in the frame before; draws the
    // frame, letting each button act as it is drawn; forgets the frame's click, Escape and
    // Return. What the events and buttons of the frame ask for is the outcome.
    Outcome draw_frame();

    void show_status(std::string text, u32 colour);

    // One line at x, y, each glyph 8 x scale by 16 x scale pixels, nothing wrapped or clipped.
    void draw_text(std::string_view text, float x, float y, u32 colour, int scale = 1);
    // A button 26 pixels high, hovered when enabled and under the pointer; true when it was
    // clicked in this frame.
    bool draw_button(std::string_view label, float x, float y, float width, bool accent, bool enabled);

private:
    void fill(float x, float y, float w, float h, u32 colour);
    void outline(float x, float y, float w, float h, u32 colour);
    void draw_centred(std::string_view text, float y, u32 colour);
    void draw_install_state(bool installed);

    SDL_Renderer* renderer;
    SDL_Window* parent;
    LaunchSettings& settings;
    SDL_Texture* glyphs = nullptr;

    std::string chosen_folder;
    std::string status;
    u32 status_colour = text_colour;
    bool install_pending = false;
    // Nothing is hovered before the pointer first moves.
    float pointer_x = -1;
    float pointer_y = -1;
    bool clicked = false;
    bool quit_asked = false;
    bool enter_pressed = false;
};
