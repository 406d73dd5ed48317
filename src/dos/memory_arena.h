#pragma once

#include <optional>

#include "fixed_width.h"

class StateIo;

// The DOS memory arena handed out by AH=48h: segments 8000h up to, not including, 9F00h. It only
// grows; free (49h) and resize (4Ah) leave it as it is.
class MemoryArena {
public:
    static constexpr u16 start_segment = 0x8000;
    static constexpr u16 end_segment = 0x9F00;

    // The first segment of a block of that many paragraphs; none when fewer are left.
    std::optional<u16> allocate(u16 paragraphs);
    u16 paragraphs_left() const { return static_cast<u16>(end_segment - next_segment); }

    // The state's pieces, in the DOS section's order (dos_state.cpp): the next segment, and apart
    // from it the check that a run reaches it.
    void serialize(StateIo& io);
    void require_reachable(StateIo& io) const;

    u16 next_segment = start_segment;
};
