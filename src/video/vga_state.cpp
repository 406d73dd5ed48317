#include <algorithm>

#include "video/vga_adapter.h"

namespace {

// The DAC and the attribute palette keep six bits of every value written to them.
bool six_bits(u8 value) { return value <= 0x3F; }

}  // namespace

void VgaAdapter::serialize(StateIo& io) {
    io.array(planes);
    io.value(latch);
    io.value(seq_index);
    io.array(seq);
    io.value(gc_index);
    io.array(gc);
    io.value(crtc_index);
    io.array(crtc);
    io.value(attr_flipflop);
    io.value(attr_index);
    io.array(attr_palette);
    io.value(attr_pas);
    io.value(dac_write_index);
    io.value(dac_write_comp);
    io.value(dac_read_index);
    io.value(dac_read_comp);
    for (auto& entry : dac)
        io.array(entry);
    io.value(retrace_pending);
    io.value(retrace_reported);
    io.value(status_toggle);
    io.value(status_reads);
    io.value(vram_writes);

    // The index ports keep as many bits as their files have registers, the attribute index five
    // and the palette-source bit one; a DAC position counts its components 0 to 2.
    io.require(seq_index < seq.size() && gc_index < gc.size() && crtc_index < crtc.size() && attr_index <= 0x1F &&
               attr_pas <= 1 && dac_write_comp < 3 && dac_read_comp < 3,
               "a video register index");
    io.require(std::all_of(attr_palette.begin(), attr_palette.end(), six_bits) &&
               std::all_of(dac.begin(), dac.end(),
                           [](const auto& entry) { return std::all_of(entry.begin(), entry.end(), six_bits); }),
               "a palette value");
    io.require(status_toggle <= 1, "a video status");
}
