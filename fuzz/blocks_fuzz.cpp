// Decoded blocks against single steps: the same code and registers run once in large batches and
// once one instruction per batch, the second also taking repeated string instructions element by
// element, on two fresh machines whose ports reach the VGA and the other
// devices. Interrupts go through the vector table (each vector's IRET stub at F000:vector), so
// nothing outside the two machines takes part. Registers, flags, counts, all of memory, the video
// planes, latches and registers must end equal.
//
// Input: EAX..EDI (8 x 4 bytes), FLAGS, DS, ES, SS, IP (5 x 2 bytes), then the code, placed at
// 1000:0000. Memory past it is zeros, which run as ADD [BX+SI],AL.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "fuzz_machine.h"

namespace {

constexpr std::size_t header_size = 42;
constexpr u16 code_segment = 0x1000;
constexpr u64 instruction_budget = 2000;
constexpr u32 large_batch = 100000;

u32 le32(const u8* p) { return u32{p[0]} | u32{p[1]} << 8 | u32{p[2]} << 16 | u32{p[3]} << 24; }
u16 le16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }

void set_up(FuzzMachine& m, const u8* data, std::size_t size) {
    Cpu386& cpu = m.cpu;
    for (u32 v = 0; v < 256; ++v) {
        cpu.memory[0xF0000 + v] = 0xCF;
        cpu.write16(v * 4, static_cast<u16>(v));
        cpu.write16(v * 4 + 2, 0xF000);
    }
    for (int i = 0; i < 8; ++i)
        cpu.gpr[i] = le32(data + 4 * i);
    // Only the flags a real-mode program can hold; bit 1 is always set.
    cpu.flags = (le16(data + 32) & 0x0FD5u) | 0x0002u;
    cpu.sreg[Cpu386::DS] = le16(data + 34);
    cpu.sreg[Cpu386::ES] = le16(data + 36);
    cpu.sreg[Cpu386::SS] = le16(data + 38);
    cpu.sreg[Cpu386::CS] = code_segment;
    cpu.ip = le16(data + 40);
    const std::size_t code = std::min<std::size_t>(size - header_size, 0x10000);
    std::memcpy(&cpu.memory[u32{code_segment} * 16], data + header_size, code);
}

template <typename T>
bool same(const char* what, const T& a, const T& b) {
    if (std::memcmp(&a, &b, sizeof a) == 0)
        return true;
    std::fprintf(stderr, "[blocks] batches and single steps end with different %s\n", what);
    return false;
}

bool same_ends(const FuzzMachine& batches, const FuzzMachine& steps) {
    const Cpu386& a = batches.cpu;
    const Cpu386& b = steps.cpu;
    const VgaAdapter& v = batches.vga;
    const VgaAdapter& w = steps.vga;
    return same("instruction counts", a.insn_count, b.insn_count) && same("registers", a.gpr, b.gpr) &&
           same("segment registers", a.sreg, b.sreg) && same("IP", a.ip, b.ip) && same("flags", a.flags, b.flags) &&
           same("halt", a.halted, b.halted) && same("fault", a.faulted, b.faulted) &&
           same("memory", a.memory, b.memory) && same("video planes", v.planes, w.planes) &&
           same("latches", v.latch, w.latch) && same("sequencer", v.seq, w.seq) &&
           same("graphics controller", v.gc, w.gc) && same("CRTC", v.crtc, w.crtc) &&
           same("attribute palette", v.attr_palette, w.attr_palette) && same("DAC", v.dac, w.dac) &&
           same("video writes", v.vram_writes, w.vram_writes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
    if (size < header_size)
        return 0;
    const auto batches = make_fuzz_machine();
    const auto steps = make_fuzz_machine();
    for (FuzzMachine* m : {batches.get(), steps.get()}) {
        m->cpu.on_interrupt = nullptr;
        set_up(*m, data, size);
    }
    steps->cpu.string_fast_paths = false;  // and every string element through the bus
    run_batches(*batches, instruction_budget, large_batch);
    run_batches(*steps, instruction_budget, 1);
    if (!same_ends(*batches, *steps))
        __builtin_trap();
    return 0;
}
