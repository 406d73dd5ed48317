#pragma once

#include <bitset>
#include <deque>

#include "fixed_width.h"

class StateIo;

// The keyboard controller behind ports 60h and 64h: the scan codes waiting for the keyboard
// interrupt, a make code per press and the same code with bit 7 set per release.
class KeyboardController {
public:
    // A press (or a typematic repeat) or a release of the key with this scan code.
    void key_event(u8 scan_code, bool pressed);
    // The break code of every key the guest holds: a loaded game learns the keys it held are up.
    void release_keys();
    bool scancode_pending() const { return !scan_codes.empty(); }
    // The controller keeps presenting its last byte until the next one arrives.
    u8 take_scan_code();
    bool holds_keys() const { return keys_down.any(); }

    // The state's pieces, in the DOS section's order (dos_state.cpp): the queue and the last byte,
    // then, a field added since at the section's end, the keys held.
    void serialize(StateIo& io);
    void serialize_held(StateIo& io);

    std::deque<u8> scan_codes;
    u8 last_scan_code = 0;

private:
    std::bitset<128> keys_down;        // make codes the guest was sent without their break since
    std::bitset<128> dropped_presses;  // presses lost to a full queue while the key was up
};
