/*
 * Serves file requests from host streams: a guest name becomes a host path, the opened stream goes
 * to files, and later calls reach it by the handle that files.keep returned. Searches go to search
 * with the data folder and the processor.
 */
#include <cstdio>

#include "dos/dos_machine.h"
#include "host_path.h"

namespace {

constexpr u16 stdout_handle = 1;
constexpr u16 stderr_handle = 2;

}  // namespace

std::optional<u16> DosMachine::create_file(const std::string& guest_name) {
    const std::string host = resolve_path(guest_name);
    if (trace)
        std::fprintf(stderr, "[DOS] CREATE %s -> %s\n", guest_name.c_str(), host.c_str());
    // Mode w+b empties an existing file and lets the guest read back what it writes.
    return files.keep(open_host_file(host, "w+b"), host, true);
}

std::optional<u16> DosMachine::open_file(const std::string& guest_name, u8 access) {
    const std::string host = resolve_path(guest_name);
    std::FILE* stream = access == 0 ? nullptr : open_host_file(host, "r+b");
    // Taken before the fallback below: a write request (access 1 or 2) on a read-only file still
    // gets a stream, but is kept as not writable.
    const bool writable = stream != nullptr;
    if (!stream)
        stream = open_host_file(host, "rb");  // a file the host keeps read-only still opens
    if (trace)
        std::fprintf(stderr, "[DOS] OPEN(%d) %s -> %s (%s)\n", access, guest_name.c_str(), host.c_str(),
                     stream ? "OK" : "FAIL");
    return files.keep(stream, host, writable);
}

void DosMachine::close_file(u16 handle) { files.close(handle); }

std::optional<std::size_t> DosMachine::read_file(u16 handle, std::span<u8> buffer) {
    return files.read(handle, buffer);
}

std::optional<std::size_t> DosMachine::write_file(u16 handle, std::span<const u8> data) {
    // Checked before files is asked, so output to either device lands on the host's stderr, among
    // the trace lines.
    if (handle == stdout_handle || handle == stderr_handle) {
        std::fwrite(data.data(), 1, data.size(), stderr);
        return data.size();
    }
    return files.write(handle, data);
}

std::optional<u32> DosMachine::seek_file(u16 handle, i32 offset, u8 origin) {
    return files.seek(handle, offset, origin);
}

bool DosMachine::find_first(const std::string& pattern, u16 attributes) {
    if (trace)
        std::fprintf(stderr, "[DOS] FindFirst %s attr=0x%04X\n", pattern.c_str(), attributes);
    return search.find_first(data_folder, pattern, attributes, cpu);
}

bool DosMachine::find_next() { return search.find_next(data_folder, cpu); }

void DosMachine::terminate(u8 code) {
    std::fprintf(stderr, "[DOS] Program terminated with code %u\n", code);
    // Only raises the flag and returns; the exit code goes no further than the message.
    cpu.halted = true;
}
