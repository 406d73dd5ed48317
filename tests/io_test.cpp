// IN, OUT, INS and OUTS through the port hooks, and the 03DAh status probe.

#include <vector>

#include "cpu_fixture.h"

namespace {
struct PortCall {
    bool out;
    u16 port;
    u16 value;
    int size;
    bool operator==(const PortCall&) const = default;
};
}  // namespace

class IoTest : public CpuTest {
protected:
    std::vector<PortCall> calls;
    u16 next_in = 0xA5C3;

    void attach_ports() {
        cpu.on_port_in = [this](u16 port, int size) {
            calls.push_back({false, port, 0, size});
            return next_in++;
        };
        cpu.on_port_out = [this](u16 port, u16 value, int size) { calls.push_back({true, port, value, size}); };
    }
};

TEST_F(IoTest, InAndOutWithHooks) {
    attach_ports();
    cpu.gpr[Cpu386::EAX] = 0x12345678;
    cpu.set_r16(Cpu386::EDX, 0x03C8);
    load_code({
        0xE6, 0x42,        // OUT 42h,AL
        0xE7, 0x43,        // OUT 43h,AX
        0x66, 0xEF,        // OUT DX,EAX sends AX with size 2
        0xEE,              // OUT DX,AL
        0xE4, 0x60,        // IN AL,60h
    });
    run();
    const std::vector<PortCall> expected = {
        {true, 0x42, 0x78, 1}, {true, 0x43, 0x5678, 2}, {true, 0x3C8, 0x5678, 2}, {true, 0x3C8, 0x78, 1},
        {false, 0x60, 0, 1},
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(cpu.gpr[Cpu386::EAX], 0x123456C3u);  // only the low byte of the answer

    calls.clear();
    cpu.ip = 0;
    load_code({0xED, 0x66, 0xE5, 0x10});  // IN AX,DX; IN EAX,10h
    run();
    const std::vector<PortCall> ins = {{false, 0x3C8, 0, 2}, {false, 0x10, 0, 2}};
    EXPECT_EQ(calls, ins);
    EXPECT_EQ(cpu.gpr[Cpu386::EAX], 0x0000A5C5u);  // a dword IN reads a word, zero-extended
}

TEST_F(IoTest, WithoutHooksReadsAnswerAllOnes) {
    cpu.gpr[Cpu386::EAX] = 0x12345678;
    cpu.set_r16(Cpu386::EDX, 0x0300);
    load_code({0xE4, 0x60, 0xEE});
    run();
    EXPECT_EQ(cpu.gpr[Cpu386::EAX], 0x123456FFu);
    cpu.ip = 0;
    load_code({0x66, 0xED});
    run();
    EXPECT_EQ(cpu.gpr[Cpu386::EAX], 0x0000FFFFu);
}

TEST_F(IoTest, StatusPollIsNotedOnlyForInAlDxAt3DA) {
    struct Case {
        std::vector<u8> code;
        u16 dx;
        bool polled;
    };
    const Case cases[] = {
        {{0xEC}, 0x03DA, true},        // IN AL,DX
        {{0xEC}, 0x03DB, false},
        {{0xED}, 0x03DA, false},       // IN AX,DX
        {{0xE4, 0xDA}, 0x03DA, false}, // IN AL,0DAh is port 00DAh
    };
    for (const Case& c : cases) {
        cpu.port_polled = false;
        cpu.set_r16(Cpu386::EDX, c.dx);
        cpu.ip = 0;
        for (size_t i = 0; i < c.code.size(); ++i)
            cpu.memory[lin(code_segment, static_cast<u16>(i))] = c.code[i];
        cpu.step();
        EXPECT_EQ(cpu.port_polled, c.polled) << std::hex << c.dx;
    }
}

TEST_F(IoTest, StringPortInstructions) {
    attach_ports();
    cpu.set_r16(Cpu386::EDX, 0x0300);
    cpu.set_r16(Cpu386::EDI, 0x0010);
    cpu.set_r16(Cpu386::ECX, 3);
    load_code({0xF3, 0x6C});  // REP INSB
    run();
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(cpu.memory[lin(0x4000, 0x10)], 0xC3);
    EXPECT_EQ(cpu.memory[lin(0x4000, 0x12)], 0xC5);
    EXPECT_EQ(cpu.r16(Cpu386::EDI), 0x0013);
    EXPECT_EQ(cpu.r16(Cpu386::ECX), 0);

    // REP with CX = 0 moves nothing; without a prefix CX is not consulted.
    calls.clear();
    cpu.ip = 0;
    load_code({0xF3, 0x6D, 0x6D});
    run();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(cpu.r16(Cpu386::ECX), 0);
    EXPECT_EQ(cpu.r16(Cpu386::EDI), 0x0015);

    // OUTSW backwards from DS:SI with an ES override, always words even under 66h.
    calls.clear();
    cpu.flags |= Cpu386::DF;
    cpu.set_r16(Cpu386::ESI, 0x0002);
    cpu.set_r16(Cpu386::ECX, 2);
    cpu.write16(lin(0x4000, 0x0002), 0x1111);
    cpu.write16(lin(0x4000, 0x0000), 0x2222);
    cpu.ip = 0;
    load_code({0x26, 0x66, 0xF2, 0x6F});
    run();
    const std::vector<PortCall> expected = {{true, 0x300, 0x1111, 2}, {true, 0x300, 0x2222, 2}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(cpu.r16(Cpu386::ESI), 0xFFFE);
    EXPECT_EQ(cpu.r16(Cpu386::ECX), 0);

    // Under 67h the count is ECX and SI advances as the whole ESI.
    calls.clear();
    cpu.flags &= ~Cpu386::DF;
    cpu.gpr[Cpu386::ESI] = 0x0000FFFF;
    cpu.gpr[Cpu386::ECX] = 0x00010000;  // CX alone would be 0
    cpu.ip = 0;
    load_code({0x67, 0xF3, 0x6E});
    cpu.step();
    EXPECT_EQ(calls.size(), 0x10000u);
    EXPECT_EQ(cpu.gpr[Cpu386::ESI], 0x0001FFFFu);
    EXPECT_EQ(cpu.gpr[Cpu386::ECX], 0u);
}
