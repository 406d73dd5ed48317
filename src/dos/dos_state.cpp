#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>

#include "dos/dos_machine.h"
#include "dos/dos_state.h"
#include "host_path.h"

namespace fs = std::filesystem;

namespace {

// What the services hand out: file handles from 5 (0-4 are the standard devices), arena segments
// from 8000h.
constexpr u16 first_file_handle = 5;
constexpr u16 arena_start_segment = 0x8000;

struct SavedFile {
    u16 handle = 0;
    std::string name;  // inside the data folder, as the host spells it
    bool writable = false;
    u64 position = 0;
};

// A file standing past its end, as DOS lets a seek leave it, and its length then.
struct PastEnd {
    u16 handle = 0;
    u64 size = 0;
};

// A name FindFirst found: one entry of the data folder itself.
bool plain_name(const std::string& name) {
    const fs::path path = host_path(name);
    return !name.empty() && path == path.filename() && path != "." && path != "..";
}

// The files opened again where they stood. Each must still be as long as its position, or one
// standing past its end as long as it was then; else the reason is given to io.
void reopen_files(DosMachine& machine, StateIo& io, const std::vector<SavedFile>& files,
                  const std::vector<PastEnd>& past_end) {
    machine.open_files.clear();
    for (const SavedFile& f : files) {
        const std::string host = machine.resolve_path(f.name);
        std::FILE* stream = host.empty() ? nullptr : open_host_file(host, f.writable ? "r+b" : "rb");
        if (!stream) {
            io.fail("it had the game's file " + f.name + " open, and the file can't be opened now");
            return;
        }
        machine.hold_file(f.handle, stream, host, f.writable);
        const auto past = std::find_if(past_end.begin(), past_end.end(),
                                       [&](const PastEnd& p) { return p.handle == f.handle; });
        const u64 least = past != past_end.end() ? past->size : f.position;
        const bool sized = host_seek(stream, 0, SEEK_END);
        if (!sized || host_tell(stream) < static_cast<std::int64_t>(least) ||
            !host_seek(stream, static_cast<std::int64_t>(f.position), SEEK_SET)) {
            io.fail(past != past_end.end() ? "it had the game's file " + f.name + " open when the file was " +
                                                 std::to_string(least) + " bytes long, and the file is shorter now"
                                           : "it had the game's file " + f.name + " open at byte " +
                                                 std::to_string(f.position) + ", and the file is shorter now");
            return;
        }
    }
}

}  // namespace

void DosMachine::serialize(StateIo& io) {
    // Open files: saved by name and position, opened again once the rest is read.
    std::vector<SavedFile> files;
    std::vector<PastEnd> past_end;
    if (!io.loading())
        for (const u16 handle : sorted_keys(open_files)) {
            const OpenFile& file = open_files.at(handle);
            std::FILE* stream = file.stream.get();
            const std::int64_t at = host_tell(stream);
            const std::int64_t position = std::max<std::int64_t>(at, 0);
            const fs::path name = host_path(file.host_path).lexically_relative(host_path(data_folder));
            files.push_back({handle, utf8_text(name), file.writable, static_cast<u64>(position)});
            // The stream's own length, put back where it stood: its name may since stand for
            // another file.
            if (at >= 0 && host_seek(stream, 0, SEEK_END)) {
                const std::int64_t size = host_tell(stream);
                host_seek(stream, position, SEEK_SET);
                if (size >= 0 && size < position)
                    past_end.push_back({handle, static_cast<u64>(size)});
            }
        }
    io.sequence(files, most_names, [](StateIo& io, SavedFile& f) {
        io.value(f.handle);
        io.text(f.name, longest_name);
        io.value(f.writable);
        io.value(f.position);
    });
    for (std::size_t i = 0; i < files.size(); ++i)
        io.require(files[i].handle >= first_file_handle && (i == 0 || files[i - 1].handle < files[i].handle) &&
                   files[i].position <= static_cast<u64>(std::numeric_limits<std::int64_t>::max()),
                   "an open file");
    io.value(next_handle);
    io.value(next_segment);
    io.value(dta_segment);
    io.value(dta_offset);
    io.require(next_segment >= arena_start_segment && next_segment <= arena_end_segment, "a memory arena");
    io.sequence(find_matches, most_names, [](StateIo& io, std::string& name) { io.text(name, longest_name); });
    io.require(std::all_of(find_matches.begin(), find_matches.end(), plain_name), "a file search");
    u64 find_at = find_index;
    io.value(find_at);
    find_index = static_cast<std::size_t>(std::min<u64>(find_at, find_matches.size()));

    ems.serialize(io);
    mouse.serialize(io);
    keyboard.serialize(io);
    bios_keys.serialize(io);
    sound_card.serialize(io);

    std::vector<std::pair<std::string, std::string>> remaps(remap.begin(), remap.end());
    io.sequence(remaps, most_names, [](StateIo& io, std::pair<std::string, std::string>& r) {
        io.text(r.first, longest_name);
        io.text(r.second, longest_name);
    });

    // Fields added since, each at the end: present when it or a later one has something to say,
    // so a state that needs none reads as before, in older runtimes too, and an older state
    // lacks them. First the length of each file standing past its end, then the keys the guest
    // holds (unknown in an older state: none).
    if (io.loading() ? !io.at_end() : (!past_end.empty() || keyboard.holds_keys()))
        io.sequence(past_end, most_names, [](StateIo& io, PastEnd& p) {
            io.value(p.handle);
            io.value(p.size);
        });
    keyboard.serialize_held(io);
    for (std::size_t i = 0; i < past_end.size(); ++i) {
        const auto file = std::find_if(files.begin(), files.end(),
                                       [&](const SavedFile& f) { return f.handle == past_end[i].handle; });
        io.require(file != files.end() && past_end[i].size < file->position &&
                   (i == 0 || past_end[i - 1].handle < past_end[i].handle),
                   "an open file");
    }

    if (io.loading()) {
        // The names are the host's own, after any remap: looked up with none.
        remap.clear();
        if (!io.failed())
            reopen_files(*this, io, files, past_end);
        remap = std::map<std::string, std::string>(remaps.begin(), remaps.end());
    }
}
