#include "video/vga_adapter.h"

// The DAC's data port walks red, green, blue and then moves to the next entry, wrapping from 255
// to 0; reads and writes keep separate positions.

namespace {

void advance(u8& index, u8& component) {
    if (++component >= 3) {
        component = 0;
        ++index;
    }
}

}  // namespace

void VgaAdapter::write_dac_read_index(u8 value) {
    dac_read_index = value;
    dac_read_comp = 0;
}

void VgaAdapter::write_dac_write_index(u8 value) {
    dac_write_index = value;
    dac_write_comp = 0;
}

void VgaAdapter::write_dac_data(u8 value) {
    dac[dac_write_index][dac_write_comp % 3] = value & 0x3F;
    advance(dac_write_index, dac_write_comp);
}

u8 VgaAdapter::read_dac_data() {
    const u8 value = dac[dac_read_index][dac_read_comp % 3];
    advance(dac_read_index, dac_read_comp);
    return value;
}

void VgaAdapter::set_dac_register(u8 index, u8 red, u8 green, u8 blue) {
    dac[index] = {static_cast<u8>(red & 0x3F), static_cast<u8>(green & 0x3F),
                  static_cast<u8>(blue & 0x3F)};
}

void VgaAdapter::set_dac_block(u8 first, u16 count, const u8* bytes) {
    for (u16 k = 0; k < count; ++k, bytes += 3) {
        set_dac_register(static_cast<u8>(first + k), bytes[0], bytes[1], bytes[2]);
    }
}
