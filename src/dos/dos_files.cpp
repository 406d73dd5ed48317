#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "dos/dos_machine.h"
#include "dos/guest_names.h"
#include "host_path.h"

namespace fs = std::filesystem;

namespace {


// Handles 0-4 are the DOS standard devices and never name an open file.
constexpr u16 first_file_handle = 5;
constexpr std::size_t handles_available = 0x10000 - first_file_handle;

constexpr u16 stdout_handle = 1;
constexpr u16 stderr_handle = 2;

// FindFirst/FindNext disk transfer area: 43 bytes, attribute at 15h, size at 1Ah, name at 1Eh.
constexpr std::size_t dta_size = 43;
constexpr std::size_t dta_attribute = 0x15;
constexpr std::size_t dta_file_size = 0x1A;
constexpr std::size_t dta_name = 0x1E;
constexpr std::size_t dta_name_length = 12;
constexpr u8 archive_attribute = 0x20;
constexpr u16 volume_label_attribute = 0x08;

// Whole-name glob: '?' takes one character, '*' any run; the dot is an ordinary character.
bool matches(const std::string& name, const std::string& pattern) {
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t star = std::string::npos;
    std::size_t mark = 0;
    while (i < name.size()) {
        if (j < pattern.size() && (pattern[j] == '?' || pattern[j] == name[i])) {
            ++i;
            ++j;
        } else if (j < pattern.size() && pattern[j] == '*') {
            star = j++;
            mark = i;
        } else if (star != std::string::npos) {
            j = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    while (j < pattern.size() && pattern[j] == '*')
        ++j;
    return j == pattern.size();
}

// Drive, backslashes and one leading slash go; the search runs in lower case.
std::string normalise_pattern(std::string pattern) {
    pattern = without_drive(std::move(pattern));
    for (char& c : pattern)
        if (c == '\\')
            c = '/';
    if (!pattern.empty() && pattern.front() == '/')
        pattern.erase(0, 1);
    return lower_case(std::move(pattern));
}

u16 take_handle(DosMachine& machine) {
    // After 65531 opens the counter wraps; it then steps over the standard handles and every
    // handle still open, so a number never names two files.
    while (machine.next_handle < first_file_handle || machine.open_files.contains(machine.next_handle))
        ++machine.next_handle;
    return machine.next_handle++;
}

std::optional<u16> keep_open(DosMachine& machine, std::FILE* stream, const std::string& host_path, bool writable) {
    if (!stream)
        return std::nullopt;
    if (machine.open_files.size() >= handles_available) {
        std::fclose(stream);
        return std::nullopt;
    }
    const u16 handle = take_handle(machine);
    machine.hold_file(handle, stream, host_path, writable);
    return handle;
}

void fill_dta(DosMachine& machine, const std::string& match) {
    std::array<u8, dta_size> dta{};
    dta[dta_attribute] = archive_attribute;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(host_path(machine.data_folder) / host_path(match), error);
    const u32 size_low = error ? 0 : static_cast<u32>(size);
    for (std::size_t i = 0; i < 4; ++i)
        dta[dta_file_size + i] = static_cast<u8>(size_low >> (8 * i));
    for (std::size_t i = 0; i < std::min(match.size(), dta_name_length); ++i) {
        const char c = match[i];
        dta[dta_name + i] = static_cast<u8>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    const u32 base = u32{machine.dta_segment} * 16 + machine.dta_offset;
    for (std::size_t i = 0; i < dta.size(); ++i)
        machine.cpu.write8((base + i) & 0xFFFFF, dta[i]);
}

}  // namespace

void DosMachine::hold_file(u16 handle, std::FILE* stream, const std::string& host_path, bool writable) {
    std::setvbuf(stream, nullptr, _IONBF, 0);
    open_files.insert_or_assign(handle,
                                OpenFile{std::unique_ptr<std::FILE, OpenFile::Closer>(stream), host_path, writable});
}

std::optional<u16> DosMachine::create_file(const std::string& guest_name) {
    const std::string host = resolve_path(guest_name);
    if (trace)
        std::fprintf(stderr, "[DOS] CREATE %s -> %s\n", guest_name.c_str(), host.c_str());
    return keep_open(*this, open_host_file(host, "w+b"), host, true);
}

std::optional<u16> DosMachine::open_file(const std::string& guest_name, u8 access) {
    const std::string host = resolve_path(guest_name);
    std::FILE* stream = access == 0 ? nullptr : open_host_file(host, "r+b");
    const bool writable = stream != nullptr;
    if (!stream)
        stream = open_host_file(host, "rb");  // a file the host keeps read-only still opens
    if (trace)
        std::fprintf(stderr, "[DOS] OPEN(%d) %s -> %s (%s)\n", access, guest_name.c_str(), host.c_str(),
                     stream ? "OK" : "FAIL");
    return keep_open(*this, stream, host, writable);
}

void DosMachine::close_file(u16 handle) { open_files.erase(handle); }

std::optional<std::size_t> DosMachine::read_file(u16 handle, std::span<u8> buffer) {
    const auto file = open_files.find(handle);
    if (file == open_files.end())
        return std::nullopt;
    std::FILE* stream = file->second.stream.get();
    // An earlier read's end of file must not hide what another handle has written since: a
    // positioning call clears it, and on Windows also the run-time's own notion of the end.
    host_seek(stream, 0, SEEK_CUR);
    return std::fread(buffer.data(), 1, buffer.size(), stream);
}

std::optional<std::size_t> DosMachine::write_file(u16 handle, std::span<const u8> data) {
    if (handle == stdout_handle || handle == stderr_handle) {
        std::fwrite(data.data(), 1, data.size(), stderr);
        return data.size();
    }
    const auto file = open_files.find(handle);
    if (file == open_files.end())
        return std::nullopt;
    if (data.empty())
        return 0;
    std::FILE* stream = file->second.stream.get();
    host_seek(stream, 0, SEEK_CUR);  // C asks for a positioning call between a read and a write
    const std::size_t written = std::fwrite(data.data(), 1, data.size(), stream);
    std::fflush(stream);
    std::clearerr(stream);  // a refused write to a read-only stream must not poison later reads
    return written;
}

std::optional<u32> DosMachine::seek_file(u16 handle, i32 offset, u8 origin) {
    const auto file = open_files.find(handle);
    if (file == open_files.end())
        return std::nullopt;
    std::FILE* stream = file->second.stream.get();
    // A position is 32 bits to the guest: a seek that would leave 0-FFFFFFFFh is refused like one
    // before the start, keeping the position, which is reported. The host's then never differs
    // from the one the guest was told.
    const std::int64_t current = host_tell(stream);
    std::int64_t base = origin == 0 ? 0 : current;
    if (origin != 0 && origin != 1 && host_seek(stream, 0, SEEK_END)) {
        base = host_tell(stream);
        host_seek(stream, current, SEEK_SET);
    }
    const std::int64_t target = base + offset;
    if (target >= 0 && target <= std::int64_t{0xFFFFFFFF})
        host_seek(stream, target, SEEK_SET);
    return static_cast<u32>(host_tell(stream));
}

bool DosMachine::find_first(const std::string& pattern, u16 attributes) {
    if (trace)
        std::fprintf(stderr, "[DOS] FindFirst %s attr=0x%04X\n", pattern.c_str(), attributes);
    // Drive F: has no volume label; every other label request is an ordinary search.
    if ((attributes & volume_label_attribute) && lower_case(pattern.substr(0, 2)) == "f:")
        return false;

    find_matches.clear();
    find_index = 0;
    const std::string wanted = normalise_pattern(pattern);
    std::error_code error;
    for (fs::directory_iterator it(host_path(data_folder), error), end; !error && it != end; it.increment(error)) {
        std::error_code kind_error;
        if (!it->is_regular_file(kind_error))
            continue;
        const std::string name = utf8_text(it->path().filename());
        if (!name.empty() && matches(lower_case(name), wanted))  // a name with no UTF-8 form has no DOS name
            find_matches.push_back(name);
    }
    return find_next();
}

bool DosMachine::find_next() {
    if (find_index >= find_matches.size())
        return false;
    fill_dta(*this, find_matches[find_index++]);
    return true;
}

std::optional<u16> DosMachine::allocate_memory(u16 paragraphs) {
    if (u32{next_segment} + paragraphs > arena_end_segment)
        return std::nullopt;
    const u16 segment = next_segment;
    next_segment = static_cast<u16>(next_segment + paragraphs);
    return segment;
}

void DosMachine::terminate(u8 code) {
    std::fprintf(stderr, "[DOS] Program terminated with code %u\n", code);
    cpu.halted = true;
}
