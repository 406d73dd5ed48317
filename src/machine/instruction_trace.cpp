#include "machine/instruction_trace.h"

#include <cstdio>

void trace_instruction(const Cpu386& cpu, std::span<const u32> trace_ips, int frame_index) {
    // No 1 MiB wrap here: FFFF:0010 is traced as 100000h.
    const u32 at = u32{cpu.sreg[Cpu386::CS]} * 16 + cpu.ip;
    for (u32 ip : trace_ips) {
        if (ip != at)
            continue;
        std::fprintf(stderr, "[TRACE] f=%d %04X:%04X AX=%04X BX=%04X CX=%04X DX=%04X SI=%04X DI=%04X DS=%04X ES=%04X\n",
                     frame_index, cpu.sreg[Cpu386::CS], cpu.ip, cpu.r16(Cpu386::EAX), cpu.r16(Cpu386::EBX),
                     cpu.r16(Cpu386::ECX), cpu.r16(Cpu386::EDX), cpu.r16(Cpu386::ESI), cpu.r16(Cpu386::EDI),
                     cpu.sreg[Cpu386::DS], cpu.sreg[Cpu386::ES]);
        // Straight from the array: the trace must not touch the adapter, the watch or the probes.
        const u32 p = u32{cpu.sreg[Cpu386::DS]} * 16 + cpu.r16(Cpu386::EDI);
        u8 b[8];
        for (u32 i = 0; i < 8; ++i)
            b[i] = cpu.memory[(p + i) % Cpu386::memory_size];
        std::fprintf(stderr, "[TRACE]   DS:DI = %02X %02X %02X %02X %02X %02X %02X %02X\n", b[0], b[1], b[2], b[3],
                     b[4], b[5], b[6], b[7]);
    }
}
