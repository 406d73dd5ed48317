#include "video/vga_adapter.h"

// Input status 1 (03DAh). There is no display timing: the main loop decides when the guest has
// waited long enough and signals a retrace, which exactly one status read then reports.

u8 VgaAdapter::read_input_status() {
    ++status_reads;
    attr_flipflop = false;
    const u8 toggle = status_toggle;
    status_toggle = toggle ^ 1;
    if (retrace_pending && !retrace_reported) {
        retrace_pending = false;
        retrace_reported = true;
        return 0x09;  // vertical retrace and display inactive
    }
    return toggle ^ 1;
}

void VgaAdapter::begin_frame() { retrace_pending = retrace_reported = false; }

void VgaAdapter::signal_retrace() {
    if (!retrace_reported) retrace_pending = true;
}
