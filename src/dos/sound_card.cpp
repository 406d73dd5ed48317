/*
 * Keeps the card's one byte of state, refilled when a reset ends.
 */
#include "dos/sound_card.h"

#include "state_io.h"

void SoundCard::write_reset(u16 value) {
    if ((value & 1) == 0)
        dsp_data = reset_done;
}

void SoundCard::serialize(StateIo& io) { io.value(dsp_data); }
