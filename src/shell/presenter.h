#pragma once

// The game window: an SDL window and renderer with a streaming 640x400 texture, letterboxed at
// any window size, the translation of host input for the machine, and the quit box's input.

#include <SDL3/SDL.h>

#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "machine/frame_input.h"
#include "shell/guest_keys.h"
#include "shell/host_commands.h"
#include "shell/key_map.h"
#include "shell/preferences.h"
#include "shell/viewport.h"

class MainLoop;
class RuntimeMenu;

class Presenter {
public:
    static constexpr int max_window_side = 16384;  // pixels

    // input: where what the player does is gathered for the guest's next frame.
    explicit Presenter(FrameInput& input_) : input(input_) {}
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Creates the window, renderer and texture; prints the failure and returns false otherwise.
    // The window is the picture at the scale, or at the largest that fits the screen.
    bool open(int scale, bool fullscreen, Aspect aspect, bool integer_scaling);
    // Routes the waiting events to the game or, while one is open, to the quit box or the menu,
    // up to the first that asks for a host command.
    void poll_events(MainLoop& loop);
    void present(std::span<const u32> framebuffer);
    // The quit box over the game's last frame, the button under the pointer hovered.
    void present_quit_box(std::span<const u32> framebuffer, int pointer_x, int pointer_y);
    void present_menu(std::span<const u32> framebuffer, const RuntimeMenu& menu);
    // A line shown over the game for a few seconds.
    void notice(std::string text);
    // The frame as the window shows it, at the window's own size and scaling; empty when the
    // renderer cannot be read.
    Picture capture(std::span<const u32> framebuffer);
    void show_pointer(bool shown);
    // After a state is loaded: the game sees every key and button up, whatever was held when it
    // was saved or is held now.
    void after_load(MainLoop& loop);
    // The picture's aspect and fullscreen scaling, as the player changes them while playing.
    void choose_display(Aspect aspect, bool integer_scaling);

private:
    void handle_game_event(MainLoop& loop, const SDL_Event& event);
    void handle_quit_box_event(MainLoop& loop, const SDL_Event& event);
    void handle_menu_event(MainLoop& loop, const SDL_Event& event);
    // Alt+Enter, wherever it is pressed: true when the event was it.
    bool toggled_fullscreen(const SDL_Event& event);
    void draw(std::span<const u32> picture);
    struct Frame {
        int top = 0, left = 0, bottom = 0, right = 0;
    };
    SDL_Rect usable_area() const;
    Frame window_frame() const;
    int fitting_scale(int scale, float units, const Frame& frame);
    void fit_window(int width);
    void resized(int width);
    void keep_whole_lines();
    void keep_on_screen(const Frame& frame);
    void place_picture();
    SDL_Texture* enlarged_picture();
    void to_picture_coordinates(SDL_Event& event);
    void handle_key(MainLoop& loop, const SDL_Event& event);
    void key_down(MainLoop& loop, const SDL_Event& event);
    // A key press or release for the guest, from the keyboard or a pad, tracked while it is down.
    void guest_key(const KeyHolder& holder, SDL_Keycode key, bool down, bool repeat);
    void handle_pad_device(MainLoop& loop, const SDL_Event& event);
    void handle_pad_in_game(MainLoop& loop, const SDL_Event& event);
    void move_pointer_by_pads(MainLoop& loop);
    // Break codes, in the order they went down, for every key the guest holds.
    void release_held_keys();
    void lose_focus(MainLoop& loop);
    void gain_focus(MainLoop& loop);
    // The keys down now went down for something else: none reaches the game until it comes up.
    void keys_held_now_wait();
    void deliver_waiting_presses(MainLoop& loop);
    void handle_pointer(MainLoop& loop, float x, float y);

    FrameInput& input;
    bool fullscreen = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Texture* enlarged = nullptr;  // the picture enlarged by whole factors, for the smooth step
    Aspect aspect = Aspect::square;
    bool integer_scaling = false;  // in fullscreen
    Viewport viewport;
    int wanted_width = 0;  // the window's width as opened or as the player made it
    int fitted_width = 0;  // as this program last set it
    bool screen_changed = false;  // while fullscreen: the window is fitted again when it is left
    static constexpr int most_refits = 3;
    int refits_left = 0;  // after a fit to a changed screen, for sizes the window manager puts back
    bool video_started = false;
    std::vector<u32> box_frame;  // the game's frame with the quit box, the menu or a notice over it
    GuestKeys keys{input};
    bool has_focus = true;
    bool pads_started = false;       // this window holds SDL's gamepad subsystem
    std::vector<SDL_Gamepad*> pads;  // every pad plugged in, all playing
    struct Lean {
        int x = 0;  // where a pad's left stick leans: -1, 0, 1
        int y = 0;
    };
    std::map<SDL_JoystickID, Lean> leans;
    float pad_pointer_x = 320.0f;    // the pointer as the right stick moves it, between pixels
    float pad_pointer_y = 200.0f;
    std::set<SDL_Scancode> pressed_elsewhere;  // went down for another window: ignored until released
    // Presses in the first moments after the focus came back, waiting to show whether they are
    // the auto-repeat of a key held for another window (X repeats every 25 to 50 ms; a real press
    // first repeats after 200 ms or more).
    static constexpr Uint64 focus_settle_ms = 500;
    static constexpr Uint64 auto_repeat_wait_ms = 100;
    struct WaitingPress {
        SDL_Event event;
        Uint64 at_ms;
    };
    std::vector<WaitingPress> waiting_presses;
    Uint64 focus_gained_ms = 0;
    std::string notice_text;
    Uint64 notice_until_ms = 0;
};
