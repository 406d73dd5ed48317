// Runs a flat guest program (assembled for offset 100h) on the processor alone until it halts
// and prints the guest instruction count, the time and the checksum the program left in EAX.
//
// Usage: quorvex_cpu_bench <program.bin> [max-instructions]

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "cpu/cpu386.h"

namespace {
// No video window is touched by the benchmark programs.
class NoVideo : public VideoWindow {
public:
    u8 read_byte(u32) override { return 0xFF; }
    void write_byte(u32, u8) override {}
};
}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program.bin> [max-instructions]\n", argv[0]);
        return 1;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (image.empty() || image.size() > 0xFF00) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    const u64 max_insns = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : ~u64{0};

    NoVideo video;
    auto cpu = std::make_unique<Cpu386>(video);
    constexpr u16 segment = 0x1000;
    std::copy(image.begin(), image.end(), cpu->memory.begin() + segment * 16 + 0x100);
    cpu->sreg[Cpu386::CS] = cpu->sreg[Cpu386::DS] = cpu->sreg[Cpu386::ES] = cpu->sreg[Cpu386::SS] = segment;
    cpu->ip = 0x100;
    cpu->set_r16(Cpu386::ESP, 0xFFFE);

    // Processor time rather than the wall clock: other work on a shared machine then disturbs the
    // figure far less.
    const std::clock_t start = std::clock();
    // Batches as the machine runs them; these programs neither poll the status port nor read the
    // tick word, so a batch ends only at its budget or at HLT.
    constexpr u64 batch = 1u << 20;
    while (!cpu->halted && cpu->insn_count < max_insns)
        cpu->run(static_cast<u32>(std::min(batch, max_insns - cpu->insn_count)));
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    std::printf("insns %llu seconds %.6f mips %.1f checksum %08X%s\n",
                static_cast<unsigned long long>(cpu->insn_count), seconds, cpu->insn_count / seconds / 1e6,
                cpu->gpr[Cpu386::EAX], cpu->faulted ? " FAULTED" : "");
    return cpu->faulted ? 2 : 0;
}
