#include "launcher/installer.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "host_path.h"
#include "launcher/bps.h"
#include "launcher/folders.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* no_game_message =
    "That folder doesn't hold Quorvex II (QRX.EXE, QRXSYS.EXE, A.CHA). Pick the folder the game is in.";
constexpr const char* no_patches_message = "The English patch files are missing (patches/ next to the program).";
constexpr const char* no_home_message =
    "There is no folder to install into: QUORVEX_HOME is empty or can't be created.";
constexpr const char* patch_suffix = ".bps";
constexpr std::size_t patch_suffix_size = 4;

struct PatchedFile {
    std::string name;  // as spelt in the player's folder
    std::string bytes;
};

struct HomeFolders {
    std::string game, staging, set_aside;  // without a trailing separator, for renames

    explicit HomeFolders(const std::string& home)
        : game(home + "game"), staging(home + "game.new"), set_aside(home + "game.old") {}
};

bool is_save(const std::string& key) {
    return key.size() > 4 && (key.ends_with(".qrx") || key == "data.atr");
}

// Carries out a disk step unless the fault seam fails it first.
class Disk {
public:
    explicit Disk(const DiskFault& fault) : fault(fault) {}

    std::error_code injected(DiskStep step, const std::string& name) const {
        return fault ? fault(step, name) : std::error_code{};
    }

    // A copy the game can write to later: a file from a CD keeps its read-only attribute otherwise.
    std::error_code copy(DiskStep step, const std::string& from, const std::string& to) const {
        if (auto error = injected(step, to))
            return error;
        std::error_code error;
        fs::copy_file(host_path(from), host_path(to), fs::copy_options::overwrite_existing, error);
        if (!error)
            fs::permissions(host_path(to), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
        return error;
    }

    bool write(DiskStep step, const std::string& path, const std::string& bytes) const {
        return !injected(step, path) && write_file(path, bytes);
    }

    std::error_code rename(DiskStep step, const std::string& from, const std::string& to) const {
        if (auto error = injected(step, to))
            return error;
        std::error_code error;
        fs::rename(host_path(from), host_path(to), error);
        return error;
    }

    void remove(DiskStep step, const std::string& path) const {
        if (injected(step, path))
            return;
        std::error_code ignored;
        fs::remove_all(host_path(path), ignored);
    }

private:
    const DiskFault& fault;
};

// The chosen folder itself, or the first folder directly inside it, that holds the game.
std::string find_game(const std::string& chosen) {
    if (holds_game(chosen))
        return chosen;
    std::error_code error;
    for (fs::directory_iterator it(host_path(chosen), error), end; !error && it != end; it.increment(error)) {
        std::error_code kind_error;
        if (!it->is_directory(kind_error))
            continue;
        const std::string folder = utf8_text(it->path()) + "/";
        if (holds_game(folder))
            return folder;
    }
    return {};
}

// Every patch applied in memory, in the order the patches folder lists them; the first failure
// names its file and nothing has been written.
std::string patch_game(const std::map<std::string, std::string>& files, const std::string& source,
                       const std::string& patches, std::vector<PatchedFile>& patched) {
    std::error_code error;
    for (fs::directory_iterator it(host_path(patches), error), end; !error && it != end; it.increment(error)) {
        const std::string name = utf8_text(it->path().filename());
        if (name.size() <= patch_suffix_size || lower_case(name.substr(name.size() - patch_suffix_size)) != patch_suffix)
            continue;
        const std::string target = name.substr(0, name.size() - patch_suffix_size);
        const std::string key = lower_case(target);
        const auto found = files.find(key);
        if (found == files.end())
            return "Missing game file " + target + ".";
        std::string original, patch, result;
        if (!read_file(found->second, original) || !read_file(patches + name, patch))
            return "Couldn't read " + key + ".";
        const std::string on_disk = found->second.substr(source.size());
        if (!apply_bps(original, patch, result))
            return on_disk + " isn't the original Taiwanese DOS release (a different version, or already patched).";
        patched.push_back({on_disk, std::move(result)});
    }
    return patched.empty() ? no_patches_message : "";
}

// "game.new": the player's files, the patched ones over them, the saves of the current game
// folder over those, and the marker last, so a complete folder is all that can be swapped in.
std::string build_staging(const Disk& disk, const HomeFolders& home, const std::map<std::string, std::string>& files,
                          const std::string& source, const std::vector<PatchedFile>& patched,
                          const std::string& fingerprint) {
    disk.remove(DiskStep::clear_staging, home.staging);
    std::error_code ignored;
    fs::create_directories(host_path(home.staging), ignored);
    const std::string staging = home.staging + "/";
    for (const auto& [key, path] : files) {
        const std::string name = path.substr(source.size());
        if (const auto error = disk.copy(DiskStep::copy_file, path, staging + name))
            return "Couldn't copy " + name + ": " + error.message();
    }
    for (const PatchedFile& file : patched)
        if (!disk.write(DiskStep::write_patched, staging + file.name, file.bytes))
            return "Couldn't write " + file.name + ".";
    // A save that cannot be carried over stops the install: the old folder, with it, stays.
    const std::string game = home.game + "/";
    for (const auto& [key, path] : list_folder_files(game)) {
        if (!is_save(key))
            continue;
        const std::string name = path.substr(game.size());
        // The save replaces the player's file of that name even where the two differ in case.
        if (const auto same = files.find(key); same != files.end() && same->second.substr(source.size()) != name)
            fs::remove(host_path(staging + same->second.substr(source.size())), ignored);
        if (const auto error = disk.copy(DiskStep::keep_save, path, staging + name))
            return "Couldn't keep the save " + name + ": " + error.message();
    }
    if (!disk.write(DiskStep::write_marker, staging + "install.ok", fingerprint))
        return "Couldn't write install.ok.";
    return {};
}

// The old folder goes aside before the new one moves in and is removed only after; a failed move
// puts it back. Windows cannot rename a folder over another, so this order serves both systems.
std::string swap_in(const Disk& disk, const HomeFolders& home) {
    const bool had_game = path_exists(home.game);
    if (had_game)
        if (const auto error = disk.rename(DiskStep::set_aside, home.game, home.set_aside))
            return "Couldn't finish the install: " + error.message();
    if (const auto error = disk.rename(DiskStep::move_in, home.staging, home.game)) {
        if (had_game)
            disk.rename(DiskStep::put_back, home.set_aside, home.game);
        return "Couldn't finish the install: " + error.message();
    }
    disk.remove(DiskStep::remove_old, home.set_aside);
    return {};
}

}  // namespace

void recover_interrupted_install(const std::string& home) {
    const HomeFolders folders(home);
    if (!path_exists(folders.set_aside))
        return;
    std::error_code ignored;
    if (path_exists(folders.game))
        fs::remove_all(host_path(folders.set_aside), ignored);
    else
        fs::rename(host_path(folders.set_aside), host_path(folders.game), ignored);
}

std::string install_game(const std::string& chosen_folder) {
    const std::string home = home_folder();
    if (home.empty())
        return no_home_message;
    return install_game(chosen_folder, {home, patches_folder(), patch_fingerprint()}, {});
}

std::string install_game(const std::string& chosen_folder, const InstallPlaces& places, const DiskFault& fault) {
    recover_interrupted_install(places.home);
    const std::string chosen = chosen_folder.empty() || chosen_folder.back() == '/' ? chosen_folder : chosen_folder + "/";
    const std::string source = find_game(chosen);
    if (source.empty())
        return no_game_message;
    const auto files = list_folder_files(source);
    std::vector<PatchedFile> patched;
    if (std::string problem = patch_game(files, source, places.patches, patched); !problem.empty())
        return problem;

    const Disk disk(fault);
    const HomeFolders folders(places.home);
    if (std::string problem = build_staging(disk, folders, files, source, patched, places.fingerprint); !problem.empty())
        return problem;
    return swap_in(disk, folders);
}
