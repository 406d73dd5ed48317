#pragma once

// The CRC-32 that BPS patches (and zip) carry: reflected polynomial 0xEDB88320, register preset to
// all ones and complemented at the end, so no bytes give 0 and "123456789" gives 0xCBF43926.

#include <string_view>

#include "fixed_width.h"

u32 crc32(std::string_view bytes);
