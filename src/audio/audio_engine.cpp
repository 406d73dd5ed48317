/*
 * Finds a game's sound file by name and reads one whole into memory, within a size limit the
 * caller sets.
 */
#include "audio/audio_engine.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "host_path.h"

namespace fs = std::filesystem;

// The game asks in upper case.
std::string AudioEngine::find_file(const std::string& name) const {
    const fs::path found = find_entry(host_path(data_folder), name);
    return found.empty() ? std::string{} : utf8_text(found);
}

// False with bytes untouched when the file can't be opened or measured or is longer than limit;
// after a read error bytes holds whatever came before it.
bool AudioEngine::read_whole_file(const std::string& path, std::vector<u8>& bytes, std::size_t limit) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(open_host_file(path, "rb"), std::fclose);
    if (!file || !host_seek(file.get(), 0, SEEK_END))
        return false;
    const std::int64_t size = host_tell(file.get());
    if (size < 0 || static_cast<std::uint64_t>(size) > limit || !host_seek(file.get(), 0, SEEK_SET))
        return false;
    bytes.clear();
    u8 chunk[65536];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + count);
    return !std::ferror(file.get());
}
