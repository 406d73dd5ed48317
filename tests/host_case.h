#pragma once

// Host paths as the host compares them: either separator, and on Windows, whose file systems
// ignore case, any spelling. There a lookup may answer in the spelling it was asked rather than
// the stored one, and both name the same file.

#include <filesystem>
#include <string>

#include "host_path.h"

inline std::filesystem::path as_host_compares(std::string text) {
#ifdef _WIN32
    text = lower_case(std::move(text));
#endif
    return host_path(text);
}
