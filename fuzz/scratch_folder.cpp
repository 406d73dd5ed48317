#include "scratch_folder.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view victim_contents = "outside the game folder: never to be touched";

void write_file(const fs::path& path, std::string_view contents) {
    std::ofstream(path, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

}  // namespace

ScratchFolder::ScratchFolder()
    : root_(fs::temp_directory_path() / ("quorvex-fuzz-" + std::to_string(getpid()))),
      game_(root_ / "game"),
      outside_(root_ / "outside") {
    fs::remove_all(root_);
    fs::create_directories(outside_);
    write_file(outside_ / "VICTIM.DAT", victim_contents);
    reset();
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void ScratchFolder::reset(const Files& files) {
    fs::remove_all(game_);  // links go, never what they lead to
    fs::create_directories(game_ / "SUB");
    write_file(game_ / "DATA.DAT", "0123456789");
    write_file(game_ / "SUB" / "INNER.DAT", "inner");
    fs::create_symlink("DATA.DAT", game_ / "INLINK.DAT");
    fs::create_directory_symlink("SUB", game_ / "SUBLINK");
    fs::create_symlink("../outside/VICTIM.DAT", game_ / "OUTFILE.DAT");
    fs::create_directory_symlink("../outside", game_ / "OUTDIR");
    fs::create_symlink("../outside/GONE.DAT", game_ / "GONE.DAT");
    fs::create_symlink(outside_ / "VICTIM.DAT", game_ / "ABSOUT.DAT");
    for (const auto& [name, contents] : files)
        write_file(game_ / name, contents);
}

bool ScratchFolder::outside_untouched() const {
    std::error_code error;
    auto entries = fs::directory_iterator(outside_, error);
    if (error || std::distance(entries, fs::directory_iterator{}) != 1)
        return false;
    const fs::path victim = outside_ / "VICTIM.DAT";
    if (!fs::is_regular_file(fs::symlink_status(victim, error)))
        return false;
    std::ifstream in(victim, std::ios::binary);
    const std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return contents == victim_contents;
}

ScratchFolder& scratch_folder() {
    static ScratchFolder folder;
    return folder;
}
