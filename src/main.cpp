// Program entry: reads the command line, builds the machine, boots the game and runs the loop.

#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "host_path.h"
#include "launcher/folders.h"
#include "launcher/home_lock.h"
#include "launcher/installer.h"
#include "launcher/launcher_window.h"
#include "machine/machine.h"
#include "overlay/quit_box.h"
#include "shell/audio_output.h"
#include "shell/frame_snapshot.h"
#include "shell/host_commands.h"
#include "shell/instruments.h"
#include "shell/main_loop.h"
#include "shell/own_files.h"
#include "shell/preferences.h"
#include "shell/presenter.h"
#include "shell/run_settings.h"
#include "state/save_state.h"

namespace {

// SDL_Quit ends every SDL object still alive, audio streams included. Held before everything
// else in main, it runs after every component has released what it made, on every way out.
struct SdlShutdown {
    SdlShutdown() = default;
    SdlShutdown(const SdlShutdown&) = delete;
    SdlShutdown& operator=(const SdlShutdown&) = delete;
    ~SdlShutdown() { SDL_Quit(); }
};

// Windows would turn each "\n" written to standard output and error into "\r\n": the guest's own
// bytes to its handles 1 and 2 (which hold their own CR LF) and every log line must reach them as
// they are, as on Linux.
void write_output_as_bytes() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

// Loads the state the command line names into the machine; false, with the reason, when it
// cannot be taken.
bool load_state_file(const std::string& path, const MachineParts& machine, const std::string& tie) {
    std::string bytes;
    std::string problem;
    if (const auto error = read_state_file(path, bytes))
        problem = "it can't be read (" + error.message() + ")";
    else
        problem = load_state(bytes, machine, tie);
    if (!problem.empty()) {
        std::fprintf(stderr, "[Main] Couldn't load the state %s: %s.\n", path.c_str(), problem.c_str());
        return false;
    }
    std::fprintf(stderr, "[Main] Loaded the state of frame %d from %s\n", machine.machine.frame_index, path.c_str());
    return true;
}

// The player's choices from the preferences, with those the command line gives for this run.
Preferences choose_preferences(const RunSettings& settings) {
    Preferences preferences = load_preferences();
    preferences.music_volume = settings.music_volume.value_or(preferences.music_volume);
    preferences.voice_volume = settings.voice_volume.value_or(preferences.voice_volume);
    if (settings.aspect_4_3)
        preferences.aspect = *settings.aspect_4_3 ? Aspect::four_by_three : Aspect::square;
    preferences.integer_scaling = preferences.integer_scaling || settings.integer_scaling;
    preferences.pause_unfocused = preferences.pause_unfocused || settings.pause_unfocused;
    preferences.mute_unfocused = preferences.mute_unfocused || settings.mute_unfocused;
    return preferences;
}

}  // namespace

// SDL_main.h renames this to SDL_main and supplies the platform entry that calls it.
int main(int argc, char* argv[]) {
    const SdlShutdown sdl_shutdown;
    write_output_as_bytes();
    RunSettings settings;
    if (const auto status = parse_command_line(argc, argv, settings, stderr))
        return *status;
    // The installer's two results are the only lines the program writes to standard output.
    if (settings.install_from) {
        const std::string problem = install_game(*settings.install_from);
        if (!problem.empty()) {
            std::printf("%s\n", problem.c_str());
            return 1;
        }
        std::printf("installed into %s\n", game_folder().c_str());
        return 0;
    }
    // Without a data folder a player starts here: the launcher installs the game and picks how to
    // show it; the command line's scale only seeds its choice.
    if (!settings.data_dir_given && !settings.headless()) {
        LaunchSettings launch{.data_dir = {}, .scale = settings.scale, .fullscreen = false};
        switch (run_launcher(launch)) {
        case LauncherResult::quit:
            return 0;
        case LauncherResult::failed:
            return 1;
        case LauncherResult::play:
            settings.data_dir = launch.data_dir;
            settings.scale = launch.scale;
            settings.fullscreen = launch.fullscreen;
            break;
        }
    }

    // A game playing from the installed game folder keeps installs from replacing it underneath; one
    // under way keeps the game from starting in a folder about to go. A home folder whose lock
    // cannot be made cannot be installed into either.
    std::optional<HomeLock> game_lock;
    if (is_game_folder(settings.data_dir)) {
        game_lock.emplace(home_folder(), HomeLock::Kind::shared);
        if (!game_lock->held() && !game_lock->error()) {
            std::fprintf(stderr, "[Main] The game folder is being installed; start the game when the install has finished.\n");
            return 1;
        }
    }

    const auto machine = std::make_unique<Machine>();
    machine->cpu.watch_lo = settings.watch_lo;
    machine->cpu.watch_hi = settings.watch_hi;
    machine->use_fast_timer = settings.use_fast_timer();
    machine->trace_ips = settings.trace_ips;
    for (const auto& [from, to] : settings.remaps)
        machine->dos.remap[from] = to;

    const Preferences preferences = choose_preferences(settings);
    machine->audio.music_volume = preferences.music_volume;
    machine->audio.voice_volume = preferences.voice_volume;
    AudioOutput audio_output(machine->audio);
    if (!audio_output.open(settings.headless()))
        std::fprintf(stderr, "[Main] Warning: audio initialization failed, continuing muted.\n");

    if (!machine->dos.boot(settings.data_dir, settings.trace_overlays)) {
        std::fprintf(stderr, "[Main] Failed to boot QRXSYS.EXE from '%s'\n", settings.data_dir.c_str());
        return 1;
    }

    MainLoop loop(*machine, settings);
    loop.choices = preferences;
    const MachineParts parts{*machine, loop};
    const char* menu_shot = SDL_getenv("QUORVEX_MENU_SHOT");
    const bool states_used = !settings.headless() || menu_shot || !settings.load_state_path.empty() ||
                             settings.save_state_frame >= 0;
    const std::string tie = states_used ? game_tie(settings.data_dir) : std::string{};
    HostCommands host_commands(parts, tie);
    if (!settings.load_state_path.empty() && !load_state_file(settings.load_state_path, parts, tie))
        return 1;
    // A state asked for and not written fails the run, so a script sees it.
    bool state_wanted = settings.save_state_frame >= 0;
    if (state_wanted) {
        if (among_game_files(settings.save_state_path, settings.data_dir)) {
            std::fprintf(stderr, "[Main] A state is never written among the game's files: %s\n",
                         settings.save_state_path.c_str());
            return 1;
        }
        loop.on_frame_start = [&](int frame) {
            if (frame != settings.save_state_frame)
                return;
            std::vector<u32> picture(machine->picture.size());
            machine->vga.compose_frame(picture.data());
            const std::string problem = replace_file(
                settings.save_state_path, save_state(parts, tie, picture, static_cast<i64>(std::time(nullptr))));
            if (problem.empty()) {
                state_wanted = false;
                std::fprintf(stderr, "[Main] Saved the state of frame %d to %s\n", frame,
                             settings.save_state_path.c_str());
            } else {
                std::fprintf(stderr, "[Main] Couldn't save the state of frame %d to %s: %s\n", frame,
                             settings.save_state_path.c_str(), problem.c_str());
            }
        };
    }
    std::unique_ptr<Presenter> presenter;
    if (settings.headless()) {
        loop.run_headless();
    } else {
        presenter = std::make_unique<Presenter>(loop.input);
        if (!presenter->open(settings.scale, settings.fullscreen, preferences.aspect, preferences.integer_scaling))
            return 1;
        loop.on_host_command = [&](HostCommand command) { host_commands.carry_out(command, loop, *presenter); };
        loop.run_windowed(*presenter);
    }
    print_watch_summary(machine->cpu);
    // A headless run composes only the frames it reports: draw the last one the guest made.
    std::vector<u32>& picture = machine->picture;
    if (const char* path = SDL_getenv("QUORVEX_QUITBOX_SHOT")) {
        machine->vga.compose_frame(picture.data());
        draw_quit_box(picture, loop.pointer_x, loop.pointer_y);
        save_frame_bmp(picture, path);
    }
    if (menu_shot) {
        machine->vga.compose_frame(picture.data());
        RuntimeMenu menu;
        menu.open(host_commands.view_slots(), preferences);
        menu.draw(picture);
        save_frame_bmp(picture, menu_shot);
    }
    dump_final_frame(machine->vga, settings.dump_frame_path, machine->frame_index);
    if (state_wanted && machine->frame_index <= settings.save_state_frame)
        std::fprintf(stderr, "[Main] The run ended before frame %d: no state was saved\n", settings.save_state_frame);
    return machine->cpu.faulted ? 2 : state_wanted ? 1 : 0;
}
