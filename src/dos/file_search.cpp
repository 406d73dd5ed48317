#include "dos/file_search.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "cpu/cpu386.h"
#include "dos/dos_state.h"
#include "dos/guest_names.h"
#include "host_path.h"
#include "state_io.h"

namespace fs = std::filesystem;

namespace {

// The disk transfer area as FindFirst fills it: 43 bytes, attribute at 15h, size at 1Ah, name at 1Eh.
constexpr std::size_t dta_size = 43;
constexpr std::size_t dta_attribute = 0x15;
constexpr std::size_t dta_file_size = 0x1A;
constexpr std::size_t dta_name = 0x1E;
constexpr std::size_t dta_name_length = 12;
constexpr u8 archive_attribute = 0x20;
constexpr u16 volume_label_attribute = 0x08;

// Whole-name glob: '?' takes one character, '*' any run; the dot is an ordinary character.
bool glob_matches(const std::string& name, const std::string& pattern) {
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

// A name FindFirst found: one entry of the data folder itself.
bool plain_name(const std::string& name) {
    const fs::path path = host_path(name);
    return !name.empty() && path == path.filename() && path != "." && path != "..";
}

// The entry for a match: archive attribute, the low 32 bits of its size, its name in upper case.
void fill_dta(Cpu386& cpu, u32 base, const std::string& folder, const std::string& match) {
    std::array<u8, dta_size> dta{};
    dta[dta_attribute] = archive_attribute;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(host_path(folder) / host_path(match), error);
    const u32 size_low = error ? 0 : static_cast<u32>(size);
    for (std::size_t i = 0; i < 4; ++i)
        dta[dta_file_size + i] = static_cast<u8>(size_low >> (8 * i));
    for (std::size_t i = 0; i < std::min(match.size(), dta_name_length); ++i) {
        const char c = match[i];
        dta[dta_name + i] = static_cast<u8>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    for (std::size_t i = 0; i < dta.size(); ++i)
        cpu.write8((base + i) & 0xFFFFF, dta[i]);
}

}  // namespace

void FileSearch::set_dta(u16 segment, u16 offset) {
    dta_segment = segment;
    dta_offset = offset;
}

bool FileSearch::find_first(const std::string& folder, const std::string& pattern, u16 attributes, Cpu386& cpu) {
    // Drive F: has no volume label; every other label request is an ordinary search.
    if ((attributes & volume_label_attribute) && lower_case(pattern.substr(0, 2)) == "f:")
        return false;

    matches.clear();
    next_match = 0;
    const std::string wanted = normalise_pattern(pattern);
    std::error_code error;
    for (fs::directory_iterator it(host_path(folder), error), end; !error && it != end; it.increment(error)) {
        std::error_code kind_error;
        if (!it->is_regular_file(kind_error))
            continue;
        const std::string name = utf8_text(it->path().filename());
        if (!name.empty() && glob_matches(lower_case(name), wanted))  // a name with no UTF-8 form has no DOS name
            matches.push_back(name);
    }
    return find_next(folder, cpu);
}

bool FileSearch::find_next(const std::string& folder, Cpu386& cpu) {
    if (next_match >= matches.size())
        return false;
    fill_dta(cpu, u32{dta_segment} * 16 + dta_offset, folder, matches[next_match++]);
    return true;
}

void FileSearch::serialize_dta(StateIo& io) {
    io.value(dta_segment);
    io.value(dta_offset);
}

void FileSearch::serialize(StateIo& io) {
    io.sequence(matches, most_names, [](StateIo& io, std::string& name) { io.text(name, longest_name); });
    io.require(std::all_of(matches.begin(), matches.end(), plain_name), "a file search");
    u64 at = next_match;
    io.value(at);
    next_match = static_cast<std::size_t>(std::min<u64>(at, matches.size()));
}
