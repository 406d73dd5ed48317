#include <algorithm>
#include <filesystem>
#include <string_view>

#include "dos/dos_machine.h"
#include "dos/guest_names.h"
#include "host_path.h"

namespace fs = std::filesystem;

namespace {

// White space of the C locale: space, tab, line feed, vertical tab, form feed, carriage return.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Drive, backslashes, leading slashes, one "game/" prefix and trailing white space go; what is
// left is the name relative to the game folder, the form the remap table is keyed by.
std::string normalise(std::string name) {
    name = without_drive(std::move(name));
    for (char& c : name)
        if (c == '\\')
            c = '/';
    while (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    if (lower_case(name.substr(0, 5)) == "game/")
        name.erase(0, 5);
    while (!name.empty() && is_space(name.back()))
        name.pop_back();
    return name;
}

// Some hosts drop trailing dots and spaces from a component, so "..." or ".. " climbs as "..".
bool climbs(std::string_view component) {
    return component.find_first_not_of(". ") == std::string_view::npos &&
           std::count(component.begin(), component.end(), '.') >= 2;
}

// A name stays inside the game folder only as a plain relative path: no leading separator, no
// ':' anywhere (a drive, a UNC or device prefix, or a stream on some hosts) and no component that
// climbs. Backslashes count as separators here because a remap replacement keeps its own and
// some hosts honour them, so the rule is the same on every host.
bool stays_inside(std::string_view name) {
    constexpr std::string_view separators = "/\\";
    if (name.find(':') != std::string_view::npos || name.find_first_of(separators) == 0)
        return false;
    for (std::size_t start = 0;;) {
        const std::size_t end = name.find_first_of(separators, start);
        if (climbs(name.substr(start, end - start)))
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

// The text of a name stays inside; links must too. The real location of what the path reaches,
// or of the folder a new file would be made in, lies in the game folder's real location (which
// may itself be reached through a link). A link that leads nowhere could create a file wherever
// it points, so it reaches nothing.
bool really_inside(const fs::path& folder, const fs::path& path) {
    std::error_code error;
    const fs::path root = fs::canonical(folder, error);
    if (error)
        return true;  // no game folder: nothing in it opens anyway
    const bool link = fs::is_symlink(fs::symlink_status(path, error));
    const fs::path real = link ? fs::canonical(path, error) : fs::weakly_canonical(path, error);
    if (error)
        return false;
    return std::mismatch(root.begin(), root.end(), real.begin(), real.end()).first == root.end();
}

}  // namespace

std::string DosMachine::resolve_path(const std::string& guest_name) const {
    std::string name = normalise(guest_name);
    if (const auto replacement = remap.find(lower_case(name)); replacement != remap.end())
        name = replacement->second;
    if (!stays_inside(name))
        return {};

    // The installation chose the case of the host names; DOS names ignore it. A name not found
    // keeps its own case, for a file about to be created.
    const fs::path folder = host_path(data_folder);
    const fs::path found = find_entry(folder, name);
    const fs::path path = found.empty() ? folder / host_path(name) : found;
    return really_inside(folder, path) ? utf8_text(path) : std::string{};
}
