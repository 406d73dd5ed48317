#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "fixed_width.h"

class StateIo;

// A guest file held open under a DOS handle. The stream is owned and closed with the entry.
struct OpenFile {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> stream;
    std::string host_path;
    bool writable = false;  // opened for reading and writing, not read-only
};

// The open files as a state carries them: by name inside the data folder, how they were opened
// and where they stood, and for each standing past its end (as DOS lets a seek leave it) its
// length then.
struct SavedFiles {
    struct File {
        u16 handle = 0;
        std::string name;  // as the host spells it
        bool writable = false;
        u64 position = 0;
    };
    struct PastEnd {
        u16 handle = 0;
        u64 size = 0;
    };
    std::vector<File> files;
    std::vector<PastEnd> past_end;
};

// The host files the guest holds open, by DOS handle. Handles 0-4 are the standard devices and
// never name an open file.
class OpenFiles {
public:
    static constexpr u16 first_handle = 5;

    // Takes the host stream as the open file under handle, unbuffered: a buffer would keep serving
    // bytes that another handle has since overwritten.
    void hold(u16 handle, std::FILE* stream, const std::string& host_path, bool writable);
    // Holds the stream under a fresh handle; none, the stream closed, when every handle is taken.
    std::optional<u16> keep(std::FILE* stream, const std::string& host_path, bool writable);
    void close(u16 handle) { by_handle.erase(handle); }
    std::optional<std::size_t> read(u16 handle, std::span<u8> buffer);
    std::optional<std::size_t> write(u16 handle, std::span<const u8> data);
    std::optional<u32> seek(u16 handle, i32 offset, u8 origin);

    // The state's pieces, in the DOS section's order (dos_state.cpp). First the files, named inside
    // data_folder, and the handle counter.
    SavedFiles serialize(StateIo& io, const std::string& data_folder);
    // A field added since at the section's end: present when it, or a later field, has something
    // to say.
    void serialize_past_end(StateIo& io, SavedFiles& saved, bool later_field_present);
    // Loading, once the whole section is read: the lengths checked, then, unless the stream has
    // failed, the files opened again where they stood, each at the host path resolve gives its
    // name. Each must still be as long as its position, or one standing past its end as long as it
    // was then; else the reason is given to io.
    void reopen(StateIo& io, const SavedFiles& saved,
                const std::function<std::string(const std::string&)>& resolve);

    std::unordered_map<u16, OpenFile> by_handle;
    u16 next_handle = first_handle;  // where the search for a free handle starts
};
