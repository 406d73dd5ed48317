/*
 * Hands out memory by moving next_segment upward, and saves and checks that one value for the
 * machine's state.
 */
#include "dos/memory_arena.h"

#include "state_io.h"

std::optional<u16> MemoryArena::allocate(u16 paragraphs) {
    // Summed in 32 bits: 9000h + 8000h would wrap to 1000h in a word and pass the test.
    if (u32{next_segment} + paragraphs > end_segment)
        return std::nullopt;
    const u16 segment = next_segment;
    next_segment = static_cast<u16>(next_segment + paragraphs);
    return segment;
}

void MemoryArena::serialize(StateIo& io) { io.value(next_segment); }

void MemoryArena::require_reachable(StateIo& io) const {
    io.require(next_segment >= start_segment && next_segment <= end_segment, "a memory arena");
}
