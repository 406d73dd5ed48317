#include "video/vga_adapter.h"

// 03C0h takes an index and its data on alternate writes; a read of 03DAh rewinds the flip-flop
// to the index phase, which is how programs put it in a known state.
void VgaAdapter::write_attribute(u8 value) {
    if (!attr_flipflop) {
        attr_index = value & 0x1F;
        attr_pas = (value >> 5) & 1;
    } else if (attr_index < attr_palette.size()) {
        attr_palette[attr_index] = value & 0x3F;
    }
    attr_flipflop = !attr_flipflop;
}

u8 VgaAdapter::read_attribute() {
    if (attr_index & 0x10) return 0;
    return attr_palette[attr_index & 0x0F];
}

void VgaAdapter::set_palette_registers(const u8* sixteen) {
    for (std::size_t i = 0; i < attr_palette.size(); ++i) attr_palette[i] = sixteen[i] & 0x3F;
}
