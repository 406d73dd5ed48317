// Guest path resolution over a game folder holding links that lead out. Input: a guest name, and
// after a NUL byte, if there is one, a remap replacement for that name. A resolved path must lie
// inside the game folder both as text and by its real location, links resolved. The name is then
// created, opened, written and removed through the DOS services; the folder beside the game
// folder must stay as it was.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz_machine.h"
#include "host_path.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

bool starts_with(const fs::path& path, const fs::path& prefix) {
    return std::mismatch(prefix.begin(), prefix.end(), path.begin(), path.end()).first == prefix.end();
}

bool inside(const fs::path& game, const std::string& resolved) {
    const fs::path path = host_path(resolved);
    if (!starts_with(path.lexically_normal(), game.lexically_normal()))
        return false;
    std::error_code error;
    const fs::path real = fs::weakly_canonical(path, error);
    return error || starts_with(real, fs::canonical(game));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string name = input.substr(0, nul);

    ScratchFolder& folder = scratch_folder();
    folder.reset();
    const auto m = make_fuzz_machine();
    DosMachine& dos = m->machine;
    dos.data_folder = folder.game_text();
    if (nul != std::string::npos)
        dos.remap[lower_case(name)] = input.substr(nul + 1);

    const std::string resolved = dos.resolve_path(name);
    if (!resolved.empty() && !inside(folder.game(), resolved)) {
        std::fprintf(stderr, "[paths] \"%s\" resolved outside the game folder: %s\n", name.c_str(), resolved.c_str());
        __builtin_trap();
    }
    for (const bool create : {false, true}) {
        const auto handle = create ? dos.create_file(name) : dos.open_file(name, 2);
        if (!handle)
            continue;
        const u8 bytes[] = {'x', 'y'};
        dos.write_file(*handle, bytes);
        dos.close_file(*handle);
    }
    if (!folder.outside_untouched()) {
        std::fprintf(stderr, "[paths] opening or creating \"%s\" changed the folder outside\n", name.c_str());
        __builtin_trap();
    }
    return 0;
}
