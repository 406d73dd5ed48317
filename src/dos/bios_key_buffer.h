#pragma once

#include <deque>
#include <optional>

#include "fixed_width.h"

class StateIo;

// The BIOS keyboard buffer read by INT 16h: key words, the scan code in the high byte and the
// character in the low one.
class BiosKeyBuffer {
public:
    // Queues the key's word; one pressed when the buffer is full is lost (the BIOS beeps).
    void press(u16 key_word);
    std::optional<u16> peek() const;
    std::optional<u16> take();

    void serialize(StateIo& io);

    std::deque<u16> words;
};
