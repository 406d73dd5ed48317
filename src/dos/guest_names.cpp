/*
 * Recognises ASCII letters by range and strips a single leading drive prefix from names.
 */
#include "dos/guest_names.h"

bool is_dos_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string without_drive(std::string name) {
    if (name.size() >= 2 && is_dos_letter(name[0]) && name[1] == ':')
        name.erase(0, 2);
    return name;
}
