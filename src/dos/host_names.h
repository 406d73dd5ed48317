#pragma once

// Guest names are 8-bit DOS names, classified and case-converted in the C locale byte by byte;
// host paths are UTF-8 text, handed to the file system in the platform's own form.

#include <cstdio>
#include <filesystem>
#include <string>

bool is_dos_letter(char c);
std::string lower_case(std::string text);
// "C:NAME" -> "NAME": every drive letter means the game folder.
std::string without_drive(std::string name);

std::filesystem::path host_path(const std::string& utf8);
std::string utf8_text(const std::filesystem::path& path);

// The entry for name in folder: the exact name when it exists, else the first entry whose name
// differs from it only in case (the copy on the host may be stored in any case), else empty.
std::filesystem::path find_entry(const std::filesystem::path& folder, const std::string& name);

// A C stream on the host file, or nullptr; folders never open, though some hosts would let a read
// stream through.
std::FILE* open_host_file(const std::string& utf8_path, const char* mode);
