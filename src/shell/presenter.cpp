#include "shell/presenter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "shell/key_map.h"
#include "shell/gamepad_map.h"
#include "shell/main_loop.h"
#include "overlay/notice_bar.h"
#include "overlay/quit_box.h"
#include "shell/runtime_menu.h"
#include "shell/viewport.h"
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

constexpr Uint64 notice_ms = 3000;

// Whether the window system sizes windows in pixels (X11, Windows) rather than in the desktop's
// units (Wayland, macOS).
bool sized_in_pixels() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (std::string_view(driver) == "x11" || std::string_view(driver) == "windows");
}

// The window's pixels for one unit of the desktop: where windows are sized in pixels, a 125% or
// 200% desktop gets a window that much larger, as large as it looks at 100%.
float desktop_units() {
    const float scale = sized_in_pixels() ? SDL_GetDisplayContentScale(SDL_GetPrimaryDisplay()) : 1.0f;
    return scale > 0.0f ? scale : 1.0f;
}

// The menu's keys: arrows move and step, Return, Keypad Enter and Space choose.
std::optional<MenuKey> menu_key(SDL_Keycode key) {
    switch (key) {
    case SDLK_UP:
        return MenuKey::up;
    case SDLK_DOWN:
        return MenuKey::down;
    case SDLK_LEFT:
        return MenuKey::left;
    case SDLK_RIGHT:
        return MenuKey::right;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
        return MenuKey::choose;
    default:
        return std::nullopt;
    }
}

// The d-pad moves and steps, South chooses, East and Start resume.
HostCommand pad_in_menu(RuntimeMenu& menu, SDL_GamepadButton button) {
    switch (button) {
    case SDL_GAMEPAD_BUTTON_DPAD_UP:
        return menu.press(MenuKey::up);
    case SDL_GAMEPAD_BUTTON_DPAD_DOWN:
        return menu.press(MenuKey::down);
    case SDL_GAMEPAD_BUTTON_DPAD_LEFT:
        return menu.press(MenuKey::left);
    case SDL_GAMEPAD_BUTTON_DPAD_RIGHT:
        return menu.press(MenuKey::right);
    case SDL_GAMEPAD_BUTTON_SOUTH:
        return menu.press(MenuKey::choose);
    case SDL_GAMEPAD_BUTTON_EAST:
    case SDL_GAMEPAD_BUTTON_START:
        return HostCommand::resume;
    default:
        return HostCommand::none;
    }
}

}  // namespace

Presenter::~Presenter() {
    // As a window goes, its manager takes down the frame around it; an X event about the window
    // handled meanwhile has SDL ask about a frame that is gone, and that X error ends the program
    // with status 1. Nothing more is wanted from the window system.
    SDL_SetX11EventHook([](void*, XEvent*) { return false; }, nullptr);
    for (SDL_Gamepad* pad : pads)
        SDL_CloseGamepad(pad);
    if (pads_started)
        SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
    if (enlarged)
        SDL_DestroyTexture(enlarged);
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

// The usable area of the display the window is on (the primary one before there is a window).
// Past 16384 pixels a side window systems fail in ways SDL does not report, so that bounds it
// when the display cannot be asked.
SDL_Rect Presenter::usable_area() const {
    SDL_Rect usable{0, 0, max_window_side, max_window_side};
    SDL_GetDisplayUsableBounds(window ? SDL_GetDisplayForWindow(window) : SDL_GetPrimaryDisplay(), &usable);
    return usable;
}

// The window manager's frame around the window (title bar, borders), known only once the window
// is shown and the manager has framed it; none under a manager that draws no frame.
Presenter::Frame Presenter::window_frame() const {
    Frame frame;
    SDL_SyncWindow(window);
    if (!SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right))
        return {};
    return frame;
}

// The largest scale whose window, with its frame, fits the usable area of the display; at most
// the one asked for, at least 1. units: the window's pixels for one of the desktop's.
int Presenter::fitting_scale(int scale, float units, const Frame& frame) {
    const SDL_Rect usable = usable_area();
    const int room_w = usable.w - frame.left - frame.right;
    const int room_h = usable.h - frame.top - frame.bottom;
    const int fits = std::max(1, static_cast<int>(std::min(room_w / (VgaAdapter::frame_width * units),
                                                           room_h / (shown_height(aspect) * units))));
    if (scale <= fits)
        return scale;
    std::fprintf(stderr, "[Main] A window at scale %d would not fit the screen (%dx%d); using scale %d\n", scale,
                 usable.w, usable.h, fits);
    return fits;
}

bool Presenter::open(int scale, bool fullscreen_, Aspect aspect_, bool integer_scaling_) {
    fullscreen = fullscreen_;
    aspect = aspect_;
    integer_scaling = integer_scaling_;
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
        std::fprintf(stderr, "[Main] SDL_InitSubSystem(VIDEO) failed: %s\n", SDL_GetError());
        return false;
    }
    video_started = true;
    // Without gamepads the game is played as ever.
    pads_started = SDL_InitSubSystem(SDL_INIT_GAMEPAD);
    // The window is never larger than the screen, also when fullscreen is left later.
    const float units = desktop_units();
    scale = fitting_scale(scale, units, {});
    // Where the window system counts in the desktop's units, the window asks for the display's own
    // pixels, so the desktop's scaling never blurs the picture.
    const SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE | (sized_in_pixels() ? 0 : SDL_WINDOW_HIGH_PIXEL_DENSITY) |
                                  (fullscreen ? SDL_WINDOW_FULLSCREEN : 0);
    window = SDL_CreateWindow("Quorvex II", static_cast<int>(std::lround(VgaAdapter::frame_width * scale * units)),
                              static_cast<int>(std::lround(shown_height(aspect) * scale * units)), flags);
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
    SDL_HideCursor();
    keep_whole_lines();
    if (!fullscreen) {
        // Framed, the window may no longer fit: the frame counts too, and the whole of it stays on
        // the screen.
        const Frame frame = window_frame();
        if (const int fits = fitting_scale(scale, units, frame); fits < scale) {
            scale = fits;
            SDL_SetWindowSize(window, static_cast<int>(std::lround(VgaAdapter::frame_width * scale * units)),
                              static_cast<int>(std::lround(shown_height(aspect) * scale * units)));
            // Placed as large as the screen, the window may have its frame off the screen, where
            // a manager (openbox) takes a move back to the same corner for no move at all.
            const SDL_DisplayID display = SDL_GetDisplayForWindow(window);
            SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                  SDL_WINDOWPOS_CENTERED_DISPLAY(display));
        }
        keep_on_screen(frame);
    }
    // The window's width when it is a window, also for one that opens fullscreen.
    wanted_width = fitted_width = static_cast<int>(std::lround(VgaAdapter::frame_width * scale * units));
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                VgaAdapter::frame_width, VgaAdapter::frame_height);
    place_picture();
    return true;
}

void Presenter::choose_display(Aspect aspect_, bool integer_scaling_) {
    const bool reshaped = aspect_ != aspect;
    aspect = aspect_;
    integer_scaling = integer_scaling_;
    if (!reshaped)
        return;
    keep_whole_lines();
    if (!fullscreen)
        fit_window(wanted_width);
}

// Smaller than the picture at scale 1 in the display's pixels, a window would lose lines. The
// minimum is in the window's units, which are larger than pixels on a dense display.
void Presenter::keep_whole_lines() {
    const float density = std::max(1.0f, SDL_GetWindowPixelDensity(window));
    SDL_SetWindowMinimumSize(window, static_cast<int>(std::ceil(VgaAdapter::frame_width / density)),
                             static_cast<int>(std::ceil(shown_height(aspect) / density)));
}

// A size this program did not set is the player's, unless the window was just fitted to a
// changed screen: a manager may still put back an older size after the fit (leaving fullscreen,
// it restores the one from before), and the window is fitted again.
void Presenter::resized(int width) {
    wanted_width = width;
    if (refits_left > 0) {
        --refits_left;
        fit_window(wanted_width);
    }
}

// A window takes the picture's shape at the width asked for, or the largest that fits the screen
// with its frame: going to 4:3 and back gives the window it was.
void Presenter::fit_window(int width) {
    const Frame frame = window_frame();
    const SDL_Rect usable = usable_area();
    const int shown = shown_height(aspect);
    const int room_w = std::max(VgaAdapter::frame_width, usable.w - frame.left - frame.right);
    const int room_h = std::max(shown, usable.h - frame.top - frame.bottom);
    width = std::min({width, room_w, room_h * VgaAdapter::frame_width / shown});
    fitted_width = width;
    SDL_SetWindowSize(window, width, width * shown / VgaAdapter::frame_width);
    keep_on_screen(frame);
}

// A window placed partly off the usable area (a manager that draws no frame puts it at -1,-1)
// is moved inside, its frame with it.
void Presenter::keep_on_screen(const Frame& frame) {
    const SDL_Rect usable = usable_area();
    int x = 0, y = 0, width = 0, height = 0;
    SDL_SyncWindow(window);
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &width, &height);
    const auto inside = [](int at, int low, int high) { return std::max(low, std::min(at, high)); };
    const int to_x = inside(x, usable.x + frame.left, usable.x + usable.w - frame.right - width);
    const int to_y = inside(y, usable.y + frame.top, usable.y + usable.h - frame.bottom - height);
    if (to_x != x || to_y != y) {
        SDL_SetWindowPosition(window, to_x, to_y);
        SDL_SyncWindow(window);
    }
}

void Presenter::place_picture() {
    int width = 0;
    int height = 0;
    SDL_GetCurrentRenderOutputSize(renderer, &width, &height);
    viewport = fit_picture(width, height, aspect, integer_scaling && fullscreen);
}

// The enlarged picture for the smooth step, made when the factor changes.
SDL_Texture* Presenter::enlarged_picture() {
    const int width = VgaAdapter::frame_width * viewport.enlarge_x;
    const int height = VgaAdapter::frame_height * viewport.enlarge_y;
    if (enlarged && enlarged->w == width && enlarged->h == height)
        return enlarged;
    if (enlarged)
        SDL_DestroyTexture(enlarged);
    enlarged = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    return enlarged;
}

void Presenter::draw(std::span<const u32> picture) {
    SDL_UpdateTexture(texture, nullptr, picture.data(), VgaAdapter::frame_width * 4);
    place_picture();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer);
    SDL_Texture* source = texture;
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST);
    if ((viewport.enlarge_x > 1 || viewport.enlarge_y > 1) && enlarged_picture()) {
        SDL_SetRenderTarget(renderer, enlarged);
        SDL_RenderTexture(renderer, texture, nullptr, nullptr);
        SDL_SetRenderTarget(renderer, nullptr);
        source = enlarged;
    }
    SDL_SetTextureScaleMode(source, viewport.smooth ? SDL_SCALEMODE_LINEAR : SDL_SCALEMODE_NEAREST);
    const SDL_FRect where{static_cast<float>(viewport.picture.x), static_cast<float>(viewport.picture.y),
                          static_cast<float>(viewport.picture.w), static_cast<float>(viewport.picture.h)};
    SDL_RenderTexture(renderer, source, nullptr, &where);
}

void Presenter::present(std::span<const u32> framebuffer) {
    if (!notice_text.empty() && SDL_GetTicks() < notice_until_ms) {
        box_frame.assign(framebuffer.begin(), framebuffer.end());
        draw_notice(box_frame, notice_text);
        draw(box_frame);
    } else {
        notice_text.clear();
        draw(framebuffer);
    }
    SDL_RenderPresent(renderer);
}

void Presenter::present_menu(std::span<const u32> framebuffer, const RuntimeMenu& menu) {
    box_frame.assign(framebuffer.begin(), framebuffer.end());
    menu.draw(box_frame);
    draw(box_frame);
    SDL_RenderPresent(renderer);
}

void Presenter::notice(std::string text) {
    notice_text = std::move(text);
    notice_until_ms = SDL_GetTicks() + notice_ms;
}

void Presenter::show_pointer(bool shown) {
    if (shown)
        SDL_ShowCursor();
    else
        SDL_HideCursor();
}

// Drawn as present draws it, read back from the area the picture fills, and never presented:
// the next present draws over it.
Picture Presenter::capture(std::span<const u32> framebuffer) {
    draw(framebuffer);
    const SDL_Rect rect{viewport.picture.x, viewport.picture.y, viewport.picture.w, viewport.picture.h};
    Picture picture;
    SDL_Surface* read = SDL_RenderReadPixels(renderer, &rect);
    SDL_Surface* argb = read ? SDL_ConvertSurface(read, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    if (argb) {
        picture.width = argb->w;
        picture.height = argb->h;
        picture.pixels.resize(static_cast<std::size_t>(argb->w) * static_cast<std::size_t>(argb->h));
        for (int y = 0; y < argb->h; ++y)
            std::copy_n(reinterpret_cast<const u32*>(static_cast<const u8*>(argb->pixels) + y * argb->pitch), argb->w,
                        &picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(argb->w)]);
    } else {
        std::fprintf(stderr, "[Main] Couldn't read the window's picture: %s\n", SDL_GetError());
    }
    SDL_DestroySurface(argb);
    SDL_DestroySurface(read);
    return picture;
}

void Presenter::present_quit_box(std::span<const u32> framebuffer, int pointer_x, int pointer_y) {
    // Over a copy: the game's own frame stays as it was for when the box closes.
    box_frame.assign(framebuffer.begin(), framebuffer.end());
    draw_quit_box(box_frame, pointer_x, pointer_y);
    draw(box_frame);
    SDL_RenderPresent(renderer);
}

void Presenter::poll_events(MainLoop& loop) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        to_picture_coordinates(event);
        // Fast-forward lasts while its key is held: released over a box or the menu, it ends too.
        if (event.type == SDL_EVENT_KEY_UP && event.key.key == fast_forward_key)
            loop.fast_forward = false;
        if (event.type == SDL_EVENT_QUIT || event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED)
            loop.running = false;
        else if (event.type == SDL_EVENT_WINDOW_FOCUS_LOST)
            lose_focus(loop);
        else if (event.type == SDL_EVENT_WINDOW_FOCUS_GAINED)
            gain_focus(loop);
        else if (event.type == SDL_EVENT_GAMEPAD_ADDED || event.type == SDL_EVENT_GAMEPAD_REMOVED)
            handle_pad_device(loop, event);
        else if (event.type == SDL_EVENT_WINDOW_RESIZED && !fullscreen && event.window.data1 != fitted_width)
            resized(event.window.data1);
        else if (event.type >= SDL_EVENT_DISPLAY_FIRST && event.type <= SDL_EVENT_DISPLAY_LAST)
            screen_changed = true;  // a screen changed size, went or came: the window fits it again
        else if (loop.quit_box_open)
            handle_quit_box_event(loop, event);
        else if (loop.menu_open)
            handle_menu_event(loop, event);
        else
            handle_game_event(loop, event);
        // A command changes where the next events go (a menu opens or closes): it is carried out
        // first, and the events behind it wait in the queue.
        if (!loop.host_commands.empty())
            return;
    }
    if (screen_changed && !fullscreen) {
        screen_changed = false;
        refits_left = most_refits;
        fit_window(wanted_width);
    }
    deliver_waiting_presses(loop);
    move_pointer_by_pads(loop);
}

void Presenter::handle_game_event(MainLoop& loop, const SDL_Event& event) {
    switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
        handle_key(loop, event);
        break;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
        handle_pad_in_game(loop, event);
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
    if (toggled_fullscreen(event))
        return;  // a player who only wanted fullscreen keeps the game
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
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        // South quits as Return does; East and Back go back.
        if (event.gbutton.button == SDL_GAMEPAD_BUTTON_SOUTH)
            choice = QuitBoxButton::quit;
        else if (event.gbutton.button == SDL_GAMEPAD_BUTTON_EAST || event.gbutton.button == SDL_GAMEPAD_BUTTON_BACK)
            choice = QuitBoxButton::back;
        break;
    default:
        break;
    }
    if (choice == QuitBoxButton::quit) {
        loop.running = false;  // one more frame runs, then the loop ends
    } else if (choice == QuitBoxButton::back) {
        loop.quit_box_open = false;
        loop.release_buttons();
    }
}

// Window coordinates become the render output's pixels, then coordinates of the 640x400 picture
// where it lies in the window.
void Presenter::to_picture_coordinates(SDL_Event& event) {
    SDL_ConvertEventToRenderCoordinates(renderer, &event);
    place_picture();  // the window may have changed size since the last picture
    if (event.type == SDL_EVENT_MOUSE_MOTION)
        to_picture(viewport, event.motion.x, event.motion.y, event.motion.x, event.motion.y);
    else if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN || event.type == SDL_EVENT_MOUSE_BUTTON_UP)
        to_picture(viewport, event.button.x, event.button.y, event.button.x, event.button.y);
}

// A held Alt+Enter toggles once.
bool Presenter::toggled_fullscreen(const SDL_Event& event) {
    if (event.type != SDL_EVENT_KEY_DOWN || event.key.key != SDLK_RETURN ||
        !(event.key.mod & (SDL_KMOD_LALT | SDL_KMOD_RALT)))
        return false;
    if (!event.key.repeat) {
        fullscreen = !fullscreen;
        SDL_SetWindowFullscreen(window, fullscreen);
        if (!fullscreen && screen_changed)
            SDL_SyncWindow(window);  // back to its old size first, then fitted to the screen as it is now
    }
    return true;
}

// While the menu is up the game sees nothing: Escape and F11 resume, F12 still takes a
// screenshot of the game, and the rest goes to the menu.
void Presenter::handle_menu_event(MainLoop& loop, const SDL_Event& event) {
    HostCommand command = HostCommand::none;
    switch (event.type) {
    case SDL_EVENT_MOUSE_MOTION:
        loop.pointer_x = truncated(event.motion.x);
        loop.pointer_y = truncated(event.motion.y);
        loop.menu.point(loop.pointer_x, loop.pointer_y);
        break;
    case SDL_EVENT_KEY_DOWN:
        if (toggled_fullscreen(event))
            break;
        if (event.key.key == SDLK_ESCAPE || event.key.key == SDLK_F11)
            command = event.key.repeat ? HostCommand::none : HostCommand::resume;
        else if (event.key.key == SDLK_F12)
            command = event.key.repeat ? HostCommand::none : HostCommand::screenshot;
        else if (const auto key = menu_key(event.key.key))
            command = loop.menu.press(*key);
        break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
        if (event.button.button == SDL_BUTTON_LEFT)
            command = loop.menu.click(truncated(event.button.x), truncated(event.button.y));
        break;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        command = pad_in_menu(loop.menu, static_cast<SDL_GamepadButton>(event.gbutton.button));
        break;
    default:
        break;
    }
    if (command != HostCommand::none)
        loop.host_commands.push_back(command);
}

// Every key, the host's own among them. One that went down while the window had no focus, or was
// already down when it came back, was pressed for another window: it is nobody's here until it
// has come up.
void Presenter::handle_key(MainLoop& loop, const SDL_Event& event) {
    const SDL_KeyboardEvent& key = event.key;
    if (!has_focus || pressed_elsewhere.contains(key.scancode)) {
        if (key.down)
            pressed_elsewhere.insert(key.scancode);
        else
            pressed_elsewhere.erase(key.scancode);
        return;
    }
    // The window system tells nothing of a key held for another window when the focus comes
    // back; its auto-repeat then arrives as a first press and repeats an interval apart, far
    // sooner than a real press repeats. A press just after the focus came back waits that long.
    const auto waiting = std::find_if(waiting_presses.begin(), waiting_presses.end(),
                                      [&](const WaitingPress& w) { return w.event.key.scancode == key.scancode; });
    if (waiting != waiting_presses.end()) {
        const SDL_Event press = waiting->event;
        waiting_presses.erase(waiting);
        if (key.down) {
            pressed_elsewhere.insert(key.scancode);  // repeating already: held for another window
            return;
        }
        // A quick tap: its press, then its release, unless the press opened a box, which now has it.
        key_down(loop, press);
        if (loop.quit_box_open || !loop.host_commands.empty())
            return;
    } else if (key.down && !key.repeat && SDL_GetTicks() - focus_gained_ms < focus_settle_ms) {
        waiting_presses.push_back({event, SDL_GetTicks()});
        return;
    }
    if (key.down)
        key_down(loop, event);
    else
        guest_key({0, key.scancode}, key.key, false, false);
}

void Presenter::key_down(MainLoop& loop, const SDL_Event& event) {
    // A fresh Escape asks whether to quit; a held one repeats to the game as a key.
    if (event.key.key == SDLK_ESCAPE && !event.key.repeat) {
        SDL_ShowCursor();
        release_held_keys();
        loop.quit_box_open = true;
        return;
    }
    // Alt+Enter is the host's; its key-up still reaches the game.
    if (toggled_fullscreen(event))
        return;
    if (event.key.key == fast_forward_key) {
        loop.fast_forward = true;
        return;
    }
    if (const auto command = host_key(event.key.key)) {
        if (event.key.repeat)
            return;
        if (*command == HostCommand::open_menu)
            release_held_keys();
        loop.host_commands.push_back(*command);
        return;
    }
    guest_key({0, event.key.scancode}, event.key.key, true, event.key.repeat);
}

// Presses that waited past the repeat interval with no repeat are real and are carried out, unless
// a box has taken the keyboard meanwhile.
void Presenter::deliver_waiting_presses(MainLoop& loop) {
    if (loop.quit_box_open || loop.menu_open)
        waiting_presses.clear();
    const Uint64 now = SDL_GetTicks();
    while (!waiting_presses.empty() && now - waiting_presses.front().at_ms >= auto_repeat_wait_ms) {
        const SDL_Event press = waiting_presses.front().event;
        waiting_presses.erase(waiting_presses.begin());
        key_down(loop, press);
        if (loop.quit_box_open || !loop.host_commands.empty()) {
            waiting_presses.clear();
            return;
        }
    }
}

// The release of a key goes by what its holder pressed: a modifier pressed meanwhile may have
// changed the key the window system names.
void Presenter::guest_key(const KeyHolder& holder, SDL_Keycode key, bool down, bool repeat) {
    const auto pc = pc_key(key);
    if (down) {
        if (pc)
            keys.press(holder, *pc, repeat);
    } else {
        keys.release(holder, pc);
    }
}

// Pads plugged in before the run are announced as added too.
void Presenter::handle_pad_device(MainLoop& loop, const SDL_Event& event) {
    if (event.type == SDL_EVENT_GAMEPAD_ADDED) {
        // Opening a pad twice gives the same one.
        if (SDL_Gamepad* pad = SDL_OpenGamepad(event.gdevice.which); pad && std::ranges::find(pads, pad) == pads.end())
            pads.push_back(pad);
        return;
    }
    // A pad pulled out lets go of what it held: its keys, the arrows leaned on, the mouse buttons.
    SDL_Gamepad* pad = SDL_GetGamepadFromID(event.gdevice.which);
    std::erase(pads, pad);
    SDL_CloseGamepad(pad);
    keys.release_device(event.gdevice.which);
    leans.erase(event.gdevice.which);
    if (loop.host_buttons != 0)
        loop.release_buttons();
}

void Presenter::handle_pad_in_game(MainLoop& loop, const SDL_Event& event) {
    if (event.type == SDL_EVENT_GAMEPAD_AXIS_MOTION) {
        if (event.gaxis.axis != SDL_GAMEPAD_AXIS_LEFTX && event.gaxis.axis != SDL_GAMEPAD_AXIS_LEFTY)
            return;
        const bool across = event.gaxis.axis == SDL_GAMEPAD_AXIS_LEFTX;
        Lean& lean_of_pad = leans[event.gaxis.which];
        int& leaning = across ? lean_of_pad.x : lean_of_pad.y;
        const int now = lean(event.gaxis.value);
        if (now == leaning)
            return;
        const auto arrow = [&](int side) {
            return across ? (side < 0 ? SDLK_LEFT : SDLK_RIGHT) : (side < 0 ? SDLK_UP : SDLK_DOWN);
        };
        // Each side of the stick holds its arrow, apart from the d-pad's and the keyboard's.
        constexpr i64 stick_sides = 1000;
        const auto side = [&](int s) { return KeyHolder{event.gaxis.which, stick_sides + arrow(s)}; };
        if (leaning != 0)
            guest_key(side(leaning), arrow(leaning), false, false);
        if (now != 0)
            guest_key(side(now), arrow(now), true, false);
        leaning = now;
        return;
    }
    const auto control = pad_button(static_cast<SDL_GamepadButton>(event.gbutton.button));
    if (!control)
        return;
    const bool down = event.gbutton.down;
    switch (control->action) {
    case PadAction::key:
        guest_key({event.gbutton.which, event.gbutton.button}, control->key, down, false);
        break;
    case PadAction::left_button:
    case PadAction::right_button: {
        const u16 bit = control->action == PadAction::left_button ? 1 : 2;
        loop.host_buttons = static_cast<u16>(down ? loop.host_buttons | bit : loop.host_buttons & ~bit);
        input.events.push_back(GuestPointer{loop.pointer_x, loop.pointer_y, loop.host_buttons});
        break;
    }
    case PadAction::quit_box:
        if (down) {
            SDL_ShowCursor();
            release_held_keys();
            loop.quit_box_open = true;
        }
        break;
    case PadAction::menu:
        if (down) {
            release_held_keys();
            loop.host_commands.push_back(HostCommand::open_menu);
        }
        break;
    }
}

// The right stick moves the pointer a little every frame it leans.
void Presenter::move_pointer_by_pads(MainLoop& loop) {
    float dx = 0.0f;
    float dy = 0.0f;
    for (SDL_Gamepad* pad : pads) {
        dx += pointer_step(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHTX));
        dy += pointer_step(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHTY));
    }
    if (dx == 0.0f && dy == 0.0f) {
        pad_pointer_x = static_cast<float>(loop.pointer_x);
        pad_pointer_y = static_cast<float>(loop.pointer_y);
        return;
    }
    pad_pointer_x = std::clamp(pad_pointer_x + dx, 0.0f, VgaAdapter::frame_width - 1.0f);
    pad_pointer_y = std::clamp(pad_pointer_y + dy, 0.0f, VgaAdapter::frame_height - 1.0f);
    loop.pointer_x = static_cast<int>(pad_pointer_x);
    loop.pointer_y = static_cast<int>(pad_pointer_y);
    if (!loop.quit_box_open && !loop.menu_open)
        input.events.push_back(GuestPointer{loop.pointer_x, loop.pointer_y, loop.host_buttons});
    else if (loop.menu_open)
        loop.menu.point(loop.pointer_x, loop.pointer_y);
}

void Presenter::release_held_keys() { keys.release_all(); }

void Presenter::lose_focus(MainLoop& loop) {
    waiting_presses.clear();
    loop.fast_forward = false;  // its release goes to another window
    loop.focused = has_focus = false;
    release_held_keys();
}

void Presenter::gain_focus(MainLoop& loop) {
    loop.focused = has_focus = true;
    focus_gained_ms = SDL_GetTicks();
    keys_held_now_wait();
}

void Presenter::keys_held_now_wait() {
    int count = 0;
    const bool* down = SDL_GetKeyboardState(&count);
    pressed_elsewhere.clear();
    for (int i = 0; i < count; ++i)
        if (down[i])
            pressed_elsewhere.insert(static_cast<SDL_Scancode>(i));
}

// The loaded game holds the keys and buttons that were down when it was saved, and the live
// game's went with it: the loaded one is told they are all up, and what is held now is treated
// as after a focus change, the game's once it has come up and gone down again.
void Presenter::after_load(MainLoop& loop) {
    input.events.clear();  // gathered for the game that was replaced
    keys.forget();
    input.events.push_back(ReleaseKeys{});
    keys_held_now_wait();
    waiting_presses.clear();
    leans.clear();
    loop.release_buttons();
}

void Presenter::handle_pointer(MainLoop& loop, float x, float y) {
    loop.pointer_x = std::clamp(truncated(x), 0, VgaAdapter::frame_width - 1);
    loop.pointer_y = std::clamp(truncated(y), 0, VgaAdapter::frame_height - 1);
    input.events.push_back(GuestPointer{loop.pointer_x, loop.pointer_y, loop.host_buttons});
}
