// Differential test of the 386-only instruction forms against Unicorn's x86 in 16-bit real mode.
//
// The hardware records in tests/data/cpu cover the 286 instruction set; they have no 66h, 67h, FS,
// GS or 0Fh forms. Here a fixed-seed generator builds, per instruction family, a few hundred cases
// (register values biased toward the edges, random 16- and 32-bit addressing forms, the instruction
// bytes), runs each case for one instruction on Cpu386 and on Unicorn from the same state, and
// compares the eight 32-bit registers, the segment registers, IP, the memory the instruction could
// touch and FLAGS under the flags the instruction defines on a real 386.
//
// Only forms where this processor is meant to behave like a 386 are generated. Where it departs on
// purpose (its rules for undefined flags, BOUND, the POPF/IRET masks, wrap at segment ends, the IP of
// the divide error, RET/RETF/ENTER/LEAVE/segment pushes that stay 16-bit under 66h, LOOP counting CX
// under 67h, string addressing with SI/DI under 67h), hand-written tables test it elsewhere.
//
// Every effective address stays at or below FFF0h with its 32-bit sum exactly equal to it, so no
// operand crosses a segment end and 32-bit addressing never needs the 16-bit truncation.

#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cpu/cpu386.h"
#include "cpu_fixture.h"

namespace {

constexpr u32 CF = Cpu386::CF;
constexpr u32 PF = Cpu386::PF;
constexpr u32 AF = Cpu386::AF;
constexpr u32 ZF = Cpu386::ZF;
constexpr u32 SF = Cpu386::SF;
constexpr u32 OF = Cpu386::OF;
constexpr u32 status_flags = CF | PF | AF | ZF | SF | OF;
constexpr u32 logic_flags = CF | PF | ZF | SF | OF;  // AF is undefined after AND, OR, XOR, TEST
constexpr u32 control_flags = Cpu386::TF | Cpu386::IF | Cpu386::DF;

constexpr int EAX = Cpu386::EAX, ECX = Cpu386::ECX, EDX = Cpu386::EDX, EBX = Cpu386::EBX;
constexpr int ESP = Cpu386::ESP, EBP = Cpu386::EBP, ESI = Cpu386::ESI, EDI = Cpu386::EDI;
constexpr int ES = Cpu386::ES, CS = Cpu386::CS, SS = Cpu386::SS, DS = Cpu386::DS;
constexpr int FS = Cpu386::FS, GS = Cpu386::GS;

// Segment values of every case. The code segment holds only HLT bytes apart from the instruction
// under test, so a taken jump stops Unicorn at its target.
constexpr std::array<u16, 6> segment_values = {0x4000, 0x1000, 0x2000, 0x3000, 0x5000, 0x6000};
constexpr u16 code_ip = 0x0100;
constexpr u32 code_linear = 0x10000 + code_ip;
constexpr u8 hlt = 0xF4;

constexpr const char* gpr_names[8] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
constexpr const char* sreg_names[6] = {"ES", "CS", "SS", "DS", "FS", "GS"};
constexpr int uc_gpr[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBX,
                           UC_X86_REG_ESP, UC_X86_REG_EBP, UC_X86_REG_ESI, UC_X86_REG_EDI};
constexpr int uc_sreg[6] = {UC_X86_REG_ES, UC_X86_REG_CS, UC_X86_REG_SS,
                            UC_X86_REG_DS, UC_X86_REG_FS, UC_X86_REG_GS};

u8 bit(int reg) { return static_cast<u8>(1u << reg); }

// Deterministic source of case data: one fixed seed per test, values biased toward the edges.
class Random {
public:
    u32 next() { return static_cast<u32>(engine()); }
    u32 below(u32 n) { return next() % n; }
    bool chance(u32 percent) { return below(100) < percent; }
    std::mt19937& raw() { return engine; }

    // A value of `size` bytes: zero, one, the sign boundaries, all ones, small signed numbers,
    // single bits, sparse and dense random patterns.
    u32 value(int size) {
        const u32 mask = size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
        const u32 sign = 1u << (8 * size - 1);
        switch (below(7)) {
        case 0: {
            const u32 edges[] = {0, 1, 2, sign - 1, sign, sign + 1, mask, mask - 1,
                                 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x10000};
            return edges[below(std::size(edges))] & mask;
        }
        case 1: return static_cast<u32>(static_cast<int>(below(513)) - 256) & mask;
        case 2: return next() & next() & mask;
        case 3: {
            const u32 single = 1u << below(8 * size);
            return (chance(50) ? single : ~single) & mask;
        }
        default: return next() & mask;
        }
    }

private:
    std::mt19937 engine{0x0386D1FFu};
};

struct Window {
    u32 linear;
    u32 size;
};

struct Patch {
    u32 linear;
    std::vector<u8> bytes;
};

// One instruction with its starting state and what to compare afterwards.
struct Case {
    std::vector<u8> code;
    std::array<u32, 8> gpr{};
    std::array<u16, 6> sreg = segment_values;
    u32 flags = 0x0002;
    u32 flag_mask = status_flags;  // the status flags the instruction defines
    u8 ignore_gpr = 0;             // registers whose result is undefined
    std::vector<Window> windows;   // filled with random bytes, compared afterwards
    std::vector<Patch> patches;    // chosen bytes written over the windows
    std::string note;
};

// A memory operand: its ModR/M byte with a zero reg field, SIB and displacement, the prefixes it
// needs (67h, segment override) and where it points.
struct MemOperand {
    std::vector<u8> prefixes;
    std::vector<u8> tail;
    int segment = DS;
    u16 offset = 0;
};

// A ModR/M operand: register rm, or memory.
struct RmOperand {
    bool memory = false;
    u8 rm = 0;
    MemOperand mem;
};

void set_register(Case& c, int index, int size, u32 v) {
    if (size == 1) {
        const int shift = (index & 4) ? 8 : 0;
        u32& r = c.gpr[index & 3];
        r = (r & ~(0xFFu << shift)) | ((v & 0xFF) << shift);
    } else if (size == 2) {
        c.gpr[index & 7] = (c.gpr[index & 7] & 0xFFFF0000u) | (v & 0xFFFF);
    } else {
        c.gpr[index & 7] = v;
    }
}

u32 linear_of(const Case& c, int segment, u16 offset) { return u32{c.sreg[segment]} * 16 + offset; }

void add_patch(Case& c, u32 linear, u32 value, int size) {
    Patch p{linear, {}};
    for (int k = 0; k < size; ++k)
        p.bytes.push_back(static_cast<u8>(value >> (8 * k)));
    c.patches.push_back(std::move(p));
}

// The bytes around segment:offset, kept inside the segment.
void add_window(Case& c, int segment, u16 offset, u32 before = 32, u32 after = 32) {
    const u32 from = offset >= before ? offset - before : 0;
    const u32 to = std::min<u32>(0x10000, u32{offset} + after);
    c.windows.push_back({linear_of(c, segment, static_cast<u16>(from)), to - from});
}

void add_stack_window(Case& c) { add_window(c, SS, static_cast<u16>(c.gpr[ESP]), 48, 48); }

void set_operand(Case& c, const RmOperand& o, int size, u32 v) {
    if (o.memory)
        add_patch(c, linear_of(c, o.mem.segment, o.mem.offset), v, size);
    else
        set_register(c, o.rm, size, v);
}

void push_le(std::vector<u8>& out, u32 v, int size) {
    for (int k = 0; k < size; ++k)
        out.push_back(static_cast<u8>(v >> (8 * k)));
}

// 16-bit forms: solves the base and index registers so that the sum is `offset`.
bool address16(Random& r, Case& c, u8 mod, u8 rm, u16 offset, u8 avoid, MemOperand& m) {
    static constexpr int regs[8][2] = {{EBX, ESI}, {EBX, EDI}, {EBP, ESI}, {EBP, EDI},
                                       {ESI, -1},  {EDI, -1},  {EBP, -1},  {EBX, -1}};
    m.tail = {static_cast<u8>((mod << 6) | rm)};
    if (mod == 0 && rm == 6) {
        m.segment = DS;
        push_le(m.tail, offset, 2);
        return true;
    }
    const int first = regs[rm][0];
    const int second = regs[rm][1];
    if ((avoid & bit(first)) || (second >= 0 && (avoid & bit(second))))
        return false;
    u32 disp = 0;
    if (mod == 1)
        disp = static_cast<u32>(static_cast<int8_t>(r.next()));
    else if (mod == 2)
        disp = r.value(2);
    u32 rest = offset - disp;
    if (second >= 0) {
        const u32 v = r.value(2);
        set_register(c, second, 2, v);
        rest -= v;
    }
    set_register(c, first, 2, rest);
    m.segment = (rm == 2 || rm == 3 || rm == 6) ? SS : DS;
    if (mod == 1)
        m.tail.push_back(static_cast<u8>(disp));
    else if (mod == 2)
        push_le(m.tail, disp, 2);
    return true;
}

// The multiplicative inverse of an odd number modulo 2^32.
u32 inverse(u32 k) {
    u32 x = k;
    for (int i = 0; i < 5; ++i)
        x *= 2 - k * x;
    return x;
}

// 32-bit forms (under 67h): solves the registers so that the 32-bit sum, modulo 2^32, is exactly
// `offset`. Fails when the form cannot reach it (the same register as base and index with scale 1
// and an odd remainder) or uses a register in `avoid`.
bool address32(Random& r, Case& c, u8 mod, u8 rm, u8 sib, u16 offset, u8 avoid, MemOperand& m) {
    u32 coef[8] = {};
    int base = -1;
    bool disp32 = mod == 2;
    m.segment = DS;
    m.tail = {static_cast<u8>((mod << 6) | rm)};
    if (rm == 4) {
        m.tail.push_back(sib);
        const int scale = sib >> 6, index = (sib >> 3) & 7, b = sib & 7;
        if (index != 4)
            coef[index] += 1u << scale;
        if (b == 5 && mod == 0) {
            disp32 = true;
        } else {
            coef[b] += 1;
            base = b;
            if (b == ESP || b == EBP)
                m.segment = SS;
        }
    } else if (rm == 5 && mod == 0) {
        disp32 = true;
    } else {
        coef[rm] += 1;
        base = rm;
        if (rm == EBP)
            m.segment = SS;
    }
    for (int i = 0; i < 8; ++i)
        if (coef[i] && (avoid & bit(i)))
            return false;
    u32 disp = mod == 1 ? static_cast<u32>(static_cast<int8_t>(r.next())) : 0;
    u32 sum = 0;
    for (int i = 0; i < 8; ++i) {
        if (!coef[i] || (i == base && !disp32))
            continue;
        const u32 v = r.value(4);
        c.gpr[i] = v;
        sum += coef[i] * v;
    }
    if (disp32) {
        disp = offset - sum;
    } else {
        const u32 rest = offset - disp - sum;
        const u32 k = coef[base];
        if (k & 1) {
            c.gpr[base] = rest * inverse(k);
        } else {  // k = 2: [reg + reg*1]
            if (rest & 1)
                return false;
            c.gpr[base] = (rest >> 1) | (r.chance(50) ? 0x80000000u : 0);
        }
    }
    if (mod == 1)
        m.tail.push_back(static_cast<u8>(disp));
    else if (disp32)
        push_le(m.tail, disp, 4);
    return true;
}

u16 pick_offset(Random& r, u16 lo, u16 hi) {
    switch (r.below(4)) {
    case 0: return static_cast<u16>(lo + r.below(std::min<u32>(0x100, hi - lo + 1)));
    case 1: return static_cast<u16>(hi - r.below(std::min<u32>(0x100, hi - lo + 1)));
    default: return static_cast<u16>(lo + r.below(hi - lo + 1u));
    }
}

// Segment override prefixes used by the generator; CS is left out because the code segment must
// hold nothing but the instruction and HLT bytes.
constexpr u8 override_prefix[6] = {0x26, 0, 0x36, 0x3E, 0x64, 0x65};

void maybe_override(Random& r, MemOperand& m) {
    if (!r.chance(40))
        return;
    static constexpr int choices[5] = {ES, SS, DS, FS, GS};
    const int s = choices[r.below(5)];
    m.prefixes.push_back(override_prefix[s]);
    m.segment = s;
}

std::string hex16(u32 v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
    return text;
}

// A memory operand in a random addressing form (16-bit or 32-bit) at an offset in [lo, hi], with a
// random override or the one given; adds the window around it. Registers in `avoid` take no part in
// the address.
MemOperand memory_operand(Random& r, Case& c, u8 avoid = 0, u16 lo = 0, u16 hi = 0xFFF0,
                          u32 margin = 32, int forced_segment = -1) {
    MemOperand m;
    for (;;) {
        const bool wide = r.chance(50);
        const u16 offset = pick_offset(r, lo, hi);
        const u8 mod = static_cast<u8>(r.below(3));
        const u8 rm = static_cast<u8>(r.below(8));
        const u8 sib = static_cast<u8>(r.next());
        m = MemOperand{};
        m.offset = offset;
        if (wide ? address32(r, c, mod, rm, sib, offset, avoid, m)
                 : address16(r, c, mod, rm, offset, avoid, m)) {
            if (wide)
                m.prefixes.push_back(0x67);
            break;
        }
    }
    if (forced_segment >= 0) {
        m.prefixes.push_back(override_prefix[forced_segment]);
        m.segment = forced_segment;
    } else {
        maybe_override(r, m);
    }
    add_window(c, m.segment, m.offset, margin, margin);
    c.note += " mem " + std::string(sreg_names[m.segment]) + ":" + hex16(m.offset);
    return m;
}

// Register rm (not in `avoid`) with probability 100 - mem_percent, else a memory operand.
RmOperand rm_operand(Random& r, Case& c, int mem_percent = 50, u8 avoid = 0, u16 lo = 0,
                     u16 hi = 0xFFF0, u32 margin = 32) {
    RmOperand o;
    if (r.chance(static_cast<u32>(mem_percent))) {
        o.memory = true;
        o.mem = memory_operand(r, c, avoid, lo, hi, margin);
    } else {
        do
            o.rm = static_cast<u8>(r.below(8));
        while (avoid & bit(o.rm));
    }
    return o;
}

// A register encoding not in `avoid`.
u8 pick_reg(Random& r, u8 avoid = 0) {
    u8 reg;
    do
        reg = static_cast<u8>(r.below(8));
    while (avoid & bit(reg));
    return reg;
}

// Assembles prefixes (in random order, with those of a memory operand), opcode bytes, the ModR/M
// operand with `reg` in its reg field, and the trailing immediate bytes.
void emit(Random& r, Case& c, std::vector<u8> prefixes, std::initializer_list<u8> opcode, int reg,
          const RmOperand& o, const std::vector<u8>& imm = {}) {
    if (o.memory)
        prefixes.insert(prefixes.end(), o.mem.prefixes.begin(), o.mem.prefixes.end());
    std::shuffle(prefixes.begin(), prefixes.end(), r.raw());
    c.code = prefixes;
    c.code.insert(c.code.end(), opcode);
    if (o.memory) {
        c.code.push_back(static_cast<u8>(o.mem.tail[0] | (reg << 3)));
        c.code.insert(c.code.end(), o.mem.tail.begin() + 1, o.mem.tail.end());
    } else {
        c.code.push_back(static_cast<u8>(0xC0 | (reg << 3) | o.rm));
    }
    c.code.insert(c.code.end(), imm.begin(), imm.end());
}

std::vector<u8> le(u32 v, int size) {
    std::vector<u8> out;
    push_le(out, v, size);
    return out;
}

std::vector<u8> osz_prefix(bool wide) { return wide ? std::vector<u8>{0x66} : std::vector<u8>{}; }

// Random registers (SP kept away from the stack segment's ends), random status flags, IF random,
// TF and DF clear.
Case base_case(Random& r) {
    Case c;
    for (u32& v : c.gpr)
        v = r.value(4);
    c.gpr[ESP] = (r.next() & 0xFFFF0000u) | (0x40 + r.below(0xFF80));
    c.flags = 0x0002 | (r.next() & status_flags) | (r.chance(50) ? Cpu386::IF : 0);
    return c;
}

std::string hex_bytes(const std::vector<u8>& bytes) {
    std::string out;
    char text[4];
    for (u8 b : bytes) {
        std::snprintf(text, sizeof text, "%02X", b);
        if (!out.empty())
            out += ' ';
        out += text;
    }
    return out;
}

std::string hex32(u32 v) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

class CpuDifferentialTest : public ::testing::Test {
protected:
    RecordingWindow window;
    std::unique_ptr<Cpu386> cpu = std::make_unique<Cpu386>(window);
    uc_engine* uc = nullptr;
    Random rng;

    void SetUp() override {
        ASSERT_EQ(uc_open(UC_ARCH_X86, UC_MODE_16, &uc), UC_ERR_OK);
        ASSERT_EQ(uc_mem_map(uc, 0, Cpu386::memory_size, UC_PROT_ALL), UC_ERR_OK);
        std::mt19937 fill(0xD1FF);
        for (u32 a = 0x10000; a < 0x20000; ++a)
            cpu->memory[a] = hlt;
        for (u32 a = 0x20000; a < 0x70000; ++a)
            cpu->memory[a] = static_cast<u8>(fill());
        ASSERT_EQ(uc_mem_write(uc, 0, cpu->memory.data(), cpu->memory.size()), UC_ERR_OK);
    }

    void TearDown() override {
        if (uc)
            uc_close(uc);
    }

    void write_both(u32 linear, const u8* bytes, size_t n) {
        std::copy(bytes, bytes + n, cpu->memory.begin() + linear);
        uc_mem_write(uc, linear, bytes, n);
    }

    // Runs one case on both processors; returns a description of the differences, empty when none.
    std::string run_case(const Case& c) {
        std::vector<u8> bytes;
        for (const Window& w : c.windows) {
            bytes.resize(w.size);
            for (u8& b : bytes)
                b = static_cast<u8>(rng.next());
            write_both(w.linear, bytes.data(), bytes.size());
        }
        for (const Patch& p : c.patches)
            write_both(p.linear, p.bytes.data(), p.bytes.size());
        write_both(code_linear, c.code.data(), c.code.size());

        std::copy(c.gpr.begin(), c.gpr.end(), cpu->gpr);
        std::copy(c.sreg.begin(), c.sreg.end(), cpu->sreg);
        cpu->ip = code_ip;
        cpu->flags = c.flags;
        cpu->halted = false;
        const bool stepped = cpu->step();

        for (int i = 0; i < 8; ++i) {
            u64 v = c.gpr[i];
            uc_reg_write(uc, uc_gpr[i], &v);
        }
        for (int i = 0; i < 6; ++i) {
            u64 v = c.sreg[i];
            uc_reg_write(uc, uc_sreg[i], &v);
        }
        u64 v = code_ip;
        uc_reg_write(uc, UC_X86_REG_EIP, &v);
        v = c.flags;
        uc_reg_write(uc, UC_X86_REG_EFLAGS, &v);
        const u32 fallthrough = code_ip + static_cast<u32>(c.code.size());
        const uc_err err = uc_emu_start(uc, code_linear, 0x10000 + fallthrough, 0, 0);

        std::array<u32, 8> uc_gprs{};
        std::array<u32, 6> uc_sregs{};
        for (int i = 0; i < 8; ++i) {
            u64 x = 0;
            uc_reg_read(uc, uc_gpr[i], &x);
            uc_gprs[i] = static_cast<u32>(x);
        }
        for (int i = 0; i < 6; ++i) {
            u64 x = 0;
            uc_reg_read(uc, uc_sreg[i], &x);
            uc_sregs[i] = static_cast<u16>(x);
        }
        u64 uc_eip = 0, uc_flags = 0;
        uc_reg_read(uc, UC_X86_REG_EIP, &uc_eip);
        uc_reg_read(uc, UC_X86_REG_EFLAGS, &uc_flags);
        uc_eip &= 0xFFFFFFFFu;
        // Away from the fall-through address Unicorn stopped by executing the HLT at the jump target.
        if (uc_eip != fallthrough && uc_eip > 0 && cpu->memory[0x10000 + ((uc_eip - 1) & 0xFFFF)] == hlt)
            --uc_eip;

        std::string diff;
        if (!stepped)
            diff += " step returned false";
        if (err != UC_ERR_OK)
            diff += std::string(" unicorn: ") + uc_strerror(err);
        for (int i = 0; i < 8; ++i)
            if (!(c.ignore_gpr & bit(i)) && cpu->gpr[i] != uc_gprs[i])
                diff += std::string(" ") + gpr_names[i] + " " + hex32(cpu->gpr[i]) + "/" + hex32(uc_gprs[i]);
        for (int i = 0; i < 6; ++i)
            if (cpu->sreg[i] != uc_sregs[i])
                diff += std::string(" ") + sreg_names[i] + " " + hex16(cpu->sreg[i]) + "/" + hex16(uc_sregs[i]);
        if (cpu->ip != uc_eip)
            diff += " IP " + hex16(cpu->ip) + "/" + hex32(static_cast<u32>(uc_eip));
        const u32 mask = c.flag_mask | control_flags;
        if ((cpu->flags ^ static_cast<u32>(uc_flags)) & mask)
            diff += " FLAGS " + hex16(cpu->flags & mask) + "/" + hex16(static_cast<u32>(uc_flags) & mask) +
                    " (compared " + hex16(mask) + ")";
        for (const Window& w : c.windows) {
            bytes.resize(w.size);
            uc_mem_read(uc, w.linear, bytes.data(), bytes.size());
            for (u32 k = 0; k < w.size; ++k) {
                if (cpu->memory[w.linear + k] != bytes[k]) {
                    char text[40];
                    std::snprintf(text, sizeof text, " [%05X] %02X/%02X", w.linear + k,
                                  cpu->memory[w.linear + k], bytes[k]);
                    diff += text;
                    break;
                }
            }
            // Leave both memories equal for the next case.
            uc_mem_write(uc, w.linear, cpu->memory.data() + w.linear, w.size);
        }

        std::vector<u8> halts(c.code.size(), hlt);
        write_both(code_linear, halts.data(), halts.size());
        if (diff.empty())
            return diff;

        std::string in;
        for (int i = 0; i < 8; ++i)
            in += std::string(gpr_names[i]) + "=" + hex32(c.gpr[i]) + " ";
        in += "FL=" + hex16(c.flags);
        return "bytes " + hex_bytes(c.code) + " | " + in + c.note + " | ours/unicorn:" + diff;
    }

    // Generates and runs `count` cases of one family; reports the first few differences.
    void run_family(const char* family, int count, const std::function<void(Random&, Case&)>& make) {
        int mismatches = 0;
        std::string report;
        for (int i = 0; i < count; ++i) {
            Case c = base_case(rng);
            make(rng, c);
            const std::string d = run_case(c);
            if (!d.empty() && ++mismatches <= 6)
                report += "  " + d + "\n";
        }
        if (mismatches)
            ADD_FAILURE() << family << ": " << mismatches << " of " << count << " cases differ; first:\n"
                          << report;
        EXPECT_EQ(mismatches, 0) << family;
    }
};

// ADD, OR, ADC, SBB, AND, SUB, XOR, CMP and TEST at 32 bits: r/m,reg, reg,r/m, EAX,imm and the
// group 1 forms with imm32 and sign-extended imm8.
TEST_F(CpuDifferentialTest, Alu32) {
    run_family("32-bit ALU", 800, [](Random& r, Case& c) {
        const int op = static_cast<int>(r.below(8));
        const bool logic = op == 1 || op == 4 || op == 6;
        c.flag_mask = logic ? logic_flags : status_flags;
        const u8 base = static_cast<u8>(op * 8);
        switch (r.below(6)) {
        case 0: emit(r, c, {0x66}, {static_cast<u8>(base + 1)}, pick_reg(r), rm_operand(r, c)); break;
        case 1: emit(r, c, {0x66}, {static_cast<u8>(base + 3)}, pick_reg(r), rm_operand(r, c)); break;
        case 2:
            c.code = {0x66, static_cast<u8>(base + 5)};
            push_le(c.code, r.value(4), 4);
            break;
        case 3: emit(r, c, {0x66}, {0x81}, op, rm_operand(r, c), le(r.value(4), 4)); break;
        case 4: emit(r, c, {0x66}, {0x83}, op, rm_operand(r, c), le(r.value(1), 1)); break;
        default:
            c.flag_mask = logic_flags;
            switch (r.below(3)) {
            case 0: emit(r, c, {0x66}, {0x85}, pick_reg(r), rm_operand(r, c)); break;
            case 1:
                c.code = {0x66, 0xA9};
                push_le(c.code, r.value(4), 4);
                break;
            default: emit(r, c, {0x66}, {0xF7}, 0, rm_operand(r, c), le(r.value(4), 4)); break;
            }
        }
    });
}

// INC and DEC (40h-4Fh and FFh /0, /1), NOT and NEG (F7h /2, /3) at 32 bits.
TEST_F(CpuDifferentialTest, IncDecNotNeg32) {
    run_family("32-bit INC/DEC/NOT/NEG", 400, [](Random& r, Case& c) {
        switch (r.below(4)) {
        case 0: c.code = {0x66, static_cast<u8>(0x40 + r.below(16))}; break;
        case 1: {
            const RmOperand o = rm_operand(r, c);
            set_operand(c, o, 4, r.value(4));
            emit(r, c, {0x66}, {0xFF}, static_cast<int>(r.below(2)), o);
            break;
        }
        default: {
            const RmOperand o = rm_operand(r, c);
            set_operand(c, o, 4, r.value(4));
            emit(r, c, {0x66}, {0xF7}, 2 + static_cast<int>(r.below(2)), o);
            break;
        }
        }
    });
}

// Rotates and shifts of a 32-bit operand by 1, by imm8 and by CL. A real 386 defines OF only for a
// count of 1 and leaves AF undefined after a shift; a count that masks to 0 changes no flag.
TEST_F(CpuDifferentialTest, Shift32) {
    run_family("32-bit shifts and rotates", 800, [](Random& r, Case& c) {
        const int op = static_cast<int>(r.below(8));
        const int form = static_cast<int>(r.below(3));
        u32 count = 1;
        const RmOperand o = rm_operand(r, c, 40, form == 2 ? bit(ECX) : 0);
        if (!o.memory || r.chance(50))
            set_operand(c, o, 4, r.value(4));
        if (form == 0) {
            count = r.chance(10) ? r.below(256) : r.below(32);
            emit(r, c, {0x66}, {0xC1}, op, o, {static_cast<u8>(count)});
        } else if (form == 1) {
            emit(r, c, {0x66}, {0xD1}, op, o);
        } else {
            if (!(o.rm == ECX && !o.memory))
                set_register(c, ECX, 1, r.chance(10) ? r.below(256) : r.below(32));
            count = c.gpr[ECX] & 0xFF;
            emit(r, c, {0x66}, {0xD3}, op, o);
        }
        count &= 31;
        if (count == 0)
            c.flag_mask = status_flags;
        else if (op < 4)
            c.flag_mask = CF | (count == 1 ? OF : 0);
        else
            c.flag_mask = CF | PF | ZF | SF | (count == 1 ? OF : 0);
    });
}

// MUL and IMUL: one operand (8, 16, 32 bits), 0Fh AFh, 69h and 6Bh (16 and 32 bits). Only CF and OF
// are defined.
TEST_F(CpuDifferentialTest, Multiply) {
    run_family("MUL/IMUL", 800, [](Random& r, Case& c) {
        c.flag_mask = CF | OF;
        const bool wide = r.chance(50);
        const int size = wide ? 4 : 2;
        switch (r.below(5)) {
        case 0:
        case 1: {
            const bool bytes = r.chance(25);
            const int s = bytes ? 1 : size;
            const RmOperand o = rm_operand(r, c, 50, bit(EAX));
            set_register(c, EAX, s, r.value(s));
            set_operand(c, o, s, r.value(s));
            emit(r, c, bytes ? std::vector<u8>{} : osz_prefix(wide), {static_cast<u8>(bytes ? 0xF6 : 0xF7)},
                 4 + static_cast<int>(r.below(2)), o);
            break;
        }
        case 2: {
            const int reg = pick_reg(r);
            const RmOperand o = rm_operand(r, c, 50, bit(reg));
            set_register(c, reg, size, r.value(size));
            set_operand(c, o, size, r.value(size));
            emit(r, c, osz_prefix(wide), {0x0F, 0xAF}, reg, o);
            break;
        }
        case 3: {
            const RmOperand o = rm_operand(r, c);
            set_operand(c, o, size, r.value(size));
            emit(r, c, osz_prefix(wide), {0x69}, pick_reg(r), o, le(r.value(size), size));
            break;
        }
        default: {
            const RmOperand o = rm_operand(r, c);
            set_operand(c, o, size, r.value(size));
            emit(r, c, osz_prefix(wide), {0x6B}, pick_reg(r), o, le(r.value(1), 1));
            break;
        }
        }
    });
}

// DIV and IDIV of EDX:EAX by a 32-bit operand, with inputs whose quotient fits (the divide error is
// tested elsewhere, since its pushed IP differs from a real 386). No flag is defined.
TEST_F(CpuDifferentialTest, Divide32) {
    run_family("32-bit DIV/IDIV", 600, [](Random& r, Case& c) {
        c.flag_mask = 0;
        const u8 dividend_regs = bit(EAX) | bit(EDX);
        const RmOperand o = rm_operand(r, c, 50, dividend_regs);
        const bool is_signed = r.chance(50);
        u32 divisor = 0;
        u64 dividend = 0;
        for (;;) {
            divisor = r.value(4);
            if (divisor == 0)
                continue;
            if (!is_signed) {
                const u64 q = r.chance(30) ? r.value(1) : r.value(4);
                dividend = q * divisor + r.next() % divisor;
                break;
            }
            const i64 d = static_cast<int32_t>(divisor);
            const i64 q = r.chance(30) ? static_cast<int8_t>(r.value(1)) : static_cast<int32_t>(r.value(4));
            const i64 mag = d < 0 ? -d : d;
            i64 rem = static_cast<i64>(r.next() % static_cast<u64>(mag));
            const __int128 product = static_cast<__int128>(q) * d;
            if (product < 0 || (product == 0 && r.chance(50)))
                rem = -rem;
            const __int128 total = product + rem;
            if (total < INT64_MIN || total > INT64_MAX)
                continue;
            const i64 n = static_cast<i64>(total);
            const __int128 quotient = static_cast<__int128>(n) / d;
            if (quotient < INT32_MIN || quotient > INT32_MAX)
                continue;
            dividend = static_cast<u64>(n);
            break;
        }
        c.gpr[EAX] = static_cast<u32>(dividend);
        c.gpr[EDX] = static_cast<u32>(dividend >> 32);
        set_operand(c, o, 4, divisor);
        emit(r, c, {0x66}, {0xF7}, is_signed ? 7 : 6, o);
    });
}

// MOVZX and MOVSX from r/m8 and r/m16 into 16- and 32-bit registers.
TEST_F(CpuDifferentialTest, MoveExtend) {
    run_family("MOVZX/MOVSX", 400, [](Random& r, Case& c) {
        const u8 op = static_cast<u8>(0xB6 + (r.below(2) ? 8 : 0) + r.below(2));
        const int source_size = (op & 1) ? 2 : 1;
        const RmOperand o = rm_operand(r, c);
        set_operand(c, o, source_size, r.value(source_size));
        emit(r, c, osz_prefix(r.chance(60)), {0x0F, op}, pick_reg(r), o);
    });
}

// BT, BTS, BTR, BTC with a register bit offset (register operand, and memory with a small signed
// offset so the byte stays near the operand) and with imm8 (0Fh BAh /4-/7). Only CF is defined.
TEST_F(CpuDifferentialTest, BitTest) {
    run_family("BT/BTS/BTR/BTC", 800, [](Random& r, Case& c) {
        c.flag_mask = CF;
        const bool wide = r.chance(50);
        const int size = wide ? 4 : 2;
        const u8 op = static_cast<u8>(0xA3 + 8 * r.below(4));
        switch (r.below(3)) {
        case 0: {
            RmOperand o;
            o.rm = pick_reg(r);
            const int reg = pick_reg(r);
            set_register(c, reg, size, r.value(size));
            emit(r, c, osz_prefix(wide), {0x0F, op}, reg, o);
            break;
        }
        case 1: {
            const int reg = pick_reg(r);
            const RmOperand o = rm_operand(r, c, 100, bit(reg), 0x40, 0xFFB0, 48);
            set_register(c, reg, size, static_cast<u32>(static_cast<int>(r.below(192)) - 96));
            emit(r, c, osz_prefix(wide), {0x0F, op}, reg, o);
            break;
        }
        default: {
            const RmOperand o = rm_operand(r, c);
            set_operand(c, o, size, r.value(size));
            emit(r, c, osz_prefix(wide), {0x0F, 0xBA}, 4 + static_cast<int>(r.below(4)), o,
                 {static_cast<u8>(r.next())});
            break;
        }
        }
    });
}

// BSF and BSR at 16 and 32 bits. Only ZF is defined; for a zero source the destination register is
// undefined on a real 386 and is not compared.
TEST_F(CpuDifferentialTest, BitScan) {
    run_family("BSF/BSR", 500, [](Random& r, Case& c) {
        c.flag_mask = ZF;
        const bool wide = r.chance(50);
        const int size = wide ? 4 : 2;
        const RmOperand o = rm_operand(r, c);
        const int reg = pick_reg(r);
        u32 v = 0;
        if (!r.chance(10)) {
            const u32 mask = wide ? 0xFFFFFFFFu : 0xFFFFu;
            do
                v = (r.chance(50) ? r.value(size) : (r.next() & r.next() & r.next())) & mask;
            while (v == 0);
        }
        set_operand(c, o, size, v);
        if (v == 0)
            c.ignore_gpr = bit(reg);
        emit(r, c, osz_prefix(wide), {0x0F, static_cast<u8>(0xBC + r.below(2))}, reg, o);
    });
}

// SHLD and SHRD by imm8 and by CL, counts 1-15 at 16 bits (larger counts are undefined there) and
// 0-31 at 32 bits, also with the count's upper bits set. OF is defined only for a count of 1, AF never.
TEST_F(CpuDifferentialTest, DoubleShift) {
    run_family("SHLD/SHRD", 800, [](Random& r, Case& c) {
        const bool wide = r.chance(50);
        const int size = wide ? 4 : 2;
        const bool by_cl = r.chance(50);
        const u8 avoid = by_cl ? bit(ECX) : 0;
        const RmOperand o = rm_operand(r, c, 50, avoid);
        const int reg = pick_reg(r, avoid);
        set_operand(c, o, size, r.value(size));
        const u32 count = wide ? r.below(32) : 1 + r.below(15);
        const u32 encoded = count + (r.chance(15) ? 32 * r.below(8) : 0);
        const u8 op = static_cast<u8>((r.chance(50) ? 0xA4 : 0xAC) + (by_cl ? 1 : 0));
        if (by_cl) {
            set_register(c, ECX, 1, encoded);
            emit(r, c, osz_prefix(wide), {0x0F, op}, reg, o);
        } else {
            emit(r, c, osz_prefix(wide), {0x0F, op}, reg, o, {static_cast<u8>(encoded)});
        }
        if (count == 0)
            c.flag_mask = status_flags;
        else
            c.flag_mask = CF | PF | ZF | SF | (count == 1 ? OF : 0);
    });
}

// SETcc into 8-bit registers and memory, over random flags.
TEST_F(CpuDifferentialTest, SetCondition) {
    run_family("SETcc", 400, [](Random& r, Case& c) {
        emit(r, c, {}, {0x0F, static_cast<u8>(0x90 + r.below(16))}, static_cast<int>(r.below(8)), rm_operand(r, c));
    });
}

// Jcc rel16 (0Fh 80h-8Fh), also with 66h and a rel32 whose target stays inside the segment, 66h JMP
// rel32, and JCXZ/JECXZ (E3h, 67h E3h). Targets avoid the instruction's own bytes so Unicorn stops on
// a HLT there.
TEST_F(CpuDifferentialTest, NearBranch) {
    run_family("Jcc rel16/rel32, JMP rel32, JECXZ", 600, [](Random& r, Case& c) {
        if (r.chance(20)) {
            const bool wide_address = r.chance(60);
            c.code = wide_address ? std::vector<u8>{0x67, 0xE3} : std::vector<u8>{0xE3};
            const u32 fallthrough = code_ip + static_cast<u32>(c.code.size()) + 1;
            u32 rel;
            do
                rel = r.below(256);
            while (((fallthrough + static_cast<int8_t>(rel)) & 0xFFFF) < fallthrough &&
                   ((fallthrough + static_cast<int8_t>(rel)) & 0xFFFF) >= code_ip);
            c.code.push_back(static_cast<u8>(rel));
            switch (r.below(4)) {
            case 0: c.gpr[ECX] = 0; break;
            case 1: c.gpr[ECX] = 0x10000u << r.below(16); break;
            case 2: c.gpr[ECX] = r.below(2) << r.below(16); break;
            default: break;
            }
            return;
        }
        const bool wide = r.chance(25);
        const bool jmp = wide && r.chance(30);
        std::vector<u8> head = wide ? std::vector<u8>{0x66} : std::vector<u8>{};
        if (jmp)
            head.push_back(0xE9);
        else
            head.insert(head.end(), {0x0F, static_cast<u8>(0x80 + r.below(16))});
        const u32 length = static_cast<u32>(head.size()) + (wide ? 4 : 2);
        const u32 fallthrough = code_ip + length;
        u32 target;
        do
            target = r.chance(40) ? (fallthrough + r.below(256) - 128) & 0xFFFF : r.below(0xFFFF);
        while (target == 0xFFFF || (target >= code_ip && target < fallthrough));
        const u32 rel = target - fallthrough;
        c.code = head;
        push_le(c.code, wide ? rel : (rel & 0xFFFF), wide ? 4 : 2);
    });
}

// PUSH/POP FS and GS, MOV to and from FS and GS, and loads through the 64h and 65h overrides.
TEST_F(CpuDifferentialTest, FsGs) {
    run_family("FS/GS", 500, [](Random& r, Case& c) {
        add_stack_window(c);
        switch (r.below(5)) {
        case 0:
            c.sreg[FS] = static_cast<u16>(r.next());
            c.sreg[GS] = static_cast<u16>(r.next());
            c.code = {0x0F, static_cast<u8>(r.chance(50) ? 0xA0 : 0xA8)};
            break;
        case 1: c.code = {0x0F, static_cast<u8>(r.chance(50) ? 0xA1 : 0xA9)}; break;
        case 2: {
            const RmOperand o = rm_operand(r, c);
            set_operand(c, o, 2, r.value(2));
            emit(r, c, {}, {0x8E}, 4 + static_cast<int>(r.below(2)), o);
            break;
        }
        case 3: {
            // A register destination only without 66h: with it the upper half is model-dependent
            // on real processors (later ones clear it), while this one keeps it.
            const RmOperand o = rm_operand(r, c);
            emit(r, c, osz_prefix(o.memory && r.chance(50)), {0x8C}, 4 + static_cast<int>(r.below(2)), o);
            break;
        }
        default: {
            // A load or store through an FS or GS override.
            RmOperand o;
            o.memory = true;
            o.mem = memory_operand(r, c, 0, 0, 0xFFF0, 32, r.chance(50) ? FS : GS);
            const bool wide = r.chance(50);
            emit(r, c, osz_prefix(wide), {static_cast<u8>(r.chance(50) ? 0x8B : 0x89)}, pick_reg(r), o);
            break;
        }
        }
    });
}

// LSS, LFS, LGS (0Fh B2h, B4h, B5h) and LES, LDS, with m16:16 and (66h) m16:32 pointers.
TEST_F(CpuDifferentialTest, FarPointerLoad) {
    run_family("LSS/LFS/LGS/LES/LDS", 400, [](Random& r, Case& c) {
        const RmOperand o = rm_operand(r, c, 100);
        const bool wide = r.chance(50);
        const int reg = pick_reg(r);
        switch (r.below(4)) {
        case 0: emit(r, c, osz_prefix(wide), {0x0F, 0xB2}, reg, o); break;
        case 1: emit(r, c, osz_prefix(wide), {0x0F, 0xB4}, reg, o); break;
        case 2: emit(r, c, osz_prefix(wide), {0x0F, 0xB5}, reg, o); break;
        default: emit(r, c, {0x66}, {static_cast<u8>(r.chance(50) ? 0xC4 : 0xC5)}, reg, o); break;
        }
    });
}

// 32-bit stack forms: PUSH/POP reg, PUSHAD/POPAD, PUSH imm32/imm8, PUSH/POP r/m32, PUSHFD and CALL
// rel32. The stack is the 16-bit SP of a real-mode stack segment. POP r/m32 does not address through
// ESP: this processor forms that address before the pop, a 386 after it.
TEST_F(CpuDifferentialTest, Stack32) {
    run_family("32-bit stack", 700, [](Random& r, Case& c) {
        const u8 no_esp = bit(ESP);
        switch (r.below(10)) {
        case 0: c.code = {0x66, static_cast<u8>(0x50 + r.below(8))}; break;
        case 1: c.code = {0x66, static_cast<u8>(0x58 + r.below(8))}; break;
        case 2: c.code = {0x66, 0x60}; break;
        case 3: c.code = {0x66, 0x61}; break;
        case 4:
            c.code = {0x66, 0x68};
            push_le(c.code, r.value(4), 4);
            break;
        case 5: c.code = {0x66, 0x6A, static_cast<u8>(r.value(1))}; break;
        case 6: emit(r, c, {0x66}, {0xFF}, 6, rm_operand(r, c, 60, no_esp)); break;
        case 7: emit(r, c, {0x66}, {0x8F}, 0, rm_operand(r, c, 60, no_esp)); break;
        case 8: c.code = {0x66, 0x9C}; break;
        default: {
            const u32 fallthrough = code_ip + 6;
            u32 target;
            do
                target = r.below(0xFFFF);
            while (target >= code_ip && target < fallthrough);
            c.code = {0x66, 0xE8};
            push_le(c.code, target - fallthrough, 4);
            break;
        }
        }
        add_stack_window(c);
    });
}

// CBW, CWD, CWDE and CDQ.
TEST_F(CpuDifferentialTest, Convert) {
    run_family("CBW/CWD/CWDE/CDQ", 200, [](Random& r, Case& c) {
        const bool wide = r.chance(70);
        c.code = osz_prefix(wide);
        c.code.push_back(static_cast<u8>(r.chance(50) ? 0x98 : 0x99));
    });
}

// 32-bit MOV forms (r/m,reg, reg,r/m, r/m,imm32, reg,imm32, moffs with 16- and 32-bit offsets),
// XCHG at 32 bits and LEA with 66h and 67h.
TEST_F(CpuDifferentialTest, Move32) {
    run_family("32-bit MOV/XCHG/LEA", 800, [](Random& r, Case& c) {
        switch (r.below(8)) {
        case 0: emit(r, c, {0x66}, {0x89}, pick_reg(r), rm_operand(r, c)); break;
        case 1: emit(r, c, {0x66}, {0x8B}, pick_reg(r), rm_operand(r, c)); break;
        case 2: emit(r, c, {0x66}, {0xC7}, 0, rm_operand(r, c), le(r.value(4), 4)); break;
        case 3:
            c.code = {0x66, static_cast<u8>(0xB8 + r.below(8))};
            push_le(c.code, r.value(4), 4);
            break;
        case 4: {
            const bool wide_address = r.chance(50);
            MemOperand m;
            m.offset = pick_offset(r, 0, 0xFFF0);
            maybe_override(r, m);
            std::vector<u8> prefixes = m.prefixes;
            prefixes.push_back(0x66);
            if (wide_address)
                prefixes.push_back(0x67);
            std::shuffle(prefixes.begin(), prefixes.end(), r.raw());
            c.code = prefixes;
            c.code.push_back(static_cast<u8>(r.chance(50) ? 0xA1 : 0xA3));
            push_le(c.code, m.offset, wide_address ? 4 : 2);
            add_window(c, m.segment, m.offset);
            c.note += " moffs " + std::string(sreg_names[m.segment]) + ":" + hex16(m.offset);
            break;
        }
        case 5: emit(r, c, {0x66}, {0x87}, pick_reg(r), rm_operand(r, c)); break;
        case 6: c.code = {0x66, static_cast<u8>(0x91 + r.below(7))}; break;
        default: emit(r, c, osz_prefix(r.chance(50)), {0x8D}, pick_reg(r), rm_operand(r, c, 100)); break;
        }
    });
}

// MOVS, STOS, LODS, CMPS and SCAS: the dword forms (66h) without a repeat prefix and with F3h/F2h
// over small counts, DF either way, with 16-bit SI, DI and CX; under 67h (32-bit ESI, EDI and ECX)
// also the byte and word forms. Under 67h the upper halves of ESI and EDI are zero, since a 386
// addresses with all 32 bits there.
TEST_F(CpuDifferentialTest, String32) {
    run_family("32-bit string", 700, [](Random& r, Case& c) {
        static constexpr u8 ops[5] = {0xA4, 0xAA, 0xAC, 0xA6, 0xAE};  // byte forms; +1 for word/dword
        const bool wide_address = r.chance(50);
        const int size = wide_address ? (1 << r.below(3)) : 4;
        const u8 op = static_cast<u8>(ops[r.below(5)] + (size > 1 ? 1 : 0));
        const bool compares = (op & 0xFE) == 0xA6 || (op & 0xFE) == 0xAE;
        const int rep = static_cast<int>(r.below(3));  // 0 none, 1 F2h, 2 F3h
        const bool down = r.chance(40);
        const u16 si = static_cast<u16>(0x100 + r.below(0xFE00));
        const u16 di = static_cast<u16>(0x100 + r.below(0xFE00));
        const u32 count = r.below(9);
        if (wide_address) {
            c.gpr[ESI] = si;
            c.gpr[EDI] = di;
            c.gpr[ECX] = rep ? count : r.value(4);
        } else {
            set_register(c, ESI, 2, si);
            set_register(c, EDI, 2, di);
            if (rep)
                set_register(c, ECX, 2, count);
        }
        if (down)
            c.flags |= Cpu386::DF;
        MemOperand source;
        maybe_override(r, source);
        std::vector<u8> prefixes = source.prefixes;
        if (size == 4)
            prefixes.push_back(0x66);
        if (wide_address)
            prefixes.push_back(0x67);
        if (rep)
            prefixes.push_back(rep == 1 ? 0xF2 : 0xF3);
        std::shuffle(prefixes.begin(), prefixes.end(), r.raw());
        c.code = prefixes;
        c.code.push_back(op);
        add_window(c, source.segment, si, 48, 48);
        add_window(c, ES, di, 48, 48);
        if (compares) {
            // Equal elements so that REPE runs on for a while and REPNE stops somewhere.
            const u32 steps = std::max<u32>(count, 1);
            const u32 equal = r.below(steps + 1);
            const int delta = down ? -size : size;
            for (u32 i = 0; i < steps; ++i) {
                const bool same = rep == 1 ? i == equal : i < equal;
                if (!same)
                    continue;
                const bool scan = (op & 0xFE) == 0xAE;
                const u32 value = scan ? c.gpr[EAX] : r.next();
                const u16 s = static_cast<u16>(si + delta * static_cast<int>(i));
                const u16 d = static_cast<u16>(di + delta * static_cast<int>(i));
                if (!scan)
                    add_patch(c, linear_of(c, source.segment, s), value, size);
                add_patch(c, linear_of(c, ES, d), value, size);
            }
        }
        char text[64];
        std::snprintf(text, sizeof text, " src %s:%04X dst ES:%04X", sreg_names[source.segment], si, di);
        c.note += text;
    });
}

// Every 32-bit addressing form: each mod 0-2 / rm combination and, for rm 4, all 256 SIB bytes,
// through byte, word and dword loads, stores and ADD under 67h, with random overrides.
TEST_F(CpuDifferentialTest, Addressing32) {
    std::vector<std::array<u8, 3>> forms;
    for (u8 mod = 0; mod < 3; ++mod)
        for (u8 rm = 0; rm < 8; ++rm) {
            if (rm != 4)
                forms.push_back({mod, rm, 0});
            else
                for (int sib = 0; sib < 256; ++sib)
                    forms.push_back({mod, rm, static_cast<u8>(sib)});
        }
    size_t next_form = 0;
    run_family("67h addressing", static_cast<int>(forms.size()), [&](Random& r, Case& c) {
        const auto [mod, rm, sib] = forms[next_form];
        RmOperand o;
        o.memory = true;
        for (;;) {
            o.mem = MemOperand{};
            o.mem.offset = pick_offset(r, 0, 0xFFF0);
            if (address32(r, c, mod, rm, sib, o.mem.offset, 0, o.mem))
                break;
        }
        o.mem.prefixes.push_back(0x67);
        maybe_override(r, o.mem);
        add_window(c, o.mem.segment, o.mem.offset);
        c.note += " mem " + std::string(sreg_names[o.mem.segment]) + ":" + hex16(o.mem.offset);
        const int reg = pick_reg(r);
        switch (next_form++ % 6) {
        case 0: emit(r, c, {}, {0x8B}, reg, o); break;
        case 1: emit(r, c, {}, {0x88}, reg, o); break;
        case 2: emit(r, c, {0x66}, {0x03}, reg, o); break;
        case 3: emit(r, c, {0x66}, {0x89}, reg, o); break;
        case 4: emit(r, c, {}, {0x00}, reg, o); break;
        default: emit(r, c, {}, {0x8A}, reg, o); break;
        }
    });
}

}  // namespace
