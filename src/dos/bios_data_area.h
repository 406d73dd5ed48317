#pragma once

// Words of the BIOS data area at 0040:0000 that more than one service reads or writes.

#include "fixed_width.h"

// The timer tick count at 0040:0050, counted by the timer interrupt. The machine's own increment
// goes straight to memory; a guest's read of it is how the game polls the clock.
inline constexpr u32 bios_tick_word = 0x450;
