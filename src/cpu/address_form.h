#pragma once

#include "cpu/hot_inline.h"
#include "fixed_width.h"

// A memory operand before its registers are read: base + (index << scale) + disp in the segment
// register numbered segment (any override applied). Either register may be absent.
struct AddressForm {
    static constexpr u8 none = 8;
    u8 base = none;
    u8 index = none;
    u8 scale = 0;
    u8 segment = 0;
    u32 disp = 0;

    // Only the low 16 bits of the sum count, so the 16-bit forms may add whole registers too.
    QUORVEX_ALWAYS_INLINE u16 offset(u32 base_value, u32 index_value) const {
        return static_cast<u16>(base_value + (index_value << scale) + disp);
    }
};
