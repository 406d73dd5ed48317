// REP MOVS and REP STOS against an element-by-element model of the instruction, over the edges
// where the processor must leave its plain-RAM path: segment wrap, overlap, direction, the video
// window, the 1 MiB end and a watched range.

#include <cstring>
#include <string>
#include <vector>

#include "cpu_fixture.h"

namespace {
struct RepCase {
    const char* name;
    u8 opcode;  // A4 MOVSB, A5 MOVSW (66: MOVSD), AA STOSB, AB STOSW (66: STOSD)
    bool dword;
    bool down;
    u16 ds, si, es, di, cx;
};

// What the instruction does, one element at a time, on a plain copy of memory.
void model(std::vector<u8>& mem, const RepCase& c, u32 eax) {
    const int size = (c.opcode & 1) ? (c.dword ? 4 : 2) : 1;
    u16 si = c.si, di = c.di;
    for (u32 n = c.cx; n != 0; --n) {
        u8 element[4];
        if (c.opcode <= 0xA5) {
            for (int k = 0; k < size; ++k)
                element[k] = mem[(u32{c.ds} * 16 + si + k) & 0xFFFFF];
            si = static_cast<u16>(si + (c.down ? -size : size));
        } else {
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
        for (u32 i = 0; i < Cpu386::memory_size; ++i)
            cpu.memory[i] = static_cast<u8>((i * 2654435761u) >> 24);
        cpu.gpr[Cpu386::EAX] = 0xA1B2C3D4;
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
        std::vector<u8> expected(cpu.memory.begin(), cpu.memory.end());
        model(expected, c, cpu.gpr[Cpu386::EAX]);
        ASSERT_TRUE(cpu.step()) << c.name;

        const int size = (c.opcode & 1) ? (c.dword ? 4 : 2) : 1;
        const int moved = (c.down ? -size : size) * c.cx;
        EXPECT_EQ(cpu.gpr[Cpu386::ECX], 0x77770000u) << c.name;
        EXPECT_EQ(cpu.gpr[Cpu386::EDI], 0x12340000u | static_cast<u16>(c.di + moved)) << c.name;
        EXPECT_EQ(cpu.gpr[Cpu386::ESI], 0xABCD0000u | static_cast<u16>(c.opcode <= 0xA5 ? c.si + moved : c.si))
            << c.name;
        u32 differences = 0;
        for (u32 i = 0; i < Cpu386::memory_size; ++i)
            differences += cpu.memory[i] != expected[i] && (i < 0xA0000 || i > 0xAFFFF);
        EXPECT_EQ(differences, 0u) << c.name;
    }
}

TEST_F(RepStringTest, WindowAndWatchSeeEveryElement) {
    // A store running from RAM into the video window: RAM below, the adapter from A0000h on.
    cpu.sreg[Cpu386::ES] = 0x9FFF;
    cpu.set_r16(Cpu386::EDI, 0x0008);
    cpu.set_r16(Cpu386::ECX, 12);
    cpu.set_r16(Cpu386::EAX, 0x5A5A);
    load_code({0xF3, 0xAA});
    cpu.step();
    EXPECT_EQ(cpu.memory[0x9FFF8], 0x5A);
    EXPECT_EQ(cpu.memory[0x9FFFF], 0x5A);
    EXPECT_EQ(cpu.memory[0xA0000], 0x00);
    EXPECT_EQ(window.accesses.size(), 4u);

    // A copy out of the window reads through the adapter, element by element.
    window.accesses.clear();
    cpu.sreg[Cpu386::DS] = 0xA000;
    cpu.set_r16(Cpu386::ESI, 0);
    cpu.sreg[Cpu386::ES] = 0x5000;
    cpu.set_r16(Cpu386::EDI, 0);
    cpu.set_r16(Cpu386::ECX, 16);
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
    testing::internal::CaptureStderr();
    cpu.step();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(cpu.watch_count, 8u);
}
