#include <optional>

#include "machine_fixture.h"

namespace {

constexpr u32 frame = 0xD0000;
constexpr u32 window_bytes = 0x4000;

u32 window(int p) { return frame + window_bytes * p; }

}  // namespace

class EmsTest : public MachineTest {
protected:
    // INT 67h with AX, BX and DX set, the other registers as they stand; returns AH.
    u8 ems(u8 ah, u8 al = 0, u16 bx = 0, u16 dx = 0) {
        cpu.set_r16(Cpu386::EAX, static_cast<u16>(ah << 8 | al));
        cpu.set_r16(Cpu386::EBX, bx);
        cpu.set_r16(Cpu386::EDX, dx);
        EXPECT_TRUE(machine.on_interrupt(0x67));
        return this->ah();
    }
    u8 map(int physical, u16 logical, u16 handle) { return ems(0x44, static_cast<u8>(physical), logical, handle); }
};

// One conversation with the manager: each step states AH and, where it matters, BX and DX; every
// register not named must come back as it went in (AL included, also on failure).
TEST_F(EmsTest, HandleBookkeepingSession) {
    struct Step {
        const char* what;
        u8 ah;
        u8 al;
        u16 bx;
        u16 dx;
        u8 status;
        std::optional<u16> bx_out = std::nullopt;
        std::optional<u16> dx_out = std::nullopt;
    };
    const Step steps[] = {
        {"frame segment", 0x41, 0x5A, 0, 0, 0x00, 0xD000},
        {"all pages free", 0x42, 0x5A, 0, 0, 0x00, 0x0200, 0x0200},
        {"zero pages", 0x43, 0x5A, 0, 0x7777, 0x89},
        {"two pages take handle 1", 0x43, 0x5A, 2, 0, 0x00, std::nullopt, 1},
        {"510 left", 0x42, 0x5A, 0, 0, 0x00, 510, 0x0200},
        {"one too many", 0x43, 0x5A, 511, 0x7777, 0x87},
        {"the rest take handle 2", 0x43, 0x5A, 510, 0, 0x00, std::nullopt, 2},
        {"none left", 0x42, 0x5A, 0, 0, 0x00, 0, 0x0200},
        {"512 + 1", 0x43, 0x5A, 1, 0x7777, 0x87},
        {"two handles", 0x4B, 0x5A, 0, 0, 0x00, 2},
        {"physical page 4", 0x44, 4, 0, 1, 0x8B},
        {"logical page = page count", 0x44, 0, 2, 1, 0x8A},
        {"handle pages", 0x4C, 0x5A, 0, 2, 0x00, 510},
        {"free handle 2", 0x45, 0x5A, 0, 2, 0x00},
        {"map a freed handle", 0x44, 0, 0, 2, 0x83},
        {"pages of a freed handle", 0x4C, 0x5A, 0x1111, 2, 0x83},
        {"free a handle never allocated", 0x45, 0x5A, 0, 0x0077, 0x00},
        {"one handle", 0x4B, 0x5A, 0, 0, 0x00, 1},
        {"grow past the free pages", 0x51, 0x5A, 513, 1, 0x87},
        {"a gigabyte", 0x51, 0x5A, 0xFFFF, 1, 0x87},
        {"pages after refused growth", 0x4C, 0x5A, 0, 1, 0x00, 2},
        {"grow by all the free pages", 0x51, 0x5A, 512, 1, 0x00},
        {"nothing free", 0x42, 0x5A, 0, 0, 0x00, 0, 0x0200},
        {"pages after reallocation", 0x4C, 0x5A, 0, 1, 0x00, 512},
        {"reallocate a missing handle", 0x51, 0x5A, 1, 9, 0x83},
        {"shrink back", 0x51, 0x5A, 3, 1, 0x00},
        {"pages after shrinking", 0x4C, 0x5A, 0, 1, 0x00, 3},
        {"freed pages return", 0x42, 0x5A, 0, 0, 0x00, 509, 0x0200},
        {"next handle is 3", 0x43, 0x5A, 1, 0, 0x00, std::nullopt, 3},
        {"unlisted function", 0x40, 0x5A, 0x1234, 0x5678, 0x00},
        {"unlisted function above 51h", 0x5A, 0x5A, 0x1234, 0x5678, 0x00},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        cpu.set_r16(Cpu386::ECX, 0xC0C0);
        EXPECT_EQ(ems(s.ah, s.al, s.bx, s.dx), s.status);
        EXPECT_EQ(cpu.r8(0), s.al);
        EXPECT_EQ(bx(), s.bx_out.value_or(s.bx));
        EXPECT_EQ(dx(), s.dx_out.value_or(s.dx));
        EXPECT_EQ(cx(), 0xC0C0);
    }
}

TEST_F(EmsTest, VersionIsFourPointZero) {
    ems(0x46, 0x5A);
    EXPECT_EQ(ax(), 0x0040);
}

// Window contents reach a page only when that window is mapped again.
TEST_F(EmsTest, WindowsAreSavedBackWhenRemapped) {
    ASSERT_EQ(ems(0x43, 0, 4), 0x00);
    const u16 handle = dx();
    for (int p = 0; p < 4; ++p) {
        ASSERT_EQ(map(p, static_cast<u16>(p), handle), 0x00);
        cpu.memory[window(p) + 5] = static_cast<u8>(0x10 + p);
    }
    ASSERT_EQ(map(0, 0, handle), 0x00);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(cpu.memory[window(p) + 5], 0x10 + p) << "window " << p;

    ASSERT_EQ(map(1, 0xFFFF, handle), 0x00);  // unmapping saves logical page 1
    EXPECT_EQ(machine.ems.frame_handle[1], -1);
    EXPECT_EQ(machine.ems.frame_page[1], -1);
    ASSERT_EQ(map(0, 1, handle), 0x00);
    EXPECT_EQ(cpu.memory[window(0) + 5], 0x11);
    ASSERT_EQ(map(1, 0, handle), 0x00);
    EXPECT_EQ(cpu.memory[window(1) + 5], 0x10);
}

TEST_F(EmsTest, RefusedMappingKeepsTheWindow) {
    ASSERT_EQ(ems(0x43, 0, 2), 0x00);
    const u16 handle = dx();
    ASSERT_EQ(map(3, 1, handle), 0x00);
    cpu.memory[window(3)] = 0xAB;
    EXPECT_EQ(map(3, 2, handle), 0x8A);
    EXPECT_EQ(cpu.memory[window(3)], 0xAB);
    EXPECT_EQ(machine.ems.frame_handle[3], handle);
    EXPECT_EQ(machine.ems.frame_page[3], 1);
}

TEST_F(EmsTest, DeallocationDropsTheWindowsWithoutSaving) {
    ASSERT_EQ(ems(0x43, 0, 1), 0x00);
    const u16 handle = dx();
    ASSERT_EQ(map(2, 0, handle), 0x00);
    cpu.memory[window(2)] = 0xAB;
    ASSERT_EQ(ems(0x45, 0, 0, handle), 0x00);
    EXPECT_EQ(machine.ems.frame_handle[2], -1);
    EXPECT_EQ(machine.ems.frame_page[2], -1);
    EXPECT_EQ(cpu.memory[window(2)], 0xAB);
    EXPECT_EQ(machine.ems.handles.count(handle), 0u);
}

// After the handle shrinks, the window mapped to its old second page keeps its bytes but can
// no longer save them.
TEST_F(EmsTest, ShrinkingStrandsAWindowOnAVanishedPage) {
    ASSERT_EQ(ems(0x43, 0, 2), 0x00);
    const u16 handle = dx();
    ASSERT_EQ(map(2, 1, handle), 0x00);
    cpu.memory[window(2)] = 0xAB;
    ASSERT_EQ(ems(0x51, 0, 1, handle), 0x00);
    EXPECT_EQ(cpu.memory[window(2)], 0xAB);

    ASSERT_EQ(map(2, 0xFFFF, handle), 0x00);
    ASSERT_EQ(ems(0x51, 0, 2, handle), 0x00);
    ASSERT_EQ(map(2, 1, handle), 0x00);
    EXPECT_EQ(cpu.memory[window(2)], 0x00);
}

TEST_F(EmsTest, ReallocationSavesTheHandlesWindowsFirst) {
    ASSERT_EQ(ems(0x43, 0, 1), 0x00);
    const u16 handle = dx();
    ASSERT_EQ(map(0, 0, handle), 0x00);
    cpu.memory[window(0) + 9] = 0x5C;
    ASSERT_EQ(ems(0x51, 0, 2, handle), 0x00);
    ASSERT_EQ(map(1, 0, handle), 0x00);
    EXPECT_EQ(cpu.memory[window(1) + 9], 0x5C);
}

// Numbers wrap after 65,535 allocations and step over 0 and every live handle; when all are live
// (handles shrunk to no pages hold none of the 512), allocation answers 85h instead of searching.
TEST_F(EmsTest, HandleNumbersStayUniqueWhenTheCounterWraps) {
    ASSERT_EQ(ems(0x43, 0, 1), 0x00);
    EXPECT_EQ(dx(), 1);
    machine.ems.next_handle = 0xFFFF;
    ASSERT_EQ(ems(0x43, 0, 1), 0x00);
    EXPECT_EQ(dx(), 0xFFFF);
    ASSERT_EQ(ems(0x43, 0, 1), 0x00);
    EXPECT_EQ(dx(), 2);
    ASSERT_EQ(map(0, 0, 1), 0x00);
    cpu.memory[window(0)] = 0xAB;
    ASSERT_EQ(map(0, 0xFFFF, 1), 0x00);

    // The rest as a guest leaves them by allocating and shrinking each to no pages.
    ASSERT_EQ(ems(0x51, 0, 0, 2), 0x00);
    for (u32 number = 3; number < 0xFFFF; ++number)
        machine.ems.handles[static_cast<u16>(number)] = EmsHandle{true, {}};
    EXPECT_EQ(ems(0x42), 0x00);
    EXPECT_EQ(bx(), 510);
    EXPECT_EQ(ems(0x43, 0, 1, 0x7777), 0x85);
    EXPECT_EQ(dx(), 0x7777);
    ASSERT_EQ(map(0, 0, 1), 0x00);
    EXPECT_EQ(cpu.memory[window(0)], 0xAB);  // handle 1 kept its page throughout
}
