// Repeated string instructions: REP MOVS and REP STOS against an element-by-element model of the
// instruction, and every form's fast path against the processor's own element-by-element path,
// over the edges where it must leave plain RAM: segment wrap, overlap, direction, the video
// window, the 1 MiB end, the tick word and a watched range.

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cpu_fixture.h"
#include "video/vga_adapter.h"

namespace {
// One REP MOVS or REP STOS to run, with the registers it starts from. The same record drives both
// the processor and the model, so the two cannot start from different operands.
struct RepCase {
    const char* name;
    u8 opcode;  // A4 MOVSB, A5 MOVSW (66: MOVSD), AA STOSB, AB STOSW (66: STOSD)
    bool dword;
    bool down;
    u16 ds, si, es, di, cx;
};

// What the instruction does, one element at a time, on a plain copy of memory.
void model(std::vector<u8>& mem, const RepCase& c, u32 eax) {
    // The low bit of the opcode tells bytes from wider elements: A4h and AAh give 1, while A5h and
    // ABh give 2, or 4 with the operand-size prefix.
    const int size = (c.opcode & 1) ? (c.dword ? 4 : 2) : 1;
    // Sixteen-bit copies, so stepping past either end of the segment wraps. With DI at 0004h and
    // words going down, the offsets are 4, 2, 0, FFFEh, FFFCh, FFFAh.
    u16 si = c.si, di = c.di;
    // The count is tested before the first element, so a count of zero moves nothing.
    for (u32 n = c.cx; n != 0; --n) {
        u8 element[4];
        if (c.opcode <= 0xA5) {
            // A whole element is read before any of it is written, but each element sees what
            // earlier ones wrote. That order gives overlapping copies their repeating pattern.
            // Only the start offset wraps at 64 KiB: a word at 5000:FFFF occupies 5FFFFh and
            // 60000h. The linear address then wraps at 1 MiB.
            for (int k = 0; k < size; ++k)
                element[k] = mem[(u32{c.ds} * 16 + si + k) & 0xFFFFF];
            si = static_cast<u16>(si + (c.down ? -size : size));
        } else {
            // The bytes of EAX lie lowest first, so taking the first one, two or four of them
            // gives AL, AX or EAX.
            std::memcpy(element, &eax, 4);
        }
        for (int k = 0; k < size; ++k)
            mem[(u32{c.es} * 16 + di + k) & 0xFFFFF] = element[k];
        di = static_cast<u16>(di + (c.down ? -size : size));
    }
}
}  // namespace

class RepStringTest : public CpuTest {};

TEST_F(RepStringTest, MatchesTheElementModelOverEveryEdge) {
    // The offsets are chosen to land exactly on the edges. In "ranges that just touch", 100h words
    // from 0100h end at 02FFh and the destination starts at 0300h. The store at the 1 MiB end puts
    // 16 bytes at FFFF0h-FFFFFh and the other 24 at 00000h-00017h.
    const RepCase cases[] = {
        {"forward byte copy", 0xA4, false, false, 0x3000, 0x0010, 0x5000, 0x0020, 300},
        {"overlapping word copy repeats the pattern", 0xA5, false, false, 0x3000, 0x0100, 0x3000, 0x0101, 200},
        {"overlapping dword copy backwards", 0xA5, true, true, 0x3000, 0x0400, 0x3000, 0x03FE, 100},
        {"destination one byte below the source", 0xA4, false, false, 0x3000, 0x0101, 0x3000, 0x0100, 200},
        {"ranges that just touch", 0xA5, false, false, 0x3000, 0x0100, 0x3000, 0x0300, 0x100},
        {"dword copy backwards, ranges apart", 0xA5, true, true, 0x3000, 0x0400, 0x5000, 0x0800, 100},
        {"byte store of an odd count", 0xAA, false, false, 0x3000, 0, 0x5000, 0x0003, 1001},
        {"DI wraps at the segment end", 0xA5, false, false, 0x3000, 0x0000, 0x5000, 0xFFF0, 40},
        {"SI wraps at the segment end", 0xA4, false, false, 0x3000, 0xFFF8, 0x5000, 0x1000, 20},
        {"word straddling the segment end", 0xA5, false, false, 0x3000, 0x0000, 0x5000, 0xFFFF, 3},
        {"backwards store through offset 0", 0xAB, false, true, 0x3000, 0, 0x5000, 0x0004, 6},
        {"dword store", 0xAB, true, false, 0x3000, 0, 0x5000, 0x0100, 1000},
        {"store at the 1 MiB end", 0xAA, false, false, 0x3000, 0, 0xFFFF, 0x0000, 40},
        {"copy from the 1 MiB end", 0xA5, false, false, 0xFFFF, 0x0008, 0x5000, 0x0000, 8},
        {"store across the tick word", 0xAB, false, false, 0x3000, 0, 0x0040, 0x0000, 0x80},
    };
    for (const RepCase& c : cases) {
        cpu.reset();
        cpu.sreg[Cpu386::CS] = code_segment;
        // An irregular but repeatable fill, so that an element taken from or put at a wrong
        // address is likely to show. It has to come before load_code, since it covers the code
        // segment too.
        for (u32 i = 0; i < Cpu386::memory_size; ++i)
            cpu.memory[i] = static_cast<u8>((i * 2654435761u) >> 24);
        cpu.gpr[Cpu386::EAX] = 0xA1B2C3D4;
        // The upper halves of ESI, EDI and ECX hold marker values. With 16-bit addressing only SI,
        // DI and CX may change, and the checks below expect the markers back.
        cpu.gpr[Cpu386::ESI] = 0xABCD0000 | c.si;
        cpu.gpr[Cpu386::EDI] = 0x12340000 | c.di;
        cpu.gpr[Cpu386::ECX] = 0x77770000 | c.cx;
        cpu.sreg[Cpu386::DS] = c.ds;
        cpu.sreg[Cpu386::ES] = c.es;
        cpu.set_flag(Cpu386::DF, c.down);
        // The code sits in segment 1000h, away from every destination above.
        if (c.dword)
            load_code({0xF3, 0x66, c.opcode});
        else
            load_code({0xF3, c.opcode});
        // Copied after the code is loaded, so the instruction's own bytes are the same on both
        // sides of the comparison.
        std::vector<u8> expected(cpu.memory.begin(), cpu.memory.end());
        model(expected, c, cpu.gpr[Cpu386::EAX]);
        ASSERT_TRUE(cpu.step()) << c.name;

        const int size = (c.opcode & 1) ? (c.dword ? 4 : 2) : 1;
        // Signed distance covered by the whole instruction. The cast to 16 bits further down
        // applies the wrap: DI at FFF0h plus 40 words (50h bytes) ends at 0040h, with no carry
        // into the upper half.
        const int moved = (c.down ? -size : size) * c.cx;
        // One step carries out every repetition, so CX is already zero here.
        EXPECT_EQ(cpu.gpr[Cpu386::ECX], 0x77770000u) << c.name;
        EXPECT_EQ(cpu.gpr[Cpu386::EDI], 0x12340000u | static_cast<u16>(c.di + moved)) << c.name;
        // A store has no source, so SI must be exactly where it started.
        EXPECT_EQ(cpu.gpr[Cpu386::ESI], 0xABCD0000u | static_cast<u16>(c.opcode <= 0xA5 ? c.si + moved : c.si))
            << c.name;
        u32 differences = 0;
        // Counts the differing bytes instead of asserting on each, which keeps a failure to one
        // message. The window at A0000h-AFFFFh is left out because accesses there go to the
        // adapter and not to this array.
        for (u32 i = 0; i < Cpu386::memory_size; ++i)
            differences += cpu.memory[i] != expected[i] && (i < 0xA0000 || i > 0xAFFFF);
        EXPECT_EQ(differences, 0u) << c.name;
    }
}

TEST_F(RepStringTest, WindowAndWatchSeeEveryElement) {
    // A store running from RAM into the video window: RAM below, the adapter from A0000h on.
    cpu.sreg[Cpu386::ES] = 0x9FFF;
    // The store starts at 9FFF0h + 8 = 9FFF8h. Of its 12 bytes, 8 fill RAM up to 9FFFFh and the
    // other 4 fall on A0000h-A0003h.
    cpu.set_r16(Cpu386::EDI, 0x0008);
    cpu.set_r16(Cpu386::ECX, 12);
    cpu.set_r16(Cpu386::EAX, 0x5A5A);
    load_code({0xF3, 0xAA});
    cpu.step();
    EXPECT_EQ(cpu.memory[0x9FFF8], 0x5A);
    EXPECT_EQ(cpu.memory[0x9FFFF], 0x5A);
    // The array behind the window keeps its old value, which shows that the store did not go to
    // both places.
    EXPECT_EQ(cpu.memory[0xA0000], 0x00);
    EXPECT_EQ(window.accesses.size(), 4u);

    // A copy out of the window reads through the adapter, element by element.
    window.accesses.clear();
    cpu.sreg[Cpu386::DS] = 0xA000;
    cpu.set_r16(Cpu386::ESI, 0);
    cpu.sreg[Cpu386::ES] = 0x5000;
    cpu.set_r16(Cpu386::EDI, 0);
    cpu.set_r16(Cpu386::ECX, 16);
    // The step before moved IP past its instruction, so it is set back to the start for the next
    // one.
    cpu.ip = 0;
    load_code({0xF3, 0xA4});
    cpu.step();
    EXPECT_EQ(window.accesses.size(), 16u);

    // Every element inside a watched range is counted.
    cpu.watch_lo = 0x50010;
    cpu.watch_hi = 0x50020;
    cpu.set_r16(Cpu386::EDI, 0);
    cpu.set_r16(Cpu386::ECX, 0x40);
    cpu.ip = 0;
    load_code({0xF3, 0xAB});
    // Watched accesses are reported on the error stream. Capturing and dropping the text keeps it
    // out of the test output.
    testing::internal::CaptureStderr();
    cpu.step();
    testing::internal::GetCapturedStderr();
    // The 40h words cover 50000h-5007Fh. Those at 50010h, 50012h and so on up to 5001Eh are the 8
    // counted; the one at 50020h is not, so the upper end of the range is exclusive.
    EXPECT_EQ(cpu.watch_count, 8u);
}

namespace {

// A repeated string instruction and the state it starts from. For compares, "decides" is the
// element (counted from 0 in the instruction's order) that stops REPE or REPNE, or -1 for none:
// the memory is laid out so that it is the first element to differ (REPE) or match (REPNE).
struct FastCase {
    const char* name;
    u8 rep;     // F2h or F3h
    u8 opcode;  // A4h-AFh
    bool operand32, address32, down;
    u16 ds, si, es, di;
    u32 count;
    int decides = -1;
};

// Its four bytes all differ, so comparing or storing the wrong byte of a wider element cannot go
// unnoticed.
constexpr u32 accumulator = 0x5A6B7C8D;

int element_size(const FastCase& c) { return (c.opcode & 1) ? (c.operand32 ? 4 : 2) : 1; }

// The linear address of element i of the range at segment:offset in the instruction's order.
u32 element_at(const FastCase& c, u16 segment, u16 offset, u32 i) {
    const int size = element_size(c);
    // The offset wraps within 64 KiB before the segment base is added. For words going down from
    // 0004h, element 3 is at 4 - 6 = -2, which becomes FFFEh.
    return (u32{segment} * 16 + static_cast<u16>(offset + (c.down ? -1 : 1) * static_cast<i32>(i) * size)) &
           0xFFFFF;
}

// Fills memory and, for the compares, shapes the destination range so that each element laid out
// either equals its counterpart or differs from it. Stores, copies and loads need nothing beyond
// the fill.
void lay_out(Cpu386& cpu, const FastCase& c) {
    for (u32 i = 0; i < Cpu386::memory_size; ++i)
        cpu.memory[i] = static_cast<u8>((i * 2654435761u) >> 24);
    // AEh and AFh compare memory with the accumulator; A6h and A7h compare two ranges of memory.
    const bool scans = c.opcode >= 0xAE, compares = scans || c.opcode == 0xA6 || c.opcode == 0xA7;
    if (!compares)
        return;
    const int size = element_size(c);
    const bool while_equal = c.rep == 0xF3;
    for (u32 i = 0; i < std::min<u32>(c.count, 0x4000); ++i) {
        // Under REPE each element is equal except the deciding one; under REPNE only the deciding
        // one is equal. With decides = 3 under REPE, element 3 gives true != true, so it differs,
        // and element 2 gives false != true, so it is equal. With -1 no index matches, and nothing
        // stops the repetition.
        const bool equal = (static_cast<int>(i) == c.decides) != while_equal;
        for (int k = 0; k < size; ++k) {
            const u32 source = scans ? 0 : element_at(c, c.ds, c.si, i) + k;
            // A scan is laid out against the accumulator, lowest byte first, and a compare against
            // whatever the source range already holds.
            const u8 wanted = scans ? static_cast<u8>(accumulator >> (8 * k)) : cpu.memory[source & 0xFFFFF];
            const u32 destination = (element_at(c, c.es, c.di, i) + k) & 0xFFFFF;
            // The processor reads these addresses through the adapter, so shaping the array behind
            // them would have no effect.
            if (destination >= 0xA0000 && destination < 0xB0000)
                continue;
            // The complement differs from the wanted byte in every bit, so an unequal element
            // differs in each of its bytes.
            cpu.memory[destination] = equal ? wanted : static_cast<u8>(~wanted);
        }
    }
}

// All that one step can leave behind and that the two paths must agree on, including the order of
// the window's accesses.
struct Outcome {
    std::array<u32, 8> gpr;
    u32 flags;
    u32 ip;
    u64 instructions;
    std::vector<u8> memory;
    std::vector<RecordingWindow::Access> window;
    u32 watched;
};

// The case's registers, and its instruction followed by HLT at 1000:0000, ready to step.
void start(Cpu386& cpu, const FastCase& c) {
    cpu.sreg[Cpu386::CS] = 0x1000;
    cpu.gpr[Cpu386::EAX] = accumulator;
    cpu.gpr[Cpu386::ESI] = 0xABCD0000 | c.si;
    cpu.gpr[Cpu386::EDI] = 0x12340000 | c.di;
    // With 32-bit addressing the whole of ECX is the count. Otherwise the count is CX, and the
    // upper half is a marker like those in ESI and EDI.
    cpu.gpr[Cpu386::ECX] = c.address32 ? c.count : (0x77770000 | c.count);
    cpu.sreg[Cpu386::DS] = c.ds;
    cpu.sreg[Cpu386::ES] = c.es;
    cpu.set_flag(Cpu386::DF, c.down);
    // The prefixes come before the opcode, and a case may have both: repeat first, then 66h for
    // operand size and 67h for address size.
    std::vector<u8> code = {c.rep};
    if (c.operand32)
        code.push_back(0x66);
    if (c.address32)
        code.push_back(0x67);
    code.push_back(c.opcode);
    code.push_back(0xF4);
    // 10000h is the linear address of 1000:0000. The bytes go straight into memory, so this has to
    // follow whatever fills it.
    std::copy(code.begin(), code.end(), cpu.memory.begin() + 0x10000);
}

// Runs one case on a new processor with a new recording window, so neither path can inherit
// anything from the other. Equal watch bounds, as in the defaults, make an empty range.
Outcome run_case(const FastCase& c, bool fast, u32 watch_lo = 0, u32 watch_hi = 0) {
    RecordingWindow window;
    auto cpu = std::make_unique<Cpu386>(window);
    // The one setting that differs between the two runs of a case.
    cpu->string_fast_paths = fast;
    lay_out(*cpu, c);
    cpu->watch_lo = watch_lo;
    cpu->watch_hi = watch_hi;
    // Follows lay_out, whose fill would otherwise overwrite the instruction.
    start(*cpu, c);
    testing::internal::CaptureStderr();
    cpu->step();
    testing::internal::GetCapturedStderr();
    u32 flags = 0;
    // Gathers the flags into one word by asking for each bit in turn. The loop ends when the shift
    // pushes the single bit out of the 32, leaving zero.
    for (u32 bit = 1; bit != 0; bit <<= 1)
        flags |= cpu->flag(bit) ? bit : 0;
    Outcome outcome{{}, flags, cpu->ip, cpu->insn_count,
                    std::vector<u8>(cpu->memory.begin(), cpu->memory.end()), window.accesses, cpu->watch_count};
    std::copy(std::begin(cpu->gpr), std::end(cpu->gpr), outcome.gpr.begin());
    return outcome;
}

// The slow path gives the reference and the fast path is held to it, so no expected values need to
// be written down for each case.
void expect_same(const FastCase& c, u32 watch_lo = 0, u32 watch_hi = 0) {
    const Outcome reference = run_case(c, false, watch_lo, watch_hi);
    const Outcome fast = run_case(c, true, watch_lo, watch_hi);
    EXPECT_EQ(fast.gpr, reference.gpr) << c.name;
    EXPECT_EQ(fast.flags, reference.flags) << c.name;
    EXPECT_EQ(fast.ip, reference.ip) << c.name;
    EXPECT_EQ(fast.instructions, reference.instructions) << c.name;
    // Compared as a plain truth value, so a failure names the case without printing memory.
    EXPECT_TRUE(fast.memory == reference.memory) << c.name;
    EXPECT_EQ(fast.window, reference.window) << c.name;
    EXPECT_EQ(fast.watched, reference.watched) << c.name;
}

}  // namespace

// Every repeated form through its fast path ends in exactly the state the element-by-element
// path gives: registers, flags, memory, the video window's accesses and the instruction count.
TEST(RepStringFastPaths, EveryFormEqualsTheElementByElementPath) {
    // After the two opcode bytes come operand32, address32 and down, then DS, SI, ES, DI, the
    // count and, for some compares, the deciding element. "STOSD into the video window" starts at
    // 9FF00h + F0h = 9FFF0h, so 4 of its 12 doublewords go to RAM and 8 to the adapter.
    const FastCase cases[] = {
        {"MOVSB forward", 0xF3, 0xA4, false, false, false, 0x3000, 0x0010, 0x5000, 0x0020, 300},
        {"MOVSW overlapping", 0xF3, 0xA5, false, false, false, 0x3000, 0x0100, 0x3000, 0x0101, 200},
        {"MOVSD backwards overlapping", 0xF3, 0xA5, true, false, true, 0x3000, 0x0400, 0x3000, 0x03FE, 100},
        {"MOVSB SI wraps twice", 0xF3, 0xA4, false, false, false, 0x3000, 0xFFF8, 0x5000, 0x1000, 0x10010},
        {"MOVSW 32-bit count past 64 KiB", 0xF3, 0xA5, false, true, false, 0x3000, 0x0000, 0x5000, 0x0000, 0x18000},
        {"STOSB", 0xF3, 0xAA, false, false, false, 0, 0, 0x5000, 0x0003, 1001},
        {"STOSW backwards through 0", 0xF3, 0xAB, false, false, true, 0, 0, 0x5000, 0x0004, 6},
        {"STOSD into the video window", 0xF3, 0xAB, true, false, false, 0, 0, 0x9FF0, 0x00F0, 12},
        {"STOSW inside the video window", 0xF3, 0xAB, false, false, false, 0, 0, 0xA000, 0x0100, 300},
        {"MOVSB inside the window backwards", 0xF3, 0xA4, false, false, true, 0xA000, 0x2000, 0xA000, 0x1000, 99},
        {"MOVSD from the window into RAM", 0xF3, 0xA5, true, false, false, 0xA000, 0x0000, 0x5000, 0x0000, 10},
        {"STOSB at the 1 MiB end", 0xF3, 0xAA, false, false, false, 0, 0, 0xFFFF, 0x0000, 40},
        {"LODSB", 0xF3, 0xAC, false, false, false, 0x3000, 0x0010, 0, 0, 500},
        {"LODSW backwards", 0xF2, 0xAD, false, false, true, 0x3000, 0x0010, 0, 0, 7},
        {"LODSD wraps", 0xF3, 0xAD, true, false, false, 0x3000, 0xFFF0, 0, 0, 9},
        {"LODSB over the tick word", 0xF3, 0xAC, false, false, false, 0x0040, 0x0060, 0, 0, 0x20},
        {"LODSW out of the window", 0xF3, 0xAD, false, false, false, 0xA000, 0x0000, 0, 0, 8},
        {"LODSB zero count", 0xF3, 0xAC, false, false, false, 0x3000, 0x0010, 0, 0, 0},
        {"REPNE SCASB finds the first", 0xF2, 0xAE, false, false, false, 0, 0, 0x5000, 0x0000, 0x8000, 0},
        {"REPNE SCASB finds the last", 0xF2, 0xAE, false, false, false, 0, 0, 0x5000, 0x0000, 0x8000, 0x7FFF},
        {"REPNE SCASB finds none", 0xF2, 0xAE, false, false, false, 0, 0, 0x5000, 0x0000, 0x8000},
        {"REPNE SCASB backwards", 0xF2, 0xAE, false, false, true, 0, 0, 0x5000, 0x8000, 0x8000, 0x1234},
        {"REPE SCASB stops at a difference", 0xF3, 0xAE, false, false, false, 0, 0, 0x5000, 0x0000, 0x10000, 0x9876},
        {"REPE SCASB across the wrap", 0xF3, 0xAE, false, true, false, 0, 0, 0x5000, 0xFF00, 0x300, 0x250},
        {"REPE SCASW none differ", 0xF3, 0xAF, false, false, false, 0, 0, 0x5000, 0x0000, 0x100},
        {"REPNE SCASD backwards, the last", 0xF2, 0xAF, true, false, true, 0, 0, 0x5000, 0x4000, 0x100, 0xFF},
        {"REPE SCASW straddling the segment end", 0xF3, 0xAF, false, false, false, 0, 0, 0x5000, 0xFFFB, 5},
        {"REPE CMPSB first differs", 0xF3, 0xA6, false, false, false, 0x3000, 0x0000, 0x5000, 0x0000, 0x1000, 0},
        {"REPE CMPSB last differs", 0xF3, 0xA6, false, false, false, 0x3000, 0x0000, 0x5000, 0x0000, 0x1000, 0xFFF},
        {"REPE CMPSW none differ", 0xF3, 0xA7, false, false, false, 0x3000, 0x0000, 0x5000, 0x0000, 0x1000},
        {"REPNE CMPSD backwards", 0xF2, 0xA7, true, false, true, 0x3000, 0x2000, 0x5000, 0x3000, 0x400, 0x200},
        {"REPE CMPSB SI wraps", 0xF3, 0xA6, false, false, false, 0x3000, 0xFFF0, 0x5000, 0x0000, 0x40, 0x30},
        {"REPE CMPSB same range", 0xF3, 0xA6, false, false, false, 0x3000, 0x0100, 0x3000, 0x0100, 0x200},
        {"REPE CMPSW from the window", 0xF3, 0xA7, false, false, false, 0xA000, 0x0000, 0x5000, 0x0000, 8, 3},
        {"REPE CMPSB at the 1 MiB end", 0xF3, 0xA6, false, false, false, 0xFFFF, 0x0000, 0x5000, 0x0000, 0x20, 0x18},
    };
    for (const FastCase& c : cases)
        expect_same(c);
    // A watched range sees every element either way.
    expect_same(cases[0], 0x50030, 0x50040);
    expect_same(cases[15], 0x50100, 0x50200);
}

namespace {

// The adapter's registers for a run into the window.
struct AdapterState {
    const char* name;
    // Mode holds the write mode in its low two bits and the read mode in bit 3, so 0Bh is write
    // mode 3 with read mode 1. Rotate holds the count in its low three bits and the logical
    // function above them: 1Bh rotates by 3 and applies XOR.
    u8 map_mask, set_reset, enable_set_reset, rotate, mode, bit_mask;
};

struct WindowOutcome {
    std::vector<u32> planes;
    u32 latch;
    u64 writes;
    std::array<u32, 8> gpr;
    std::vector<u8> memory;
};

// Like run_case, but with a real adapter in place of the recording window, so what is compared is
// the effect on video memory and not the list of accesses.
WindowOutcome run_in_window(const FastCase& c, const AdapterState& a, bool fast) {
    auto vga = std::make_unique<VgaAdapter>();
    auto cpu = std::make_unique<Cpu386>(*vga);
    cpu->string_fast_paths = fast;
    // Every position gets its own contents. Over uniform planes, a copy from a wrong offset or in
    // a wrong order would leave the same picture.
    for (u32 i = 0; i < VgaAdapter::plane_size; ++i)
        vga->planes[i] = i * 2654435761u;
    for (u32 i = 0; i < Cpu386::memory_size; ++i)
        cpu->memory[i] = static_cast<u8>((i * 40503u) >> 7);
    // The latches start with a known mixed value. A store does no read first, yet write mode 1 and
    // a partial bit mask take bits from the latches, so the value shows in the planes.
    vga->latch = 0x5AA5C33C;
    vga->gc[2] = 0x05;  // colour compare, for read mode 1
    vga->gc[7] = 0x0D;
    vga->seq[2] = a.map_mask;
    vga->gc[0] = a.set_reset;
    vga->gc[1] = a.enable_set_reset;
    vga->gc[3] = a.rotate;
    vga->gc[5] = a.mode;
    vga->gc[8] = a.bit_mask;
    // Placed after the RAM fill, which covers the code segment as well.
    start(*cpu, c);
    cpu->step();
    WindowOutcome outcome{std::vector<u32>(vga->planes.begin(), vga->planes.end()), vga->latch, vga->vram_writes, {},
                          std::vector<u8>(cpu->memory.begin(), cpu->memory.end())};
    std::copy(std::begin(cpu->gpr), std::end(cpu->gpr), outcome.gpr.begin());
    return outcome;
}

}  // namespace

// Stores and copies handed to the adapter a run at once leave the planes, the latches, the write
// count and RAM exactly as element-by-element accesses do, in every write and read mode.
TEST(RepStringFastPaths, WindowRunsEqualElementByElementWrites) {
    // The runs cover stores, copies within the window, and copies between it and RAM in both
    // directions. The wrapping STOSW writes 8 words at AFFF0h-AFFFFh and, as DI returns to 0, the
    // other 32 at A0000h-A003Fh.
    const FastCase runs[] = {
        {"STOSB", 0xF3, 0xAA, false, false, false, 0, 0, 0xA000, 0x0010, 8000},
        {"STOSW backwards", 0xF3, 0xAB, false, false, true, 0, 0, 0xA000, 0x8000, 3000},
        {"STOSD", 0xF3, 0xAB, true, false, false, 0, 0, 0xA000, 0x0001, 999},
        {"MOVSB latched copy", 0xF3, 0xA4, false, false, false, 0xA000, 0x0000, 0xA000, 0x1900, 3200},
        {"MOVSB overlapping", 0xF3, 0xA4, false, false, false, 0xA000, 0x0100, 0xA000, 0x0101, 500},
        {"MOVSW backwards", 0xF3, 0xA5, false, false, true, 0xA000, 0x4000, 0xA000, 0x2000, 700},
        {"MOVSD", 0xF3, 0xA5, true, false, false, 0xA000, 0x0003, 0xA000, 0x9000, 300},
        {"STOSW wrapping DI at the window's end", 0xF3, 0xAB, false, false, false, 0, 0, 0xA000, 0xFFF0, 40},
        {"MOVSB from RAM", 0xF3, 0xA4, false, false, false, 0x3000, 0x0100, 0xA000, 0x0200, 2000},
        {"MOVSW from RAM backwards", 0xF3, 0xA5, false, false, true, 0x3000, 0x0800, 0xA000, 0x7000, 600},
        {"MOVSD into RAM", 0xF3, 0xA5, true, false, false, 0xA000, 0x0102, 0x3000, 0x0000, 500},
        {"MOVSB into RAM backwards", 0xF3, 0xA4, false, false, true, 0xA000, 0x3000, 0x3000, 0x0400, 777},
    };
    const AdapterState states[] = {
        {"mode 0, every plane, full mask", 0x0F, 0x00, 0x00, 0x00, 0x00, 0xFF},
        {"mode 0, set/reset, two planes, bit mask", 0x05, 0x0A, 0x0E, 0x00, 0x00, 0x3C},
        {"mode 0, rotate and XOR", 0x0F, 0x00, 0x00, 0x1B, 0x00, 0xF0},
        {"mode 1, latched", 0x0F, 0x00, 0x00, 0x00, 0x01, 0xFF},
        {"mode 1, map mask 0110", 0x06, 0x00, 0x00, 0x00, 0x01, 0x00},
        {"mode 2, AND", 0x0F, 0x00, 0x00, 0x08, 0x02, 0x81},
        {"mode 3, OR, read mode 1", 0x0B, 0x07, 0x00, 0x13, 0x0B, 0xAA},
    };
    // Each of the 12 runs meets each of the 7 register settings, and both paths start from a newly
    // built machine every time.
    for (const FastCase& c : runs)
        for (const AdapterState& a : states) {
            const WindowOutcome reference = run_in_window(c, a, false);
            const WindowOutcome fast = run_in_window(c, a, true);
            EXPECT_TRUE(fast.planes == reference.planes) << c.name << ", " << a.name;
            // Reading the window loads the latches, so after a copy out of it they must hold what
            // the last element read, even when the run was handled in one piece.
            EXPECT_EQ(fast.latch, reference.latch) << c.name << ", " << a.name;
            EXPECT_EQ(fast.writes, reference.writes) << c.name << ", " << a.name;
            EXPECT_EQ(fast.gpr, reference.gpr) << c.name << ", " << a.name;
            EXPECT_TRUE(fast.memory == reference.memory) << c.name << ", " << a.name;
        }
}
