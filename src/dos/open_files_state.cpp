/*
 * Turns the table of open guest files into a list that fits in a saved state, and back into live
 * streams. SavedFiles carries the data between the steps: serialize fills or reads the main list,
 * serialize_past_end handles the optional tail, and on loading reopen checks both lists against
 * each other before it touches by_handle. The handle counter is the exception, as serialize reads
 * it straight into the live object.
 */
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>

#include "dos/dos_state.h"
#include "dos/open_files.h"
#include "host_path.h"
#include "state_io.h"

namespace fs = std::filesystem;

SavedFiles OpenFiles::serialize(StateIo& io, const std::string& data_folder) {
    SavedFiles saved;
    if (!io.loading())
        for (const u16 handle : sorted_keys(by_handle)) {
            const OpenFile& file = by_handle.at(handle);
            std::FILE* stream = file.stream.get();
            const std::int64_t at = host_tell(stream);
            // A failed tell gives a negative position; the file is then saved as standing at 0 and
            // its length is not probed.
            const std::int64_t position = std::max<std::int64_t>(at, 0);
            const fs::path name = host_path(file.host_path).lexically_relative(host_path(data_folder));
            saved.files.push_back({handle, utf8_text(name), file.writable, static_cast<u64>(position)});
            // The stream's own length, put back where it stood: its name may since stand for
            // another file.
            if (at >= 0 && host_seek(stream, 0, SEEK_END)) {
                const std::int64_t size = host_tell(stream);
                host_seek(stream, position, SEEK_SET);
                // A 100-byte file standing at 150 is recorded with size 100; one standing exactly
                // at 100 is not.
                if (size >= 0 && size < position)
                    saved.past_end.push_back({handle, static_cast<u64>(size)});
            }
        }
    std::vector<SavedFiles::File>& files = saved.files;
    io.sequence(files, most_names, [](StateIo& io, SavedFiles::File& f) {
        io.value(f.handle);
        io.text(f.name, longest_name);
        io.value(f.writable);
        io.value(f.position);
    });
    // Strictly rising handles rule out duplicates, which hold would let replace one another. The
    // position limit keeps the signed casts in reopen exact.
    for (std::size_t i = 0; i < files.size(); ++i)
        io.require(files[i].handle >= first_handle && (i == 0 || files[i - 1].handle < files[i].handle) &&
                   files[i].position <= static_cast<u64>(std::numeric_limits<std::int64_t>::max()),
                   "an open file");
    io.value(next_handle);
    return saved;
}

void OpenFiles::serialize_past_end(StateIo& io, SavedFiles& saved, bool later_field_present) {
    // An empty list is still written when a later field follows, since loading tells presence only
    // by whether data remains.
    if (io.loading() ? !io.at_end() : (!saved.past_end.empty() || later_field_present))
        io.sequence(saved.past_end, most_names, [](StateIo& io, SavedFiles::PastEnd& p) {
            io.value(p.handle);
            io.value(p.size);
        });
}

void OpenFiles::reopen(StateIo& io, const SavedFiles& saved,
                       const std::function<std::string(const std::string&)>& resolve) {
    const std::vector<SavedFiles::PastEnd>& past_end = saved.past_end;
    for (std::size_t i = 0; i < past_end.size(); ++i) {
        const auto file = std::find_if(saved.files.begin(), saved.files.end(),
                                       [&](const SavedFiles::File& f) { return f.handle == past_end[i].handle; });
        io.require(file != saved.files.end() && past_end[i].size < file->position &&
                   (i == 0 || past_end[i - 1].handle < past_end[i].handle),
                   "an open file");
    }
    // Leaving before the clear keeps the current streams open when the state is bad.
    if (io.failed())
        return;

    by_handle.clear();
    for (const SavedFiles::File& f : saved.files) {
        const std::string host = resolve(f.name);
        std::FILE* stream = host.empty() ? nullptr : open_host_file(host, f.writable ? "r+b" : "rb");
        if (!stream) {
            io.fail("it had the game's file " + f.name + " open, and the file can't be opened now");
            return;
        }
        // Held before the length checks, so the table owns the stream even if they fail.
        hold(f.handle, stream, host, f.writable);
        const auto past = std::find_if(past_end.begin(), past_end.end(),
                                       [&](const SavedFiles::PastEnd& p) { return p.handle == f.handle; });
        // Saved at 150 with size 100, a file of 120 bytes is accepted; without a past-end entry it
        // would need 150.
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
