#include "cpu/cpu386.h"

namespace {

// Far past any run (at 20 frames of 120,000 instructions a host frame, fifteen years of
// fast-forward), and far enough below 2^64 that a batch's end computed from it never wraps.
constexpr u64 most_instructions = u64{1} << 56;

}  // namespace

void Cpu386::serialize(StateIo& io) {
    materialize_flags();  // pending flags are saved as the values they stand for
    io.array(gpr);
    io.array(sreg);
    io.value(ip);
    io.value(flags);
    io.value(halted);
    io.value(faulted);
    io.value(insn_count);
    io.value(port_polled);
    io.value(word_read);
    io.bytes(memory.data(), memory.size());
    io.require(insn_count <= most_instructions, "an instruction count");
    if (io.loading()) {
        ip &= 0xFFFF;
        fetch_end = 0;  // the fetch window opens again from the loaded CS
        forget_blocks();
        ++code_epoch;
    }
}
