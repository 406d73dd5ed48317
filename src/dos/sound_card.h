#pragma once

#include "fixed_width.h"

class StateIo;

// The sound card as the game's detection sees it at base 220h: its data port answers what the
// last reset left there.
class SoundCard {
public:
    static constexpr u8 reset_done = 0xAA;

    // A reset pulse ends with bit 0 clear; the card then has AAh ready.
    void write_reset(u16 value);
    u8 read_data() const { return dsp_data; }

    void serialize(StateIo& io);

    u8 dsp_data = reset_done;
};
