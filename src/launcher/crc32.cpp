#include "launcher/crc32.h"

// A bit at a time: the installer checks a few files once, so a table buys nothing worth its code.
u32 crc32(std::string_view bytes) {
    u32 crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<u8>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
