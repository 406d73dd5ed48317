#include "launcher/installer.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "host_path.h"
#include "launcher/bps.h"
#include "launcher/folders.h"
#include "launcher/home_lock.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* no_game_message =
    "That folder doesn't hold Quorvex II (QRX.EXE, QRXSYS.EXE, A.CHA). Pick the folder the game is in.";
constexpr const char* no_patches_message = "The English patch files are missing (patches/ next to the program).";
constexpr const char* no_home_message =
    "There is no folder to install into: QUORVEX_HOME is empty or can't be created.";
constexpr const char* busy_message =
    "The game folder is in use: Quorvex II is running from it, or another install is under way. Close it, then "
    "install again.";
constexpr const char* journal_name = "install.journal";
constexpr const char* set_aside_name = "game.old";
constexpr int set_aside_tries = 1000;

struct PatchedFile {
    std::string name;  // as spelt in the player's folder
    std::string bytes;
};

struct HomeFolders {
    std::string home, game, staging, journal;  // folders without a trailing separator, for renames

    explicit HomeFolders(const std::string& home)
        : home(home), game(home + "game"), staging(home + "game.new"), journal(home + journal_name) {}
};

bool is_save(const std::string& key) {
    return key.size() > 4 && (key.ends_with(".qrx") || key == "data.atr");
}

std::string with_reason(const std::string& what, const std::error_code& error) {
    return what + ": " + error.message();
}

// Carries out a disk step unless the fault seam fails it first.
class Disk {
public:
    explicit Disk(const DiskFault& fault) : fault(fault) {}

    std::error_code injected(DiskStep step, const std::string& name) const {
        return fault ? fault(step, name) : std::error_code{};
    }

    // A copy the game can write to later: a file from a CD keeps its read-only attribute otherwise.
    // What it replaces goes first: on Windows the C++ library takes any two files of one drive for
    // the same file, and refuses to copy one over the other.
    std::error_code copy(DiskStep step, const std::string& from, const std::string& to) const {
        if (auto error = injected(step, to))
            return error;
        std::error_code error;
        fs::remove(host_path(to), error);
        if (!error)
            fs::copy_file(host_path(from), host_path(to), error);
        if (!error)
            fs::permissions(host_path(to), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
        return error;
    }

    bool write(DiskStep step, const std::string& path, const std::string& bytes) const {
        return !injected(step, path) && write_file(path, bytes);
    }

    std::error_code make_folder(DiskStep step, const std::string& path) const {
        if (auto error = injected(step, path))
            return error;
        std::error_code error;
        fs::create_directories(host_path(path), error);
        return error;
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

    // A game folder set aside loses its marker last: one half removed when the program is killed
    // is still known for ours, and the next install finishes removing it.
    void remove_set_aside(const std::string& path) const {
        if (injected(DiskStep::remove_old, path))
            return;
        std::error_code ignored;
        for (fs::directory_iterator it(host_path(path), ignored), end; !ignored && it != end; it.increment(ignored))
            if (it->path().filename() != marker_name) {
                std::error_code entry_ignored;
                fs::remove_all(it->path(), entry_ignored);
            }
        fs::remove_all(host_path(path), ignored);
    }

private:
    const DiskFault& fault;
};

// The chosen folder itself, or the first folder directly inside it, that holds the game. When
// there is none, error says why the chosen folder could not be read, if it could not.
std::string find_game(const std::string& chosen, std::error_code& error) {
    if (holds_game(chosen))
        return chosen;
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
        if (!is_patch_name(name))
            continue;
        const std::string target = name.substr(0, name.size() - 4);
        const auto found = files.find(lower_case(target));
        if (found == files.end())
            return "Missing game file " + target + ".";
        const std::string on_disk = found->second.substr(source.size());
        std::string original, patch, result;
        if (const auto read_error = read_whole_file(found->second, original))
            return with_reason("Couldn't read " + on_disk, read_error);
        if (const auto read_error = read_whole_file(patches + name, patch))
            return with_reason("Couldn't read the patch file " + name, read_error);
        switch (apply_bps(original, patch, result)) {
        case BpsResult::applied:
            break;
        case BpsResult::damaged:
            return "The English patch file " + name + " is damaged. Get the patch files again.";
        case BpsResult::other_source:
            return on_disk + " isn't the original Taiwanese DOS release (a different version, or already patched).";
        }
        patched.push_back({on_disk, std::move(result)});
    }
    return patched.empty() ? no_patches_message : "";
}

// The folder holds path, at any depth, or is it: each folder above path is compared with it by
// identity, which sees through links, junctions and letter case alike.
bool lies_within(const std::string& path, const std::string& folder) {
    std::error_code error;
    fs::path at = fs::absolute(host_path(path), error);
    if (error)
        return true;  // where it is cannot be told: taken as inside, so nothing is risked
    for (fs::path above = at.parent_path(); !at.empty() && at != above; at = above, above = at.parent_path()) {
        std::error_code ignored;  // a folder that is not there is no folder's match
        if (fs::equivalent(at, host_path(folder), ignored))
            return true;
    }
    return false;
}

// The saves of the current game folder, by their names as spelt (two that differ only in case are
// both kept). A game folder that exists but cannot be listed, or a save whose kind cannot be
// told, stops the install: carrying nothing over would lose the saves with the old folder.
std::string list_saves(const Disk& disk, const HomeFolders& home, std::map<std::string, std::string>& saves) {
    const std::string problem = "Couldn't read the game folder " + home.game + " to keep its saves";
    std::error_code error;
    if (!fs::is_directory(host_path(home.game), error)) {
        if (error && error != std::errc::no_such_file_or_directory)
            return with_reason(problem, error);
        return {};
    }
    if (const auto injected = disk.injected(DiskStep::list_saves, home.game))
        return with_reason(problem, injected);
    for (fs::directory_iterator it(host_path(home.game), error), end; !error && it != end; it.increment(error)) {
        const std::string name = utf8_text(it->path().filename());
        if (!is_save(lower_case(name)))
            continue;
        std::error_code kind_error;
        if (it->is_regular_file(kind_error))
            saves.emplace(name, home.game + "/" + name);
        else if (kind_error)
            return with_reason(problem, kind_error);
    }
    return error ? with_reason(problem, error) : std::string{};
}

// "game.new": the player's files, the patched ones over them, the saves of the current game
// folder over those, and the marker last, so a complete folder is all that can be swapped in.
std::string build_staging(const Disk& disk, const HomeFolders& home, const std::map<std::string, std::string>& files,
                          const std::string& source, const std::vector<PatchedFile>& patched,
                          const std::map<std::string, std::string>& saves, const std::string& fingerprint) {
    disk.remove(DiskStep::clear_staging, home.staging);
    if (const auto error = disk.make_folder(DiskStep::make_staging, home.staging))
        return with_reason("Couldn't write to the folder " + home.home, error);
    const std::string staging = home.staging + "/";
    for (const auto& [key, path] : files) {
        const std::string name = path.substr(source.size());
        if (const auto error = disk.copy(DiskStep::copy_file, path, staging + name))
            return with_reason("Couldn't copy " + name, error);
    }
    for (const PatchedFile& file : patched)
        if (!disk.write(DiskStep::write_patched, staging + file.name, file.bytes))
            return "Couldn't write " + file.name + ".";
    // A save that cannot be carried over stops the install: the old folder, with it, stays.
    for (const auto& [name, path] : saves) {
        // The save replaces the player's file of that name even where the two differ in case.
        if (const auto same = files.find(lower_case(name)); same != files.end() && same->second.substr(source.size()) != name) {
            std::error_code ignored;
            fs::remove(host_path(staging + same->second.substr(source.size())), ignored);
        }
        if (const auto error = disk.copy(DiskStep::keep_save, path, staging + name))
            return with_reason("Couldn't keep the save " + name, error);
    }
    if (!disk.write(DiskStep::write_marker, staging + marker_name, fingerprint))
        return "Couldn't write install.ok.";
    return {};
}

// The bytes the new folder takes: the player's files as patched, and the saves.
std::uintmax_t bytes_needed(const std::map<std::string, std::string>& files, const std::vector<PatchedFile>& patched,
                            const std::map<std::string, std::string>& saves) {
    std::map<std::string, std::uintmax_t> sizes;
    for (const auto* listing : {&files, &saves})
        for (const auto& [name, path] : *listing) {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(host_path(path), error);
            sizes[lower_case(name)] = error ? 0 : size;
        }
    for (const PatchedFile& file : patched)
        if (!is_save(lower_case(file.name)))
            sizes[lower_case(file.name)] = file.bytes.size();
    std::uintmax_t total = 0;
    for (const auto& [key, size] : sizes)
        total += size;
    return total;
}

// A failure that a full disk explains is told as that: it is what the player can mend.
std::string explain_failure(std::string problem, const std::string& home, std::uintmax_t needed) {
    std::error_code error;
    const fs::space_info space = fs::space(host_path(home), error);
    if (error || space.available >= needed)
        return problem;
    constexpr std::uintmax_t megabyte = 1000 * 1000;
    const auto in_megabytes = [](std::uintmax_t bytes) { return std::to_string((bytes + megabyte - 1) / megabyte); };
    return "There isn't enough free space in " + home + " for the install: it needs " + in_megabytes(needed) +
           " MB, and " + std::to_string(space.available / megabyte) + " MB are free.";
}

// The first name beside the game folder that nothing has: a folder the player named "game.old"
// stays theirs.
std::string free_set_aside_name(const HomeFolders& home) {
    for (int n = 1; n <= set_aside_tries; ++n) {
        const std::string name = n == 1 ? set_aside_name : set_aside_name + ("-" + std::to_string(n));
        if (!path_exists(home.home + name))
            return name;
    }
    return {};
}

// A name an install gives the folder it sets aside; a journal naming anything else is not ours to act on.
bool is_set_aside_name(const std::string& name) {
    if (name == set_aside_name)
        return true;
    const std::string prefix = std::string(set_aside_name) + "-";
    return name.size() > prefix.size() && name.size() <= prefix.size() + 4 && name.starts_with(prefix) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The journal is written before the old folder goes aside and removed once it is gone, so what it
// names was set aside by an install. A failed move puts the old folder back. Windows cannot rename
// a folder over another, so this order serves both systems.
std::string swap_in(const Disk& disk, const HomeFolders& home) {
    const bool had_game = path_exists(home.game);
    const std::string aside_name = had_game ? free_set_aside_name(home) : std::string{};
    if (had_game && aside_name.empty())
        return "Couldn't finish the install: there is no free name beside the game folder to set it aside.";
    const std::string aside = home.home + aside_name;
    if (had_game) {
        if (!disk.write(DiskStep::write_journal, home.journal, aside_name + "\n"))
            return std::string("Couldn't write ") + journal_name + ".";
        if (const auto error = disk.rename(DiskStep::set_aside, home.game, aside)) {
            disk.remove(DiskStep::remove_journal, home.journal);
            return with_reason("Couldn't finish the install", error);
        }
    }
    if (const auto error = disk.rename(DiskStep::move_in, home.staging, home.game)) {
        if (had_game && !disk.rename(DiskStep::put_back, aside, home.game))
            disk.remove(DiskStep::remove_journal, home.journal);
        return with_reason("Couldn't finish the install", error);
    }
    if (had_game) {
        disk.remove_set_aside(aside);
        if (!path_exists(aside))
            disk.remove(DiskStep::remove_journal, home.journal);
    }
    return {};
}

// Empty when nothing of an interrupted install is left, else why not. A folder set aside is put
// back where the game folder is missing; beside a game folder it is removed only when it is a game
// folder (it holds the marker), so a player's folder that took a journal's name since is left.
std::string recover_locked(const Disk& disk, const std::string& home) {
    const HomeFolders folders(home);
    disk.remove(DiskStep::clear_staging, folders.staging);
    std::string journal;
    if (!read_file(folders.journal, journal))
        return {};
    const std::string name = journal.ends_with('\n') ? journal.substr(0, journal.size() - 1) : journal;
    const std::string aside = home + name;
    if (is_set_aside_name(name) && path_exists(aside)) {
        if (!path_exists(folders.game)) {
            if (const auto error = disk.rename(DiskStep::put_back, aside, folders.game))
                return with_reason("The last install was interrupted, and its game folder " + aside +
                                       " could not be put back. Close anything that uses it, then try again",
                                   error);
        } else if (path_exists(aside + "/" + marker_name)) {
            disk.remove_set_aside(aside);
        }
    }
    std::error_code ignored;
    fs::remove(host_path(folders.journal), ignored);
    return {};
}

}  // namespace

void recover_interrupted_install(const std::string& home) {
    const HomeLock lock(home, HomeLock::Kind::exclusive);
    const DiskFault no_fault;
    if (lock.held())
        recover_locked(Disk(no_fault), home);
}

std::string install_game(const std::string& chosen_folder) {
    const std::string home = home_folder();
    if (home.empty())
        return no_home_message;
    return install_game(chosen_folder, {home, patches_folder(), patch_fingerprint()}, {});
}

std::string install_game(const std::string& chosen_folder, const InstallPlaces& places, const DiskFault& fault) {
    std::error_code ignored;
    fs::create_directories(host_path(places.home), ignored);  // a failure shows in taking the lock
    const HomeLock lock(places.home, HomeLock::Kind::exclusive);
    if (!lock.held())
        return lock.error() ? with_reason("Couldn't write to the folder " + places.home, lock.error()) : busy_message;
    const Disk disk(fault);
    if (std::string problem = recover_locked(disk, places.home); !problem.empty())
        return problem;

    const std::string chosen = chosen_folder.empty() || chosen_folder.back() == '/' ? chosen_folder : chosen_folder + "/";
    std::error_code error;
    const std::string source = find_game(chosen, error);
    if (source.empty())
        return error && error != std::errc::no_such_file_or_directory
                   ? with_reason("Couldn't read the folder " + chosen_folder, error)
                   : no_game_message;
    const auto files = list_folder_files(source, error);
    if (error)
        return with_reason("Couldn't read the folder " + source, error);
    std::vector<PatchedFile> patched;
    if (std::string problem = patch_game(files, source, places.patches, patched); !problem.empty())
        return problem;

    const HomeFolders folders(places.home);
    // The copy is only ever read: one inside what the install replaces would go with it.
    if (lies_within(source, folders.game) || lies_within(source, folders.staging))
        return "Your copy in " + source +
               " is inside the game folder, which the install replaces. Move it somewhere else first, then choose it "
               "there.";
    std::map<std::string, std::string> saves;
    if (std::string problem = list_saves(disk, folders, saves); !problem.empty())
        return problem;
    std::string problem = build_staging(disk, folders, files, source, patched, saves, places.fingerprint);
    if (problem.empty())
        problem = swap_in(disk, folders);
    if (!problem.empty()) {
        disk.remove(DiskStep::remove_staging, folders.staging);
        return explain_failure(std::move(problem), places.home, bytes_needed(files, patched, saves));
    }
    return {};
}
