#pragma once

// Guest names are 8-bit DOS names, classified byte by byte in the C locale.

#include <string>

bool is_dos_letter(char c);
// "C:NAME" -> "NAME": every drive letter means the game folder.
std::string without_drive(std::string name);
