/*
 * Hands the adapter's whole state to the stream in one fixed sequence, from the planes to the
 * write counter, so the order of these calls sets the order of the data.
 */
#include "video/vga_adapter.h"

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
}
