// Runs the real-mode single-instruction records of tests/data/cpu (hardware captures of the 286,
// adapted to this processor; the format is described in tests/data/cpu/README.md) and compares
// the registers, FLAGS and memory each instruction leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cpu/cpu386.h"
#include "cpu_fixture.h"

namespace {

// Register images in the order of the regs and final lines.
constexpr int register_count = 16;
// Slots 0-7 are the general registers, 8-13 the segment registers, and run_record copies them by
// index into cpu.gpr and cpu.sreg, so this order must match the processor's own numbering.
constexpr const char* register_names[register_count] = {
    "EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI",
    "ES",  "CS",  "SS",  "DS",  "FS",  "GS",  "IP",  "FLAGS"};
constexpr int ip_slot = 14;
constexpr int flags_slot = 15;
// Bounds the run so that an instruction that never reaches a halt is reported instead of hanging
// the test.
constexpr int max_steps = 16;

using Registers = std::array<u32, register_count>;
using MemoryRun = std::pair<u32, std::vector<u8>>;

// mem is loaded before the run and fmem is expected after it. With ignore left at 0, every FLAGS
// bit is compared.
struct Record {
    std::string test;
    std::string name;
    Registers regs{};
    Registers final{};
    std::vector<MemoryRun> mem;
    std::vector<MemoryRun> fmem;
    u32 ignore = 0;
    // Address of the low byte of a pushed FLAGS word; empty when the record has no such line.
    std::optional<u32> flagsat;
};

// std::stoul throws on an empty word, so a line cut short raises an exception instead of reading
// as zero.
u32 hex(const std::string& text) { return static_cast<u32>(std::stoul(text, nullptr, 16)); }

Registers read_registers(std::istringstream& in) {
    Registers r{};
    for (u32& v : r) {
        std::string word;
        in >> word;
        v = hex(word);
    }
    return r;
}

// The first word is the address and the rest of the line is its bytes: "1F0 90 F4" gives address
// 0x1F0 with bytes 0x90 and 0xF4.
MemoryRun read_run(std::istringstream& in) {
    MemoryRun run;
    std::string word;
    in >> word;
    run.first = hex(word);
    while (in >> word)
        run.second.push_back(static_cast<u8>(hex(word)));
    return run;
}

// A file that cannot be opened yields an empty list, which the caller's size check catches. A
// record is kept only once its "end" line is reached.
std::vector<Record> load_records(const std::string& path) {
    std::ifstream file(path);
    std::vector<Record> records;
    Record current;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string key;
        // The failed read of a blank line short-circuits the test, so key[0] is examined only when
        // there is a word.
        if (!(in >> key) || key[0] == '#')
            continue;
        if (key == "test") {
            // Starting afresh keeps the previous record's memory runs, ignore mask and flagsat
            // from leaking into this one, since a record may omit those lines.
            current = Record{};
            in >> current.test;
        } else if (key == "name") {
            std::getline(in >> std::ws, current.name);
        } else if (key == "regs") {
            current.regs = read_registers(in);
        } else if (key == "final") {
            current.final = read_registers(in);
        } else if (key == "mem") {
            current.mem.push_back(read_run(in));
        } else if (key == "fmem") {
            current.fmem.push_back(read_run(in));
        } else if (key == "ignore") {
            std::string word;
            in >> word;
            current.ignore = hex(word);
        } else if (key == "flagsat") {
            std::string word;
            in >> word;
            current.flagsat = hex(word);
        } else if (key == "end") {
            records.push_back(current);
        }
        // "code" and "srcip" are informative: the bytes are in the mem runs.
    }
    return records;
}

// Pads with zeros but never truncates: 0x1F with 4 digits gives "001F", while a wider value prints
// in full.
std::string hex_string(u32 value, int digits) {
    std::ostringstream out;
    out << std::hex << std::uppercase;
    out.width(digits);
    out.fill('0');
    out << value;
    return out.str();
}

void add_difference(std::string& out, const std::string& what, u32 got, u32 want, int digits) {
    out += "\n    " + what + ": got " + hex_string(got, digits) + ", want " + hex_string(want, digits);
}

// Runs one record on a freshly reset processor; returns what differed, empty when it passed.
std::string run_record(Cpu386& cpu, RecordingWindow& window, const Record& r) {
    cpu.reset();
    // The window is shared by all records, so its log and planes are emptied to keep one record's
    // accesses out of the next.
    window.accesses.clear();
    std::fill(window.plane.begin(), window.plane.end(), u8{0});
    // The bus writes, so bytes inside the video window land in the window's planes.
    for (const auto& [address, bytes] : r.mem)
        for (std::size_t i = 0; i < bytes.size(); ++i)
            cpu.write8(address + static_cast<u32>(i), bytes[i]);
    for (int i = 0; i < 8; ++i)
        cpu.gpr[i] = r.regs[i];
    for (int i = 0; i < 6; ++i)
        cpu.sreg[i] = static_cast<u16>(r.regs[8 + i]);
    cpu.ip = static_cast<u16>(r.regs[ip_slot]);
    cpu.flags = r.regs[flags_slot];

    int steps = 0;
    // Ends at the first step that returns false or after max_steps successful ones; the checks
    // below then tell a proper halt from other endings.
    while (steps < max_steps && cpu.step())
        ++steps;

    std::string diff;
    if (!cpu.halted)
        diff += "\n    did not halt within " + std::to_string(max_steps) + " steps";
    if (cpu.faulted)
        diff += "\n    processor reported a fault";
    Registers got{};
    for (int i = 0; i < 8; ++i)
        got[i] = cpu.gpr[i];
    for (int i = 0; i < 6; ++i)
        got[8 + i] = cpu.sreg[i];
    got[ip_slot] = cpu.ip;
    got[flags_slot] = cpu.flags;
    // Stops short of FLAGS, which needs the mask, but includes IP. General registers are compared
    // at all 32 bits.
    for (int i = 0; i < flags_slot; ++i)
        if (got[i] != r.final[i])
            add_difference(diff, register_names[i], got[i], r.final[i], i < 8 ? 8 : 4);
    // XOR leaves the differing bits and the mask drops the undefined ones: got 0x0046, want
    // 0x0056, ignore 0x0010 leaves 0, so it passes.
    if ((got[flags_slot] ^ r.final[flags_slot]) & ~r.ignore)
        add_difference(diff, "FLAGS (ignore " + hex_string(r.ignore, 4) + ")", got[flags_slot],
                       r.final[flags_slot], 4);
    // The FLAGS image an interrupt pushed holds undefined bits too: its two bytes are compared
    // as a word under the ignore mask, every other byte exactly.
    const auto is_flags_image = [&](u32 at) {
        return r.flagsat && (at == *r.flagsat || at == ((*r.flagsat + 1) & (Cpu386::memory_size - 1)));
    };
    u32 pushed_want = 0;
    for (const auto& [address, bytes] : r.fmem)
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Wraps addresses past the end of memory to its start; the mask works only while
            // memory_size is a power of two.
            const u32 at = (address + static_cast<u32>(i)) & (Cpu386::memory_size - 1);
            if (is_flags_image(at)) {
                // Low byte first: 0x46 at flagsat and 0x02 after it build 0x0246.
                pushed_want |= u32{bytes[i]} << (at == *r.flagsat ? 0 : 8);
                continue;
            }
            const u8 value = cpu.read8(at);
            if (value != bytes[i])
                add_difference(diff, "byte " + hex_string(at, 5), value, bytes[i], 2);
        }
    // Done after the loop because the two bytes may come from separate fmem runs.
    if (r.flagsat) {
        const u32 pushed = cpu.read16(*r.flagsat);
        if ((pushed ^ pushed_want) & ~r.ignore)
            add_difference(diff, "pushed FLAGS at " + hex_string(*r.flagsat, 5), pushed, pushed_want, 4);
    }
    return diff;
}

TEST(CpuConformance, RealModeRecords) {
    const std::vector<Record> records = load_records(QUORVEX_TEST_DATA "/cpu/real-mode-sample.txt");
    // Without this, an empty list would skip the loop and pass.
    ASSERT_GT(records.size(), 500u) << "the record file is missing or truncated";

    RecordingWindow window;
    auto cpu = std::make_unique<Cpu386>(window);
    int failures = 0;
    for (const Record& r : records) {
        const std::string diff = run_record(*cpu, window, r);
        if (!diff.empty()) {
            ++failures;
            // ADD_FAILURE is non-fatal, so the remaining records still run.
            ADD_FAILURE() << r.test << "  " << r.name << diff;
        }
    }
    EXPECT_EQ(failures, 0) << "of " << records.size() << " records";
}

}  // namespace
