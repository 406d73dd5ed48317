/*
 * Turns names into host files: names are compared in ASCII lower case, paths cross between UTF-8
 * bytes and the platform's path type, and folders are turned away before a stream is opened. A
 * failed lookup gives an empty path and a failed open a null stream.
 */
#include "dos/host_names.h"

#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

bool is_dos_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string lower_case(std::string text) {
    // Bytes outside A to Z, those of multi-byte UTF-8 characters included, pass unchanged.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string without_drive(std::string name) {
    if (name.size() >= 2 && is_dos_letter(name[0]) && name[1] == ':')
        name.erase(0, 2);
    return name;
}

fs::path host_path(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string utf8_text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path find_entry(const fs::path& folder, const std::string& name) {
    const fs::path exact = folder / host_path(name);
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is missing still counts as the
    // exact entry.
    if (fs::exists(fs::symlink_status(exact, error)))
        return exact;
    const std::string wanted = lower_case(name);
    // A folder that cannot be read sets error, which ends the loop before the first entry.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (lower_case(utf8_text(it->path().filename())) == wanted)
            return it->path();
    }
    return {};
}

std::FILE* open_host_file(const std::string& utf8_path, const char* mode) {
    if (utf8_path.empty())
        return nullptr;
    std::error_code error;
    if (fs::is_directory(host_path(utf8_path), error))
        return nullptr;
#ifdef _WIN32
    const std::wstring wide_mode(mode, mode + std::strlen(mode));
    return _wfopen(host_path(utf8_path).c_str(), wide_mode.c_str());
#else
    return std::fopen(utf8_path.c_str(), mode);
#endif
}
