/*
 * Runs the launcher from SDL start-up to the saved settings. An interrupted install is settled and
 * the settings loaded before a window exists; then each pass of the loop feeds the waiting events
 * to the Launcher, lets it draw a frame, and reads from that frame's outcome whether to go on. The
 * window, the renderer and the Launcher share one lifetime inside the function, while the settings
 * object belongs to the caller and carries the choices out.
 */
#include "launcher/launcher_window.h"

#include <cstdio>
#include <memory>

#include "launcher/folders.h"
#include "launcher/installer.h"
#include "launcher/launcher.h"
#include "launcher/settings_file.h"

namespace {

// Twice the launcher's 640x400 logical space on each axis, so one logical pixel covers 2x2 units
// of the window at its opening size.
constexpr int window_width = 1280;
constexpr int window_height = 800;

// Call it straight after the SDL call that failed, since a later SDL failure would replace the
// text that SDL_GetError gives.
LauncherResult failure(const char* what) {
    std::fprintf(stderr, "[Launcher] %s%s\n", what, SDL_GetError());
    return LauncherResult::failed;
}

// The rendered frame as a BMP; a read-back that fails saves nothing.
void save_shot(SDL_Renderer* renderer, const char* path) {
    if (SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr)) {
        SDL_SaveBMP(shot, path);
        SDL_DestroySurface(shot);
    }
}

}  // namespace

LauncherResult run_launcher(LaunchSettings& settings) {
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS))
        return failure("SDL_InitSubSystem(VIDEO) failed: ");
    // An install killed in the middle of its swap is finished or undone before its state is shown.
    if (const std::string home = home_folder(); !home.empty())
        recover_interrupted_install(home);
    // Keys absent from the file leave the caller's values alone, so a scale passed in survives
    // when none is stored.
    load_settings(settings);
    // Without gamepads the launcher works as ever; with them, each plugged in is opened.
    const bool pads_started = SDL_InitSubSystem(SDL_INIT_GAMEPAD);

    SDL_Window* window_made = nullptr;
    SDL_Renderer* renderer_made = nullptr;
    if (!SDL_CreateWindowAndRenderer("Quorvex II", window_width, window_height, SDL_WINDOW_HIGH_PIXEL_DENSITY,
                                     &window_made, &renderer_made))
        return failure("");
    const std::unique_ptr<SDL_Window, decltype(&SDL_DestroyWindow)> window(window_made, SDL_DestroyWindow);
    // Declared after the window so that it is destroyed before it.
    const std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> renderer(renderer_made, SDL_DestroyRenderer);

    LauncherResult result = LauncherResult::quit;
    {
        Launcher launcher(renderer.get(), window.get(), settings);
        if (!launcher.ready())
            return failure("");
        const char* shot_path = SDL_getenv("QUORVEX_LAUNCHER_SHOT");
        for (Launcher::Outcome outcome = Launcher::Outcome::go_on; outcome == Launcher::Outcome::go_on;) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
                // The Launcher compares the pointer with its buttons in logical coordinates, while
                // SDL reports window ones.
                SDL_ConvertEventToRenderCoordinates(renderer.get(), &event);
                if (event.type == SDL_EVENT_GAMEPAD_ADDED)
                    SDL_OpenGamepad(event.gdevice.which);
                launcher.handle_event(event);
            }
            SDL_SetRenderDrawColor(renderer.get(), 0, 0, 0, SDL_ALPHA_OPAQUE);
            SDL_RenderClear(renderer.get());
            outcome = launcher.draw_frame();
            if (shot_path) {
                // Read back before presenting, because the back buffer's contents are undefined
                // afterwards.
                save_shot(renderer.get(), shot_path);
                outcome = Launcher::Outcome::quit;
            }
            SDL_RenderPresent(renderer.get());
            if (outcome == Launcher::Outcome::play)
                result = LauncherResult::play;
        }
    }
    save_settings(settings);
    settings.data_dir = game_folder();
    if (pads_started)
        SDL_QuitSubSystem(SDL_INIT_GAMEPAD);  // closes the pads it opened
    return result;
}
