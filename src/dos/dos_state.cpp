#include <algorithm>
#include <filesystem>

#include "dos/dos_machine.h"
#include "host_path.h"

namespace fs = std::filesystem;

namespace {

// Far above anything the game holds; a state claiming more is refused before anything is made.
constexpr std::size_t most_names = 65536;
constexpr std::size_t longest_name = 4096;
constexpr std::size_t most_queued = 65536;
constexpr std::size_t most_ems_bytes = std::size_t{512} * 0x4000;

// The keys of a map in ascending order: the same machine always saves the same bytes.
template <typename Map>
std::vector<typename Map::key_type> sorted_keys(const Map& map) {
    std::vector<typename Map::key_type> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

struct SavedFile {
    u16 handle = 0;
    std::string name;  // inside the data folder, as the host spells it
    bool writable = false;
    u64 position = 0;
};

}  // namespace

void DosMachine::serialize(StateIo& io) {
    // Open files: saved by name and position, opened again on load.
    std::vector<SavedFile> files;
    if (!io.loading())
        for (const u16 handle : sorted_keys(open_files)) {
            const OpenFile& file = open_files.at(handle);
            const std::int64_t position = host_tell(file.stream.get());
            const fs::path name = host_path(file.host_path).lexically_relative(host_path(data_folder));
            files.push_back({handle, utf8_text(name), file.writable, static_cast<u64>(std::max<std::int64_t>(position, 0))});
        }
    io.sequence(files, most_names, [](StateIo& io, SavedFile& f) {
        io.value(f.handle);
        io.text(f.name, longest_name);
        io.value(f.writable);
        io.value(f.position);
    });
    if (io.loading() && !io.failed()) {
        // The names are the host's own, after any remap: looked up with none.
        std::map<std::string, std::string> remaps;
        std::swap(remaps, remap);
        open_files.clear();
        for (const SavedFile& f : files) {
            const std::string host = resolve_path(f.name);
            std::FILE* stream = host.empty() ? nullptr : open_host_file(host, f.writable ? "r+b" : "rb");
            if (!stream) {
                io.fail("The state had the game's file " + f.name + " open, and it can't be opened now.");
                break;
            }
            hold_file(f.handle, stream, host, f.writable);
            const bool sized = host_seek(stream, 0, SEEK_END);
            if (!sized || host_tell(stream) < static_cast<std::int64_t>(f.position) ||
                !host_seek(stream, static_cast<std::int64_t>(f.position), SEEK_SET)) {
                io.fail("The state had the game's file " + f.name + " open at byte " + std::to_string(f.position) +
                        ", and it is shorter now.");
                break;
            }
        }
        std::swap(remaps, remap);
    }
    io.value(next_handle);
    io.value(next_segment);
    io.value(dta_segment);
    io.value(dta_offset);
    io.sequence(find_matches, most_names, [](StateIo& io, std::string& name) { io.text(name, longest_name); });
    u64 find_at = find_index;
    io.value(find_at);
    find_index = static_cast<std::size_t>(std::min<u64>(find_at, find_matches.size()));

    // Expanded memory.
    std::vector<u16> ems_keys = sorted_keys(ems_handles);
    if (io.loading())
        ems_handles.clear();
    std::size_t ems_bytes = 0;
    io.sequence(ems_keys, most_names, [&](StateIo& io, u16& key) {
        io.value(key);
        EmsHandle& h = ems_handles[key];
        io.value(h.allocated);
        io.vector(h.pages, most_ems_bytes);
        ems_bytes += h.pages.size();
        if (ems_bytes > most_ems_bytes)
            io.fail();
    });
    io.value(next_ems_handle);
    io.array(frame_handle);
    io.array(frame_page);

    // Mouse driver and its callback.
    io.value(mouse_x);
    io.value(mouse_y);
    io.value(mouse_buttons);
    io.value(x_min);
    io.value(x_max);
    io.value(y_min);
    io.value(y_max);
    io.value(callback_mask);
    io.value(callback_segment);
    io.value(callback_offset);
    io.value(in_callback);
    io.sequence(mouse_events, most_queued, [](StateIo& io, MouseEvent& e) {
        io.value(e.x);
        io.value(e.y);
        io.value(e.buttons);
        io.value(e.condition);
    });

    // Keyboard controller, BIOS key buffer, sound card data port.
    io.sequence(scan_codes, most_queued, [](StateIo& io, u8& code) { io.value(code); });
    io.value(last_scan_code);
    io.sequence(bios_keys, most_queued, [](StateIo& io, u16& key) { io.value(key); });
    io.value(dsp_data);

    // Remaps last: the open files above were found without them.
    std::vector<std::pair<std::string, std::string>> remaps(remap.begin(), remap.end());
    io.sequence(remaps, most_names, [](StateIo& io, std::pair<std::string, std::string>& r) {
        io.text(r.first, longest_name);
        io.text(r.second, longest_name);
    });
    if (io.loading())
        remap = std::map<std::string, std::string>(remaps.begin(), remaps.end());
}
