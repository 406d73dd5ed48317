/*
 * Builds a temporary tree with a game folder and an outside folder, and checks that work done
 * through the first leaves the second alone. The constructor writes the outside file once and
 * reset rebuilds only the game folder, so damage outside stays visible to outside_untouched after
 * later resets. The process id in the name keeps parallel processes apart.
 */
#include "scratch_folder.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view victim_contents = "outside the game folder: never to be touched";

// A song with one voice of two notes, and a voice clip of four samples at 11 kHz, for the game's
// sound services to load.
std::string song() {
    std::string bytes = "FMU1\x78";
    bytes.resize(56, '\0');
    // Both tables hold 16-bit little-endian offsets. The high bytes stay zero, as do the other
    // voices' starts, which play_music takes as unused.
    bytes[16] = bytes[36] = 56;  // voice 0 starts and loops at 56
    return bytes + "\x3C\x18\x40\x18\xFF";
}

std::string voice_clip() {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes that would end a plain C string. Block length 6 covers
    // time constant, codec and four samples; 0xA6 is 166, and 1,000,000 / (256 - 166) gives 11,111
    // Hz.
    return "Creative Voice File\x1A\x1A\x00\x0A\x01\x29\x11"s  // the first block at 26
           "\x01\x06\x00\x00\xA6\x00\x80\x90\x70\x80"s        // sound data: 11 kHz, 4 samples
           "\x00"s;                                                // terminator
}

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
    write_file(game_ / "FM01.FMU", song());
    write_file(game_ / "B_01.VOC", voice_clip());
    fs::create_symlink("DATA.DAT", game_ / "INLINK.DAT");
    fs::create_directory_symlink("SUB", game_ / "SUBLINK");
    fs::create_symlink("../outside/VICTIM.DAT", game_ / "OUTFILE.DAT");
    fs::create_directory_symlink("../outside", game_ / "OUTDIR");
    fs::create_symlink("../outside/GONE.DAT", game_ / "GONE.DAT");
    fs::create_symlink(outside_ / "VICTIM.DAT", game_ / "ABSOUT.DAT");
    // Written last, so a name that is already a link writes through to its target.
    for (const auto& [name, contents] : files)
        write_file(game_ / name, contents);
}

bool ScratchFolder::outside_untouched() const {
    std::error_code error;
    auto entries = fs::directory_iterator(outside_, error);
    if (error || std::distance(entries, fs::directory_iterator{}) != 1)
        return false;
    const fs::path victim = outside_ / "VICTIM.DAT";
    // symlink_status does not follow links, so a link put in the file's place fails even if its
    // contents match.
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
