#pragma once

#include <cstdint>

// The prefixes of the instruction being run: four bytes side by side, so starting an instruction
// sets them with one store.
struct InsnPrefixes {
    std::int8_t seg_override = -1;
    bool opsize32 = false;
    bool addrsize32 = false;
    std::int8_t rep_mode = 0;  // 0 none, 1 F2h (REPNE), 2 F3h (REP/REPE)
};
