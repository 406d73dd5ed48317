/*
 * Builds the per-user paths from one home folder and decides whether the installed game matches
 * the patches at hand. An unusable home gives an empty path, which the path builders pass on and
 * the install checks answer with false. Those checks compare the marker in the game folder with a
 * fingerprint of the patch folder, computed once and kept for the run, then look for the game's
 * files.
 */
#include "launcher/folders.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_stdinc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host_path.h"
#include "launcher/crc32.h"

namespace fs = std::filesystem;

namespace {

// Part of the text that markers are compared with: changing it makes existing installs count as
// out of date.
constexpr const char* fingerprint_header = "Quorvex II English patch\n";

bool is_folder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(host_path(path), error);
}

// An empty home must stay empty: adding the name would give a path relative to the working folder.
std::string in_home(const char* name) {
    const std::string home = home_folder();
    return home.empty() ? std::string{} : home + name;
}

}  // namespace

std::string home_folder() {
    if (const char* value = SDL_getenv("QUORVEX_HOME")) {
        std::string home = value;
        std::error_code error;
        if (home.empty())
            return {};
        fs::create_directories(host_path(home), error);
        // The folder itself decides, not the error above, so one that already existed passes.
        if (!is_folder(home))
            return {};
        if (home.back() != '/')
            home += '/';
        return home;
    }
    if (char* pref = SDL_GetPrefPath("Lanternfall", "Quorvex II")) {
        std::string home = pref;
        SDL_free(pref);
        return home;
    }
    return "./";
}

std::string game_folder() { return in_home("game/"); }

bool is_game_folder(const std::string& folder) {
    const std::string game = game_folder();
    if (game.empty() || folder.empty())
        return false;
    std::error_code error;
    // Compares what the paths lead to, so links match; it fails when either is missing.
    if (fs::equivalent(host_path(folder), host_path(game), error))
        return true;
    // An install swapping folders leaves no game folder for a moment: then the names decide.
    const auto named = [](const std::string& path) {
        std::error_code ignored;
        // The empty last part adds a separator, so "x/game" and "x/game/" compare equal.
        return (fs::weakly_canonical(host_path(path), ignored) / "").lexically_normal();
    };
    return named(folder) == named(game);
}

std::string settings_path() { return in_home("launcher.cfg"); }
std::string preferences_path() { return in_home("preferences.cfg"); }
std::string states_folder() { return in_home("states/"); }
std::string screenshots_folder() { return in_home("screenshots/"); }

std::string patches_folder() {
    const char* base_path = SDL_GetBasePath();
    const std::string base = base_path ? base_path : "./";
    for (const std::string& candidate : {base + "patches/", base + "../patches/", std::string("dist/patches/")})
        if (is_folder(candidate))
            return candidate;
    return base + "patches/";
}

bool is_patch_name(const std::string& name) {
    // ".bps" alone fails, as 4 is not above 4; the size test also keeps the subtraction from
    // wrapping.
    constexpr std::size_t suffix = 4;
    return name.size() > suffix && lower_case(name.substr(name.size() - suffix)) == ".bps";
}

std::string fingerprint_of(const std::string& patches) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(host_path(patches), error), end; !error && it != end; it.increment(error))
        names.push_back(utf8_text(it->path().filename()));
    // Directory order is unspecified; without the sort the same patches could give different
    // fingerprints.
    std::sort(names.begin(), names.end());  // byte order: std::string compares as unsigned char
    std::string text = fingerprint_header;
    for (const std::string& name : names) {
        std::string bytes;
        // Subfolders end up here too, since only regular files open.
        if (!read_file(patches + name, bytes))
            continue;
        constexpr std::size_t own_checksum = 4;
        // A 1000-byte patch is summed over its first 996 bytes; other files, and a patch under 4
        // bytes, over all.
        const std::string_view held = is_patch_name(name) && bytes.size() >= own_checksum
                                          ? std::string_view(bytes).substr(0, bytes.size() - own_checksum)
                                          : std::string_view(bytes);
        text += name + " " + std::to_string(crc32(held)) + "\n";
    }
    return text;
}

const std::string& patch_fingerprint() {
    // A function-local static: computed by the first caller while other threads wait for it.
    static const std::string fingerprint = fingerprint_of(patches_folder());
    return fingerprint;
}

bool is_installed() {
    const std::string game = game_folder();
    std::string marker;
    if (game.empty() || !read_file(game + marker_name, marker))
        return false;
    return marker == patch_fingerprint() && holds_game(game);
}

bool needs_update() {
    const std::string game = game_folder();
    // A game folder without a marker is neither installed nor due for an update.
    if (game.empty() || !path_exists(game + marker_name))
        return false;
    return !is_installed();
}

std::map<std::string, std::string> list_folder_files(const std::string& folder) {
    std::error_code ignored;
    return list_folder_files(folder, ignored);
}

std::map<std::string, std::string> list_folder_files(const std::string& folder, std::error_code& error) {
    std::map<std::string, std::string> files;
    error.clear();
    for (fs::directory_iterator it(host_path(folder), error), end; !error && it != end; it.increment(error)) {
        // Kept apart from the listing's error, so one unreadable entry is skipped without ending
        // the loop.
        std::error_code kind_error;
        if (!it->is_regular_file(kind_error))
            continue;
        const std::string name = utf8_text(it->path().filename());
        files[lower_case(name)] = folder + name;
    }
    // A partial listing is dropped, so it cannot pass for a whole one.
    if (error)
        files.clear();
    return files;
}

bool holds_game(const std::string& folder) {
    const auto files = list_folder_files(folder);
    // The keys are lowered, so these names must be lower case.
    return files.contains("qrx.exe") && files.contains("qrxsys.exe") && files.contains("a.cha");
}

bool path_exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(host_path(path), error));
}

// An error code is true on failure, hence the negation; bytes then keeps its old content.
bool read_file(const std::string& path, std::string& bytes) { return !read_whole_file(path, bytes); }

bool write_file(const std::string& path, const std::string& bytes) {
    std::FILE* file = open_host_file(path, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    // Buffered bytes may fail only at the flush or close, as on a full disk. fclose stands first
    // so that it runs even after a failed write.
    return std::fclose(file) == 0 && written && flushed;
}
