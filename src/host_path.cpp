#include "host_path.h"

#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

fs::path host_path(const std::string& utf8) {
    try {
        return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
    } catch (const std::exception&) {
        // Only Windows converts, and it refuses "?" in any name: nothing is found or made there.
        return fs::path("?");
    }
}

std::string utf8_text(const fs::path& path) {
    try {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    } catch (const std::exception&) {
        return {};
    }
}

std::string lower_case(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

fs::path find_entry(const fs::path& folder, const std::string& name) {
    const fs::path exact = folder / host_path(name);
    std::error_code error;
    if (fs::exists(fs::symlink_status(exact, error)))
        return exact;
    const std::string wanted = lower_case(name);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (lower_case(utf8_text(it->path().filename())) == wanted)
            return it->path();
    }
    return {};
}

std::FILE* open_host_file(const std::string& utf8_path, const char* mode) {
    if (utf8_path.empty())
        return nullptr;
    const fs::path path = host_path(utf8_path);
    std::error_code error;
    if (fs::is_directory(path, error))
        return nullptr;
#ifdef _WIN32
    const std::wstring wide_mode(mode, mode + std::strlen(mode));
    return _wfopen(path.c_str(), wide_mode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}
