#pragma once

// The IP trace: the registers and the bytes at DS:DI, printed to standard error before each
// instruction at one of the traced addresses.

#include <span>

#include "cpu/cpu386.h"

// Prints the register and DS:DI lines once for each trace address equal to CS*16+IP.
void trace_instruction(const Cpu386& cpu, std::span<const u32> trace_ips, int frame_index);
