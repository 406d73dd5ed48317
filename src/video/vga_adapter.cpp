#include "video/vga_adapter.h"

namespace {

// The BIOS's 16-colour palette in DAC entries 0-15 (red, green, blue, six bits each).
constexpr std::array<std::array<u8, 3>, 16> default_dac = {{
    {0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42},
    {42, 0, 0}, {42, 0, 42}, {42, 21, 0}, {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

}  // namespace

VgaAdapter::VgaAdapter() { reset(); }

void VgaAdapter::reset() {
    planes.fill(0);
    latch = 0;

    seq_index = 0;
    seq.fill(0);
    seq[2] = 0x0F;  // all planes writable
    gc_index = 0;
    gc.fill(0);
    gc[7] = 0x0F;  // every plane takes part in colour compare
    gc[8] = 0xFF;  // every bit comes from the new data
    crtc_index = 0;
    crtc.fill(0);

    attr_flipflop = false;
    attr_index = 0;
    for (u8 i = 0; i < attr_palette.size(); ++i) attr_palette[i] = i;
    attr_pas = 1;

    dac_write_index = dac_write_comp = 0;
    dac_read_index = dac_read_comp = 0;
    dac.fill({0, 0, 0});
    for (std::size_t i = 0; i < default_dac.size(); ++i) dac[i] = default_dac[i];

    retrace_pending = retrace_reported = false;
    status_toggle = 0;
    status_reads = 0;
    vram_writes = 0;
}
