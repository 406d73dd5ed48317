#pragma once

// Host paths are UTF-8 text in every subsystem (folders end with a separator); this is the one
// place where they become the platform's own form, wide strings on Windows, and come back.
// Guest names reach here as 8-bit DOS bytes: on Windows a byte of 80h or above that is not part
// of UTF-8 names nothing, so such a name is neither found nor created, as on Linux, where any
// bytes make a name.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

// The platform's path for the text. Text that is not UTF-8 (Windows only) becomes a path that
// no file can have there.
std::filesystem::path host_path(const std::string& utf8);
// The UTF-8 text of a path; empty for a Windows name that has none (a lone surrogate).
std::string utf8_text(const std::filesystem::path& path);

// A-Z lowered, every other byte kept: names compare this way on both sides.
std::string lower_case(std::string text);

// The entry for name in folder: the exact name when it exists, else the first entry whose name
// differs from it only in case (the copy on the host may be stored in any case), else empty.
std::filesystem::path find_entry(const std::filesystem::path& folder, const std::string& name);

// A C stream on the host file, or nullptr. Only regular files open: a folder, a FIFO or a device
// never does, and the attempt never blocks. Modes: "rb", "r+b", "wb", "w+b".
std::FILE* open_host_file(const std::string& utf8_path, const char* mode);

// 64-bit positions on every host (a C long is 32 bits on Windows): false or -1 on failure.
bool host_seek(std::FILE* file, std::int64_t offset, int origin);
std::int64_t host_tell(std::FILE* file);

// The whole regular file at path, with the system's reason for a failure. One longer than limit
// is refused before its first byte (file_too_large), as is any that grows past it.
std::error_code read_whole_file(const std::string& path, std::string& bytes,
                                std::uintmax_t limit = std::numeric_limits<std::uintmax_t>::max());
