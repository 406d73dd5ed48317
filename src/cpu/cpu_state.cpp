#include "cpu/cpu386.h"

void Cpu386::serialize(StateIo& io) {
    materialize_flags();  // pending flags are saved as the values they stand for
    io.array(gpr);
    io.array(sreg);
    io.value(ip);
    io.value(flags);
    io.value(halted);
    io.value(faulted);
    io.value(insn_count);
    io.value(status_polled);
    io.value(tick_word_read);
    io.bytes(memory.data(), memory.size());
    if (io.loading()) {
        ip &= 0xFFFF;
        fetch_end = 0;  // the fetch window opens again from the loaded CS
        forget_blocks();
        ++code_epoch;
    }
}
