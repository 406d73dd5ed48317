/*
 * Watches the running machine from outside and prints or dumps what it finds; only the test clicks
 * act on the guest. The trace is called before an instruction executes, while the clicks and the
 * periodic dump are called once a frame with the current index. The settings switch the trace,
 * clicks and dumps off by being empty or not positive.
 */
#include "shell/instruments.h"

#include <cstdio>

#include "dos/dos_machine.h"
#include "video/vga_adapter.h"

// Compares linear addresses, so 12345h matches both 1234:0005 and 1000:2345. The registers printed
// are those before the instruction at that address has run.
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
        // The modulo keeps each index inside the array. With DI near FFFFh the bytes run on past
        // the segment and do not wrap to its start.
        for (u32 i = 0; i < 8; ++i)
            b[i] = cpu.memory[(p + i) % Cpu386::memory_size];
        std::fprintf(stderr, "[TRACE]   DS:DI = %02X %02X %02X %02X %02X %02X %02X %02X\n", b[0], b[1], b[2], b[3],
                     b[4], b[5], b[6], b[7]);
    }
}

void inject_test_clicks(DosMachine& machine, std::span<const TestClick> clicks, int frame_index) {
    for (const TestClick& c : clicks) {
        // A click at frame 100 moves the pointer there at 98, presses at 100 and releases at 102,
        // so the button is held for two frames. A click at frame 0 or 1 gets no move beforehand.
        if (frame_index == c.frame - 2 || frame_index == c.frame + 2)
            machine.mouse_event(c.x, c.y, 0);
        else if (frame_index == c.frame)
            machine.mouse_event(c.x, c.y, static_cast<u16>(c.buttons));
    }
}

int count_non_black(std::span<const u32> framebuffer) {
    int n = 0;
    // The mask drops alpha, so opaque black, FF000000h, counts as black.
    for (u32 pixel : framebuffer)
        n += (pixel & 0x00FFFFFF) != 0;
    return n;
}

void print_headless_status(const Cpu386& cpu, const VgaAdapter& vga, std::span<const u32> framebuffer,
                           int frame_index) {
    std::fprintf(stderr, "[Headless] frame=%d insns=%llu vram_writes=%llu non_black=%d/%d CS:IP=%04X:%04X\n",
                 frame_index, static_cast<unsigned long long>(cpu.insn_count),
                 static_cast<unsigned long long>(vga.vram_writes), count_non_black(framebuffer), 256000,
                 cpu.sreg[Cpu386::CS], cpu.ip);
}

void dump_periodic_frame(const VgaAdapter& vga, const RunSettings& settings, int frame_index) {
    // The first test also keeps the modulo from dividing by zero. Frame 0 is dumped for any
    // positive interval: 60 gives f000000, f000060 and so on.
    if (settings.dump_every <= 0 || frame_index % settings.dump_every != 0)
        return;
    char name[32];
    std::snprintf(name, sizeof name, "/f%06d.bmp", frame_index);
    vga.save_bmp(settings.dump_dir + name);
}

void print_watch_summary(const Cpu386& cpu) {
    // An empty range means no watch was set, and nothing is printed.
    if (cpu.watch_lo >= cpu.watch_hi)
        return;
    // With no accesses both bounds print as 00000, whatever the minimum and maximum fields hold.
    const bool any = cpu.watch_count != 0;
    std::fprintf(stderr, "[WATCH] %u accesses, range %05X-%05X\n", cpu.watch_count, any ? cpu.watch_min : 0,
                 any ? cpu.watch_max : 0);
}

void dump_final_frame(const VgaAdapter& vga, const std::string& path, int frames_run) {
    if (path.empty())
        return;
    if (vga.save_bmp(path))
        std::fprintf(stderr, "[Main] Saved frame %d to %s\n", frames_run, path.c_str());
    else
        std::fprintf(stderr, "[Main] Failed to save frame to %s\n", path.c_str());
}
