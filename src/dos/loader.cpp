/*
 * Loads an MZ program from the host into guest memory and sets the CPU registers so that execution
 * starts at its entry point. The file is measured, read whole and checked before anything is
 * written, so a refused load leaves guest memory and registers as they were. After that the PSP is
 * built, the image copied, the relocations applied to the copied image and the registers set.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "dos/dos_machine.h"
#include "host_path.h"

namespace {

// MZ header words used by the loader; the page counts, memory requests, checksum and overlay
// number are not consulted: the load module is everything after the header.
constexpr std::size_t mz_relocation_count = 0x06;
constexpr std::size_t mz_header_paragraphs = 0x08;
constexpr std::size_t mz_initial_ss = 0x0E;
constexpr std::size_t mz_initial_sp = 0x10;
constexpr std::size_t mz_initial_ip = 0x14;
constexpr std::size_t mz_initial_cs = 0x16;
constexpr std::size_t mz_relocation_table = 0x18;
constexpr std::size_t mz_minimum_size = 28;

constexpr u16 top_of_memory_segment = 0x9FFF;
constexpr u16 environment_segment = 0x07F0;
constexpr u32 psp_size = 0x100;

// Words are stored low byte first; callers make sure that at + 1 lies inside the file.
u16 word_at(const std::vector<u8>& file, std::size_t at) {
    return static_cast<u16>(file[at] | file[at + 1] << 8);
}

u32 linear(u16 segment, u16 offset) { return (u32{segment} * 16 + offset) & 0xFFFFF; }

}  // namespace

bool DosMachine::load_executable(const std::string& guest_name, u16 load_segment, u16 psp_segment) {
    const std::string host_path = resolve_path(guest_name);
    std::FILE* in = open_host_file(host_path, "rb");
    if (!in) {
        std::fprintf(stderr, "[DOS] Failed to open %s\n", host_path.c_str());
        return false;
    }
    const auto invalid = [&] {
        std::fprintf(stderr, "[DOS] Invalid MZ executable: %s\n", host_path.c_str());
        return false;
    };
    // The longest file whose image could fit, behind the longest header: a longer one is refused
    // before it is read.
    constexpr std::int64_t longest_executable = Cpu386::memory_size + std::int64_t{0xFFFF} * 16;
    const bool sized = host_seek(in, 0, SEEK_END);
    const std::int64_t size = host_tell(in);
    if (!sized || size < 0 || size > longest_executable || !host_seek(in, 0, SEEK_SET)) {
        std::fclose(in);
        return invalid();
    }
    std::vector<u8> file;
    u8 chunk[65536];
    // The limit is checked again while reading, since the file may grow after it was measured; the
    // buffer passes the limit by at most one chunk.
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0 &&
                             file.size() <= static_cast<std::size_t>(longest_executable);)
        file.insert(file.end(), chunk, chunk + got);
    std::fclose(in);
    const std::size_t n = file.size();
    if (n < mz_minimum_size || file[0] != 'M' || file[1] != 'Z')
        return invalid();
    // The header size is given in 16-byte paragraphs: 0020h means that the image starts at byte
    // 512.
    const std::size_t header = std::size_t{word_at(file, mz_header_paragraphs)} * 16;
    // Past this test at least one image byte exists, so n - header cannot wrap below zero.
    if (header >= n)
        return false;
    // Nothing may be written outside guest memory: an image that does not fit is not loaded.
    if (u32{load_segment} * 16 + (n - header) > Cpu386::memory_size)
        return invalid();

    // The PSP is written before the image, so where the two overlap the image's bytes remain.
    for (u32 i = 0; i < psp_size; ++i)
        cpu.memory[linear(psp_segment, static_cast<u16>(i))] = 0;
    const u32 psp = linear(psp_segment, 0);
    // A program that jumps to offset 0 of its PSP runs this instruction and ends.
    cpu.memory[psp] = 0xCD;  // INT 20h
    cpu.memory[psp + 1] = 0x20;
    cpu.memory[psp + 2] = top_of_memory_segment & 0xFF;
    cpu.memory[psp + 3] = top_of_memory_segment >> 8;
    cpu.memory[psp + 0x2C] = environment_segment & 0xFF;
    cpu.memory[psp + 0x2D] = environment_segment >> 8;

    std::copy(file.begin() + static_cast<std::ptrdiff_t>(header), file.end(), &cpu.memory[linear(load_segment, 0)]);

    const u16 relocations = word_at(file, mz_relocation_count);
    for (u32 i = 0; i < relocations; ++i) {
        // An entry is four bytes: an offset, then a segment relative to the start of the image.
        const std::size_t entry = std::size_t{word_at(file, mz_relocation_table)} + 4 * i;
        if (entry + 4 > n)
            break;  // a table running past the end of the file: the rest is ignored
        const u16 segment = static_cast<u16>(word_at(file, entry + 2) + load_segment);
        // The word at the target holds a segment that counts from 0 and is moved by load_segment.
        // With load_segment 1000h, an entry of 0005h:0010h points at 10060h, where 0020h becomes
        // 1020h.
        const u32 target = linear(segment, word_at(file, entry));
        cpu.write16(target, static_cast<u16>(cpu.read16(target) + load_segment));
    }

    const u16 initial_ss = word_at(file, mz_initial_ss);
    const u16 initial_sp = word_at(file, mz_initial_sp);
    // CS and SS in the header are relative to the image. The sum wraps at 16 bits, so FFF0h with
    // load_segment 1000h gives 0FF0h.
    cpu.sreg[Cpu386::CS] = static_cast<u16>(word_at(file, mz_initial_cs) + load_segment);
    cpu.ip = word_at(file, mz_initial_ip);
    // A zero SP becomes FFFEh whatever SS is, so the first word pushed goes to FFFCh; any other SP
    // is kept.
    if (initial_ss == 0 && initial_sp == 0) {
        cpu.sreg[Cpu386::SS] = load_segment;
        cpu.set_r16(Cpu386::ESP, 0xFFFE);
    } else {
        cpu.sreg[Cpu386::SS] = static_cast<u16>(initial_ss + load_segment);
        cpu.set_r16(Cpu386::ESP, initial_sp == 0 ? 0xFFFE : initial_sp);
    }
    // DOS programs expect DS and ES to point at their PSP on entry.
    cpu.sreg[Cpu386::DS] = cpu.sreg[Cpu386::ES] = psp_segment;
    cpu.sreg[Cpu386::FS] = cpu.sreg[Cpu386::GS] = 0;
    // Bit 1 is fixed to 1 on x86 and 0200h is IF: interrupts start enabled, and
    // deliver_mouse_callback holds its events back while IF is clear.
    cpu.flags = 0x0202;

    if (trace)
        std::fprintf(stderr, "[DOS] Loaded %s at %04X:0000 (%zu bytes, %u relocs), entry=%04X:%04X SS:SP=%04X:%04X\n",
                     guest_name.c_str(), load_segment, n - header, unsigned{relocations}, cpu.sreg[Cpu386::CS],
                     cpu.ip, cpu.sreg[Cpu386::SS], cpu.r16(Cpu386::ESP));
    return true;
}
