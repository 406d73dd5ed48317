// Instruction results the game can observe where the 80386 leaves them undefined or where this
// processor deliberately differs: flag rules, shift counts, division errors, bit strings, double
// shifts, repeated string instructions, and the stack and transfer forms with their wrap rules.
// Each row runs a few bytes on a fresh processor and compares every register, the checked
// flags and the listed memory.

#include <memory>
#include <string>
#include <vector>

#include "cpu_fixture.h"

namespace {

// Every register a row can set or check; segment registers and IP are 16-bit.
enum Reg : int { eax, ecx, edx, ebx, esp, ebp, esi, edi, es, cs, ss, ds, fs, gs, ip, reg_count };
// Indexed by Reg, so the order must follow the enum. The names appear only in the messages of
// failed register checks in run_case; a name left out of the list would leave a null pointer in
// the last place and still compile.
const char* const reg_names[reg_count] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI",
                                          "ES",  "CS",  "SS",  "DS",  "FS",  "GS",  "IP"};

constexpr u32 CF = Cpu386::CF, PF = Cpu386::PF, AF = Cpu386::AF, ZF = Cpu386::ZF, SF = Cpu386::SF;
constexpr u32 TF = Cpu386::TF, IF = Cpu386::IF, DF = Cpu386::DF, OF = Cpu386::OF;
// Bit 1, which always reads as 1 on this processor family, and IF (bit 9). Rows add their flags to
// this, so interrupts start enabled, and a saved FLAGS image contains these bits: with CF, AF and
// ZF (51h) added it is 0253h.
constexpr u32 reset_flags = 0x0202;

// The data and stack segments every row starts with (see initial_registers).
constexpr u32 in_ds(u16 offset) { return 0x30000 + offset; }
// The DS segment spans 30000h to 3FFFFh and ES begins right after it. An offset from DS that fails
// to wrap at 10000h therefore lands in ES: DS:10001h is 40001h, which is where the first XLAT row
// plants a wrong value to expose the mistake.
constexpr u32 in_es(u16 offset) { return 0x40000 + offset; }
// With the starting SP of 0100h, a first word push writes at in_ss(0x00FE), and a pop reads at
// in_ss(0x0100).
constexpr u32 in_ss(u16 offset) { return 0x20000 + offset; }

// For a segment register or IP the value must fit in 16 bits. The processor is loaded with the
// truncated value, but run_case compares against the full 32 bits for segment registers, and
// against the value as given for anything listed in Case::out.
struct RegValue {
    Reg reg;
    u32 value;
};

// Bytes at consecutive linear addresses, wrapping only at 1 MB and not at the end of a segment. A
// pointer that runs from offset FFFFh on to 0000h needs two entries, as in the LES and CALL FAR
// rows.
struct MemBytes {
    u32 linear;
    std::vector<u8> bytes;
};

// Rows fill this by position, so a new field belongs at the end, with a default, or the existing
// rows take on another meaning. An empty list of outputs still tests something: every register
// must then keep its starting value.
struct Case {
    const char* name;
    std::vector<u8> code;  // placed at 1000:0000, followed by HLT
    // Laid over initial_registers in order, so if a register is named twice the last value counts.
    std::vector<RegValue> in;
    // These can only add bits: a row cannot start with IF or bit 1 clear.
    u32 flags_in;                 // added to FLAGS 0202h
    std::vector<RegValue> out;    // registers not named keep their value; IP defaults to the end of the code
    // A flag named neither here nor in flags_clear is not compared at all. One named in both would
    // be required to be 1, since the comparison is against flags_set alone.
    u32 flags_set;                // flags that must be 1 afterwards
    u32 flags_clear;              // flags that must be 0 afterwards
    // Written before the code, so the code wins where the two overlap. Memory not listed is
    // expected to be zero on a new processor, and several rows rely on that when they list 00h
    // bytes in mem_out.
    std::vector<MemBytes> mem_in = {};
    // Only the listed bytes are compared. To catch a write that is too wide or goes too far, a row
    // has to list the neighbouring bytes too, such as the 00h on each side of the three words of
    // REP STOSW.
    std::vector<MemBytes> mem_out = {};
    // Calls of Cpu386::step. One call runs one instruction with its prefixes, and a repeated
    // string instruction is expected to finish within that one call, so only the row that runs
    // PUSHA and then POPA needs 2.
    int steps = 1;
};

// CS, SS, DS and ES get different bases 10000h apart, so their 64 KB ranges do not overlap and an
// access through the wrong one of them reaches other memory. Registers not set here, IP included,
// start at 0.
std::vector<u32> initial_registers() {
    std::vector<u32> r(reg_count, 0);
    r[cs] = 0x1000;
    r[ss] = 0x2000;
    r[ds] = 0x3000;
    r[es] = 0x4000;
    r[esp] = 0x0100;
    return r;
}

// Relies on the order of Reg: the general registers come first, in the order of gpr, then the
// segment registers in the order of sreg, then IP. For DS, 11 - 8 gives sreg index 3. run_case
// loads the registers by the same arithmetic, so a change to the enum affects both.
u32 read_register(const Cpu386& cpu, int r) {
    if (r < es)
        return cpu.gpr[r];
    if (r < ip)
        return cpu.sreg[r - es];
    return cpu.ip;
}

// Loads registers, flags, memory and code, runs the steps, then compares the result with a copy of
// the input registers changed only where the row says so. It must return void because ASSERT_TRUE
// leaves the function with a plain return.
void run_case(const Case& c) {
    SCOPED_TRACE(c.name);
    // Declared before the processor so that it outlives it; the recorded accesses are read from
    // this object at the end.
    RecordingWindow window;
    auto owned = std::make_unique<Cpu386>(window);
    Cpu386& cpu = *owned;

    // Kept unchanged through the run: it loads the processor, locates the code and is the basis of
    // the expected values.
    std::vector<u32> regs = initial_registers();
    for (const RegValue& v : c.in)
        regs[v.reg] = v.value;
    for (int r = 0; r < es; ++r)
        cpu.gpr[r] = regs[r];
    for (int r = es; r < ip; ++r)
        cpu.sreg[r - es] = static_cast<u16>(regs[r]);
    cpu.ip = static_cast<u16>(regs[ip]);
    cpu.flags = reset_flags | c.flags_in;
    // The mask keeps addresses within 1 MB, so a list that starts near FFFFFh continues at 00000h.
    // The same mask is used for placing the code and for the final memory check.
    for (const MemBytes& m : c.mem_in)
        for (size_t i = 0; i < m.bytes.size(); ++i)
            cpu.memory[(m.linear + i) & 0xFFFFF] = m.bytes[i];
    // Uses the row's own CS and IP, so a row that changes either still has its code placed where
    // execution starts.
    const u32 code_base = regs[cs] * 16;
    for (size_t i = 0; i < c.code.size(); ++i)
        cpu.memory[(code_base + regs[ip] + i) & 0xFFFFF] = c.code[i];
    // F4h is HLT. It occupies the place right after the code, so running on past the row's bytes
    // meets a halt and not whatever mem_in or empty memory holds there.
    cpu.memory[(code_base + regs[ip] + c.code.size()) & 0xFFFFF] = 0xF4;

    // A step that returns false ends this row at once, because comparing the state after an
    // instruction that did not run would only add misleading failures.
    for (int i = 0; i < c.steps; ++i)
        ASSERT_TRUE(cpu.step()) << "step " << i;

    // Starting from the input makes each register the row does not name a check that it was left
    // alone, upper halves included: an instruction on AX that disturbs the top of EAX fails here.
    std::vector<u32> expected = regs;
    // Wraps at 64 KB like the real IP. A row that jumps overrides this through its out list; a
    // conditional jump without an ip entry is thereby expected not to be taken.
    expected[ip] = static_cast<u16>(regs[ip] + c.code.size());
    for (const RegValue& v : c.out)
        expected[v.reg] = v.value;
    for (int r = 0; r < reg_count; ++r)
        EXPECT_EQ(read_register(cpu, r), expected[r]) << reg_names[r];
    // Masking with both sets leaves the unnamed flags out of the comparison. With flags_set CF and
    // flags_clear ZF, FLAGS 0203h gives 1, which equals CF, and passes; 0243h gives 41h and fails.
    const u32 checked = c.flags_set | c.flags_clear;
    EXPECT_EQ(cpu.flags & checked, c.flags_set) << std::hex << "FLAGS " << cpu.flags << " checked " << checked;
    for (const MemBytes& m : c.mem_out)
        for (size_t i = 0; i < m.bytes.size(); ++i)
            EXPECT_EQ(cpu.memory[(m.linear + i) & 0xFFFFF], m.bytes[i])
                << std::hex << "memory at " << ((m.linear + i) & 0xFFFFF);
    EXPECT_TRUE(window.accesses.empty()) << "no row addresses the video window";
}

// A failed assertion leaves only run_case, so the remaining rows still run, and since no state
// passes from row to row their order does not matter.
void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        run_case(c);
}

// A divide error goes through the guest's vector 0 (here 5000:0100) with the return address past
// the dividing instruction, IF and TF cleared and every general register as it was.
Case divide_error(const char* name, std::vector<u8> code, std::vector<RegValue> in,
                  std::vector<MemBytes> mem_in = {}) {
    // Has to be taken before code is moved from below. It fills only the low byte of the expected
    // return IP, whose high byte is written as 00h, so the code must be shorter than 256 bytes.
    const u8 next_ip = static_cast<u8>(code.size());
    // Interrupt vector 0 lies at linear address 0, offset first and then segment, both low byte
    // first: 00 01 00 50 is 5000:0100. Rows must not place their own data in these four bytes.
    mem_in.push_back({0x00000, {0x00, 0x01, 0x00, 0x50}});
    // Three words are pushed, taking SP from 0100h to 00FAh: IP lowest, then CS 1000h, then FLAGS.
    // The saved FLAGS are 0202h plus CF, AF and ZF, or 0253h, so the image still has IF set
    // although the flag itself must be clear on entry to the handler.
    return {name,
            std::move(code),
            std::move(in),
            CF | ZF | AF,
            {{cs, 0x5000}, {ip, 0x0100}, {esp, 0x00FA}},
            CF | ZF | AF,
            IF | TF | SF | OF | PF,
            std::move(mem_in),
            {{in_ss(0x00FA), {next_ip, 0x00, 0x00, 0x10, 0x53, 0x02}}}};
}

}  // namespace

// The table tests run on the processors that run_case creates. Only the video memory test uses the
// processor and window that belong to the fixture.
class InstructionSemanticsTest : public CpuTest {};

// The carry into ADC and SBB must not be folded into the operand at operand width. For ADC AL,FFh
// with CF, FFh + 1 would become 00h and lose the carry, while 42h + FFh + 1 = 142h leaves AL at
// 42h with CF set. SBB EAX,-1 needs the same care at 32 bits, where the sum no longer fits in 32
// bits.
TEST_F(InstructionSemanticsTest, AluIncDecAndNegFlags) {
    // INC and DEC rows set CF on the way in to prove it survives. PF looks at the low byte alone:
    // 0100h has a low byte of 00h, which has even parity, so PF is set although the word has a
    // single 1 bit. NEG of 80h gives 80h again, hence its empty output list.
    run_cases({
        {"ADD AL,1 from 7Fh", {0x04, 0x01}, {{eax, 0x7F}}, 0, {{eax, 0x80}}, OF | SF | AF, CF | PF | ZF},
        {"SUB AX,1 from 0 keeps the upper half", {0x2D, 0x01, 0x00}, {{eax, 0xABCD0000}}, 0, {{eax, 0xABCDFFFF}},
         CF | AF | SF | PF, OF | ZF},
        {"CMP EAX,EAX writes nothing", {0x66, 0x39, 0xC0}, {{eax, 0x80000001}}, CF | SF | OF | AF, {}, ZF | PF,
         CF | SF | OF | AF},
        {"ADC AL,FFh with CF returns a", {0x14, 0xFF}, {{eax, 0x42}}, CF, {}, CF | AF | PF, OF | ZF | SF},
        {"SBB AL,FFh from 0 with CF", {0x1C, 0xFF}, {{eax, 0x00}}, CF, {}, CF | AF | ZF | PF, OF | SF},
        {"SBB EAX,-1 from 0 with CF borrows without wrap", {0x66, 0x1D, 0xFF, 0xFF, 0xFF, 0xFF}, {}, CF, {},
         CF | AF | ZF | PF, OF | SF},
        {"ADD EAX carries out of bit 31", {0x66, 0x05, 0x01, 0x00, 0x00, 0x00}, {{eax, 0xFFFFFFFF}}, 0,
         {{eax, 0}}, CF | AF | ZF | PF, OF | SF},
        {"PF of 0100h comes from the low byte", {0x05, 0x01, 0x00}, {{eax, 0x00FF}}, 0, {{eax, 0x0100}}, PF | AF,
         CF | ZF | SF | OF},
        {"XOR AL,AL clears CF OF AF", {0x30, 0xC0}, {{eax, 0x1234}}, CF | OF | AF | SF, {{eax, 0x1200}}, ZF | PF,
         CF | OF | AF | SF},
        {"TEST AL,imm clears AF and keeps AL", {0xA8, 0x80}, {{eax, 0x81}}, AF | CF | OF, {}, SF,
         AF | CF | OF | ZF | PF},
        {"INC AX from FFFFh keeps CF", {0x40}, {{eax, 0x0001FFFF}}, CF, {{eax, 0x00010000}}, ZF | AF | PF | CF,
         OF | SF},
        {"INC AX from 7FFFh overflows", {0x40}, {{eax, 0x7FFF}}, 0, {{eax, 0x8000}}, OF | SF | AF | PF, ZF | CF},
        {"DEC EAX from 80000000h", {0x66, 0x48}, {{eax, 0x80000000}}, CF, {{eax, 0x7FFFFFFF}},
         OF | AF | PF | CF, SF | ZF},
        {"DEC AL via FEh takes AF from the old low nibble", {0xFE, 0xC8}, {{eax, 0x10}}, CF, {{eax, 0x0F}},
         CF | AF | PF, OF | SF | ZF},
        {"NEG 0 clears CF", {0xF6, 0xD8}, {{eax, 0x00}}, CF | OF, {}, ZF | PF, CF | OF | AF | SF},
        {"NEG 80h overflows", {0xF6, 0xD8}, {{eax, 0x80}}, 0, {}, CF | OF | SF, AF | ZF | PF},
    });
}

// DAA and DAS decide on the high digit from the AL they started with. FFh + 6 = 105h leaves 05h,
// and since FFh was above 99h, 60h is added for 65h. AAA and AAS work on AX as a word: 00FAh +
// 0106h = 0200h, so the carry out of AL reaches AH as well, and AL is then cut to its low four
// bits.
TEST_F(InstructionSemanticsTest, DecimalAdjusts) {
    // AAM and AAD use the immediate byte as the base. 4Fh is 79, which AAM 10 splits into 07h and
    // 09h, and AAD 10 joins again. With base 10h, AAD on FFFFh gives FFh * 10h + FFh = 10EFh, of
    // which AL keeps EFh and AH becomes 0.
    run_cases({
        {"DAA 9Ah adjusts both digits", {0x27}, {{eax, 0x9A}}, OF, {{eax, 0x00}}, CF | AF | ZF | PF | OF, SF},
        {"DAA FFh carries out of the low adjust", {0x27}, {{eax, 0xFF}}, 0, {{eax, 0x65}}, CF | AF | PF, ZF | SF},
        {"DAA with CF in clears AF", {0x27}, {{eax, 0x34}}, CF, {{eax, 0x94}}, CF | SF, AF | ZF | PF},
        {"DAS borrows in the low adjust", {0x2F}, {{eax, 0x03}}, AF, {{eax, 0xFD}}, CF | AF | SF, ZF | PF},
        {"DAS AAh adjusts both digits", {0x2F}, {{eax, 0xAA}}, 0, {{eax, 0x44}}, CF | AF | PF, ZF | SF},
        {"AAA 0Bh with AH 01h", {0x37}, {{eax, 0xCAFE010B}}, ZF | SF | OF, {{eax, 0xCAFE0201}},
         CF | AF | ZF | SF | OF, PF},
        {"AAA adds 0106h to AX as a word", {0x37}, {{eax, 0x00FA}}, 0, {{eax, 0x0200}}, CF | AF, 0},
        {"AAA with nothing to adjust masks AL", {0x37}, {{eax, 0x1239}}, CF, {{eax, 0x1209}}, 0, CF | AF},
        {"AAS subtracts 6 from AX then 1 from AH", {0x3F}, {{eax, 0x0200}}, AF, {{eax, 0x000A}}, CF | AF, 0},
        {"AAS with nothing to adjust clears CF", {0x3F}, {{eax, 0x0105}}, CF, {}, 0, CF | AF},
        {"AAM 10 keeps CF AF OF", {0xD4, 0x0A}, {{eax, 0x004F}}, CF | AF | OF, {{eax, 0x0709}},
         CF | AF | OF | PF, ZF | SF},
        {"AAD 10", {0xD5, 0x0A}, {{eax, 0x0709}}, 0, {{eax, 0x004F}}, 0, ZF | SF | PF},
        {"AAD 10h wraps AL", {0xD5, 0x10}, {{eax, 0xFFFF}}, CF | OF, {{eax, 0x00EF}}, SF | CF | OF, ZF | PF},
    });
}

// Counts are taken modulo 32 whatever the operand size, so a byte can be shifted by more than its
// width. SHL AL,8 of 01h still moves bit 0 into CF; SHL AL,9 has shifted in a zero behind it and
// clears CF. A count of 32 becomes 0 and must leave even the flags alone.
TEST_F(InstructionSemanticsTest, ShiftsAndRotates) {
    // RCL and RCR turn through CF, a ring of 9 bits for a byte and 17 for a word, so RCL AL,9
    // comes back to where it began. RCL then still computes OF from CF and the top bit, but RCR
    // AL,9 leaves OF as it was. Plain rotates by the full width keep the value yet set CF and OF:
    // ROL AL,8 of 80h clears CF from bit 0 and sets OF.
    run_cases({
        // Shifts: SZP from the result, AF never touched.
        {"SHL AL,9 gives 0 with CF OF clear", {0xC0, 0xE0, 9}, {{eax, 0xFF}}, CF | OF | AF, {{eax, 0x00}},
         ZF | PF | AF, CF | OF | SF},
        {"SHL AL,8 from 01h", {0xC0, 0xE0, 8}, {{eax, 0x01}}, 0, {{eax, 0x00}}, CF | OF | ZF | PF, SF | AF},
        {"SHL AX,16 from 0001h", {0xC1, 0xE0, 16}, {{eax, 0x0001}}, 0, {{eax, 0x0000}}, CF | OF | ZF | PF, SF},
        {"SAL is SHL", {0xD0, 0xF0}, {{eax, 0xC0}}, OF, {{eax, 0x80}}, CF | SF, OF | ZF | PF},
        {"SHR AX,2 leaves OF", {0xC1, 0xE8, 2}, {{eax, 0x8003}}, OF, {{eax, 0x2000}}, CF | OF | PF, ZF | SF},
        {"SHR AX,1 from 8000h sets OF", {0xD1, 0xE8}, {{eax, 0x8000}}, 0, {{eax, 0x4000}}, OF | PF, CF | ZF | SF},
        {"SHR AL,8 takes CF from bit 7", {0xC0, 0xE8, 8}, {{eax, 0x80}}, 0, {{eax, 0x00}}, CF | ZF | PF, OF | SF},
        {"SHR AX,16 takes CF from bit 15", {0xC1, 0xE8, 16}, {{eax, 0x8000}}, OF, {{eax, 0x0000}},
         CF | ZF | PF | OF, SF},
        {"SHR AX,17 clears CF", {0xC1, 0xE8, 17}, {{eax, 0xFFFF}}, OF, {{eax, 0x0000}}, ZF | PF | OF, CF | SF},
        {"SAR AL,12 of 80h", {0xC0, 0xF8, 12}, {{eax, 0x80}}, OF, {{eax, 0xFF}}, CF | SF | PF, OF | ZF},
        {"SAR AL,12 of 40h", {0xC0, 0xF8, 12}, {{eax, 0x40}}, 0, {{eax, 0x00}}, ZF | PF, CF | SF | OF},
        {"SAR AX,16 of 8000h", {0xC1, 0xF8, 16}, {{eax, 0x8000}}, 0, {{eax, 0xFFFF}}, CF | SF | PF, OF | ZF},
        {"SAR AX,1 clears OF", {0xD1, 0xF8}, {{eax, 0x8001}}, OF, {{eax, 0xC000}}, CF | SF | PF, OF | ZF},
        {"SHL AL,CL with CL 32 changes nothing", {0xD2, 0xE0}, {{eax, 0x81}, {ecx, 32}}, OF | ZF | AF | PF, {},
         OF | ZF | AF | PF, CF | SF},
        {"SHL AL,0 changes nothing", {0xC0, 0xE0, 0}, {{eax, 0x81}}, CF | ZF, {}, CF | ZF, OF | SF | PF},
        // Rotates: only CF and OF, also for counts that are multiples of the width.
        {"ROL AL,8 keeps AL", {0xC0, 0xC0, 8}, {{eax, 0x80}}, CF | ZF, {}, OF | ZF, CF | SF},
        {"ROL EAX,33 rotates by 1", {0x66, 0xC1, 0xC0, 33}, {{eax, 0x80000000}}, 0, {{eax, 0x00000001}}, CF | OF,
         ZF | SF | PF},
        {"ROR AX,1", {0xD1, 0xC8}, {{eax, 0x0001}}, ZF, {{eax, 0x8000}}, CF | OF | ZF, SF | PF},
        {"ROR AX,16 keeps AX", {0xC1, 0xC8, 16}, {{eax, 0x4000}}, CF, {}, OF, CF},
        {"RCL AL,9 keeps AL and CF", {0xC0, 0xD0, 9}, {{eax, 0x01}}, CF, {}, CF | OF, ZF},
        {"RCL AL,8 through CF", {0xC0, 0xD0, 8}, {{eax, 0x01}}, 0, {{eax, 0x00}}, CF | OF, ZF | PF},
        {"RCL AX,1 brings CF into bit 0", {0xD1, 0xD0}, {{eax, 0x8000}}, CF, {{eax, 0x0001}}, CF | OF, 0},
        {"RCL AX,17 keeps AX and CF", {0xC1, 0xD0, 17}, {{eax, 0x8000}}, 0, {}, OF, CF},
        {"RCR AL,1 takes OF from before", {0xD0, 0xD8}, {{eax, 0x01}}, CF, {{eax, 0x80}}, CF | OF, SF},
        {"RCR AL,2 takes OF from the result", {0xC0, 0xD8, 2}, {{eax, 0x02}}, OF, {{eax, 0x00}}, CF, OF | ZF},
        {"RCR AL,9 leaves CF and OF", {0xC0, 0xD8, 9}, {{eax, 0x55}}, CF, {}, CF, OF},
    });
}

// CF and OF tell whether the product needs its high half. For IMUL the test is signed: -1 * -128 =
// 128 gives 0080h, which is no signed byte, so both are set, while -2 * 3 = FFFAh fits and clears
// them.
TEST_F(InstructionSemanticsTest, MultiplyAndDivide) {
    // Flags that multiplication and DIV leave as they came in here. Some rows set them first and
    // others start with them clear, so a result that merely happens to agree does not pass both.
    constexpr u32 szap = SF | ZF | AF | PF;
    // Signed division truncates toward zero and the remainder takes the sign of the dividend: -7 /
    // 2 is -3 remainder -1. A quotient of -128 fits a byte but 128 is a divide error. For -2^63 /
    // -1 the quotient does not fit a signed 64-bit integer either, and that division is undefined
    // in C++, so it must be caught before dividing.
    run_cases({
        {"MUL BL with a zero high part keeps ZF", {0xF6, 0xE3}, {{eax, 0xABCD0010}, {ebx, 0x0F}}, CF | OF | szap,
         {{eax, 0xABCD00F0}}, szap, CF | OF},
        {"MUL BL with a high part", {0xF6, 0xE3}, {{eax, 0x80}, {ebx, 0x02}}, 0, {{eax, 0x0100}}, CF | OF, szap},
        {"MUL BX keeps the upper halves", {0xF7, 0xE3},
         {{eax, 0x1111FFFF}, {ebx, 0x2222FFFF}, {edx, 0x3333AAAA}}, 0, {{eax, 0x11110001}, {edx, 0x3333FFFE}},
         CF | OF, 0},
        {"MUL EBX", {0x66, 0xF7, 0xE3}, {{eax, 0xFFFFFFFF}, {ebx, 2}}, 0, {{eax, 0xFFFFFFFE}, {edx, 1}}, CF | OF, 0},
        {"IMUL BL -1 * -128", {0xF6, 0xEB}, {{eax, 0xFF}, {ebx, 0x80}}, 0, {{eax, 0x0080}}, CF | OF, 0},
        {"IMUL BL -2 * 3 fits", {0xF6, 0xEB}, {{eax, 0xFE}, {ebx, 0x03}}, CF | OF, {{eax, 0xFFFA}}, 0, CF | OF},
        {"IMUL BX 8000h * -1", {0xF7, 0xEB}, {{eax, 0x8000}, {ebx, 0xFFFF}}, 0, {{eax, 0x8000}, {edx, 0x0000}},
         CF | OF, 0},
        {"IMUL EBX -1 * 7FFFFFFFh fits", {0x66, 0xF7, 0xEB}, {{eax, 0xFFFFFFFF}, {ebx, 0x7FFFFFFF}}, CF | OF,
         {{eax, 0x80000001}, {edx, 0xFFFFFFFF}}, 0, CF | OF},
        {"IMUL AX,BX,-2 fits", {0x6B, 0xC3, 0xFE}, {{eax, 0xFFFF0000}, {ebx, 0x4000}}, CF | OF | ZF,
         {{eax, 0xFFFF8000}}, ZF, CF | OF},
        {"IMUL AX,BX overflows and keeps ZF", {0x0F, 0xAF, 0xC3}, {{eax, 0x0100}, {ebx, 0x0100}}, 0,
         {{eax, 0x0000}}, CF | OF, ZF},
        {"IMUL AX,BX,16", {0x69, 0xC3, 0x10, 0x00}, {{ebx, 0x0FFF}}, 0, {{eax, 0xFFF0}}, CF | OF, 0},
        {"DIV CX changes no flag", {0xF7, 0xF1}, {{edx, 0x0001}, {eax, 0x0005}, {ecx, 2}}, CF | OF | szap,
         {{eax, 0x8002}, {edx, 0x0001}}, CF | OF | szap, 0},
        {"IDIV CX -7 / 2", {0xF7, 0xF9}, {{edx, 0x5555FFFF}, {eax, 0x6666FFF9}, {ecx, 2}}, 0,
         {{eax, 0x6666FFFD}, {edx, 0x5555FFFF}}, 0, 0},
        {"IDIV BL -7 / -2", {0xF6, 0xFB}, {{eax, 0xFFF9}, {ebx, 0xFE}}, 0, {{eax, 0xFF03}}, 0, 0},
        {"IDIV BL -256 / 2 gives -128", {0xF6, 0xFB}, {{eax, 0xFF00}, {ebx, 2}}, 0, {{eax, 0x0080}}, 0, 0},
        {"IDIV EBX -10 / 3", {0x66, 0xF7, 0xFB}, {{edx, 0xFFFFFFFF}, {eax, 0xFFFFFFF6}, {ebx, 3}}, 0,
         {{eax, 0xFFFFFFFD}, {edx, 0xFFFFFFFF}}, 0, 0},
        {"DIV EBX of 2^32", {0x66, 0xF7, 0xF3}, {{edx, 1}, {eax, 0}, {ebx, 2}}, 0, {{eax, 0x80000000}, {edx, 0}},
         0, 0},
        divide_error("DIV BL quotient 200h", {0xF6, 0xF3}, {{eax, 0x0400}, {ebx, 2}}),
        divide_error("IDIV BL quotient 128", {0xF6, 0xFB}, {{eax, 0x0080}, {ebx, 1}}),
        divide_error("DIV CX by 0", {0xF7, 0xF1}, {{eax, 0x1234}, {edx, 0x0001}}),
        divide_error("IDIV CX of -2^31 by -1", {0xF7, 0xF9}, {{edx, 0x8000}, {eax, 0}, {ecx, 0xFFFF}}),
        divide_error("IDIV EBX of -2^63 by -1", {0x66, 0xF7, 0xFB},
                     {{edx, 0x80000000}, {eax, 0}, {ebx, 0xFFFFFFFF}}),
        divide_error("DIV byte [1234h] of 0 returns past the displacement", {0xF6, 0x36, 0x34, 0x12},
                     {{eax, 0x0100}}),
        divide_error("AAM 0", {0xD4, 0x00}, {{eax, 0x1234}}),
    });
}

// With a memory operand, a bit index from a register is signed and selects the word or dword as
// well as the bit. AX = -16 is bit 0 of the word at BX-2; EAX = -9 is -32 + 23, so bit 23 of the
// dword at BX-4, which is bit 7 of the byte at BX-2.
TEST_F(InstructionSemanticsTest, BitTestsAndScans) {
    // Only CF changes: the other flags come in set (or PF clear) and must stay so.
    constexpr u32 others = ZF | SF | OF | AF;
    // An index into a register, or an immediate one, is only reduced to the operand width and
    // never moves the address: 25 on a word is bit 9, the 02h in the second byte. The scans are
    // checked for 0108h, whose lowest set bit is 3 and highest is 8, and for 0, which must leave
    // the destination untouched.
    run_cases({
        {"BT [BX],AX with AX -1 tests bit 7 of [BX-1]", {0x0F, 0xA3, 0x07}, {{ebx, 0x1000}, {eax, 0xFFFF}}, others,
         {}, CF | others, PF, {{in_ds(0x0FFF), {0x80, 0x00, 0x00}}}, {{in_ds(0x0FFF), {0x80, 0x00, 0x00}}}},
        {"BTS [BX],AX with AX -1 sets bit 7 of [BX-1]", {0x0F, 0xAB, 0x07}, {{ebx, 0x1000}, {eax, 0xFFFF}}, others,
         {}, others, CF | PF, {{in_ds(0x0FFF), {0x7F, 0x00}}}, {{in_ds(0x0FFF), {0xFF, 0x00}}}},
        {"BTR [BX],AX with AX -16 clears bit 0 of [BX-2]", {0x0F, 0xB3, 0x07}, {{ebx, 0x1000}, {eax, 0xFFF0}}, 0,
         {}, CF, 0, {{in_ds(0x0FFE), {0xFF, 0xFF}}}, {{in_ds(0x0FFE), {0xFE, 0xFF}}}},
        {"BTC [BX],AX with AX 17 inverts bit 1 of [BX+2]", {0x0F, 0xBB, 0x07}, {{ebx, 0x1000}, {eax, 0x0011}}, CF,
         {}, 0, CF, {}, {{in_ds(0x1000), {0x00, 0x00, 0x02, 0x00}}}},
        {"BT [BX],AX with BX 0 and AX -1 wraps to DS:FFFF", {0x0F, 0xA3, 0x07}, {{ebx, 0}, {eax, 0xFFFF}}, 0, {},
         CF, 0, {{in_ds(0xFFFF), {0x80}}}},
        {"BTS [BX],EAX with EAX -9 sets bit 7 of [BX-2]", {0x66, 0x0F, 0xAB, 0x07},
         {{ebx, 0x1000}, {eax, 0xFFFFFFF7}}, 0, {}, 0, CF, {}, {{in_ds(0x0FFE), {0x80, 0x00, 0x00}}}},
        {"BT AX,CX with CX 17 tests bit 1", {0x0F, 0xA3, 0xC8}, {{eax, 0x0002}, {ecx, 0x0011}}, 0, {}, CF, 0},
        {"BTS AX,CX with CX -1 sets bit 15", {0x0F, 0xAB, 0xC8}, {{eax, 0xFFFF0000}, {ecx, 0xFFFF}}, others,
         {{eax, 0xFFFF8000}}, others, CF | PF},
        {"BTR EAX,ECX with ECX -1 clears bit 31", {0x66, 0x0F, 0xB3, 0xC8}, {{eax, 0x80000001}, {ecx, 0xFFFFFFFF}},
         0, {{eax, 0x00000001}}, CF, 0},
        {"BT AX,17 tests bit 1", {0x0F, 0xBA, 0xE0, 17}, {{eax, 0x0002}}, 0, {}, CF, 0},
        {"0Fh BAh reg 0 acts as BT", {0x0F, 0xBA, 0xC0, 1}, {{eax, 0x0002}}, others, {}, CF | others, PF},
        {"BTC EAX,31", {0x66, 0x0F, 0xBA, 0xF8, 31}, {{eax, 0}}, CF, {{eax, 0x80000000}}, 0, CF},
        {"BTS word [BX],25 sets bit 9 of the word itself", {0x0F, 0xBA, 0x2F, 25}, {{ebx, 0x1000}}, 0, {}, 0, CF,
         {}, {{in_ds(0x1000), {0x00, 0x02, 0x00, 0x00}}}},
        {"BSF of 0 sets ZF and keeps the register", {0x0F, 0xBC, 0xC3}, {{eax, 0x12345678}, {ebx, 0}}, CF, {},
         ZF | CF, 0},
        {"BSR of 0 sets ZF and keeps the register", {0x0F, 0xBD, 0xC3}, {{eax, 0x12345678}, {ebx, 0}}, CF, {},
         ZF | CF, 0},
        {"BSF AX,BX", {0x0F, 0xBC, 0xC3}, {{eax, 0x12345678}, {ebx, 0x0108}}, ZF | CF, {{eax, 0x12340003}}, CF,
         ZF},
        {"BSR AX,BX", {0x0F, 0xBD, 0xC3}, {{eax, 0xFFFF1234}, {ebx, 0x0108}}, ZF, {{eax, 0xFFFF0008}}, 0, ZF},
        {"BSR EAX,EBX", {0x66, 0x0F, 0xBD, 0xC3}, {{ebx, 0x80000001}}, 0, {{eax, 31}}, 0, ZF},
        {"BSF EAX,EBX", {0x66, 0x0F, 0xBC, 0xC3}, {{ebx, 0x00010000}}, 0, {{eax, 16}}, 0, ZF},
    });
}

// For a word, counts 17 to 31 shift as count - 16 but clear CF: SHLD by 20 gives the same 234Ah as
// by 4. A count of 16 keeps AX and still sets CF from the last bit out. SHLD sets OF to CF xor the
// new top bit, whereas SHRD sets it when the sign changed: 1234h to D123h does, 8234h kept as it
// is does not.
TEST_F(InstructionSemanticsTest, DoubleShifts) {
    // All eight hex digits differ, so a wrong result shows which digit went astray: SHLD by 4 must
    // bring in the A from the top of BX, SHRD by 4 the D from its bottom.
    const std::vector<RegValue> ax_bx = {{eax, 0x1234}, {ebx, 0xABCD}};
    run_cases({
        {"SHLD AX,BX,4", {0x0F, 0xA4, 0xD8, 4}, ax_bx, AF, {{eax, 0x234A}}, CF | OF | AF, SF | ZF | PF},
        {"SHRD AX,BX,4", {0x0F, 0xAC, 0xD8, 4}, ax_bx, 0, {{eax, 0xD123}}, OF | SF, CF | ZF | PF},
        {"SHLD AX,BX,16 keeps AX", {0x0F, 0xA4, 0xD8, 16}, {{eax, 0x1235}, {ebx, 0xABCD}}, 0, {},
         CF | OF | PF, SF | ZF},
        {"SHRD AX,BX,16 keeps AX", {0x0F, 0xAC, 0xD8, 16}, {{eax, 0x8234}, {ebx, 0xABCD}}, OF, {}, CF | SF,
         OF | ZF | PF},
        {"SHLD AX,BX,20 clears CF", {0x0F, 0xA4, 0xD8, 20}, ax_bx, CF | OF, {{eax, 0x234A}}, 0, CF | OF},
        {"SHRD AX,BX,20 clears CF", {0x0F, 0xAC, 0xD8, 20}, ax_bx, CF, {{eax, 0xD123}}, OF | SF, CF},
        {"SHLD EAX,EBX,CL", {0x66, 0x0F, 0xA5, 0xD8}, {{eax, 0x12345678}, {ebx, 0x9ABCDEF0}, {ecx, 8}}, CF | OF,
         {{eax, 0x3456789A}}, PF, CF | OF | SF | ZF},
        {"SHLD AX,BX,0 changes nothing", {0x0F, 0xA4, 0xD8, 0}, ax_bx, CF | OF | ZF, {}, CF | OF | ZF, SF | PF},
        {"SHRD AX,BX,CL with CL 32 changes nothing", {0x0F, 0xAD, 0xD8}, {{eax, 0x1234}, {ebx, 0xABCD}, {ecx, 32}},
         SF, {}, SF, CF | OF | ZF | PF},
        {"SHRD [BX],AX,8", {0x0F, 0xAC, 0x07, 8}, {{ebx, 0x0010}, {eax, 0x00AB}}, CF, {}, OF | SF, CF | ZF,
         {{in_ds(0x0010), {0x34, 0x12}}}, {{in_ds(0x0010), {0x12, 0xAB}}}},
    });
}

// A double shift by 0 must not even read its operand: a read of video memory loads the latches.
// An ordinary shift by 0 still reads and writes its operand back.
TEST_F(InstructionSemanticsTest, DoubleShiftByZeroLeavesVideoMemoryAlone) {
    using Access = RecordingWindow::Access;
    // The accesses are compared in order, so a row states the read, the write after it, their
    // offsets and their values. An empty list demands that the window was not touched at all.
    struct Row {
        const char* name;
        std::vector<u8> code;
        std::vector<Access> accesses;
    };
    const Row rows[] = {
        {"SHLD [BX],AX,0", {0x0F, 0xA4, 0x07, 0x00}, {}},
        {"SHLD [BX],AX,CL with CL 32", {0x0F, 0xA5, 0x07}, {}},
        {"SHRD [BX],EAX,CL with CL 32", {0x66, 0x0F, 0xAD, 0x07}, {}},
        {"SHRD [BX],AX,0", {0x0F, 0xAC, 0x07, 0x00}, {}},
        {"SHL byte [BX],0", {0xC0, 0x27, 0x00}, {{false, 0x0010, 0x34}, {true, 0x0010, 0x34}}},
    };
    // These rows share one processor, so everything a step can change or read is set again each
    // time round.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        cpu.ip = 0;
        // Segment A000h puts [BX] at linear A0010h, inside the video window, where each access is
        // recorded.
        cpu.sreg[Cpu386::DS] = 0xA000;
        cpu.gpr[Cpu386::EBX] = 0x0010;
        cpu.gpr[Cpu386::EAX] = 0x5678;
        // 32 reduces to a count of 0 for the CL forms; the forms with an immediate count ignore
        // it.
        cpu.gpr[Cpu386::ECX] = 32;
        cpu.flags = reset_flags | CF | OF;
        window.plane[0x10] = 0x34;
        window.plane[0x11] = 0x12;
        // Cleared last, just before the code is placed, so that the list holds only what this
        // row's instruction does and nothing from the row before.
        window.accesses.clear();
        // Bytes of a longer earlier row may remain behind the new code. They are harmless because
        // a single instruction is run and IP is checked to stop right after it.
        for (size_t i = 0; i < r.code.size(); ++i)
            cpu.memory[lin(code_segment, static_cast<u16>(i))] = r.code[i];
        ASSERT_TRUE(cpu.step());
        EXPECT_EQ(window.accesses, r.accesses);
        EXPECT_EQ(window.plane[0x10], 0x34);
        EXPECT_EQ(window.plane[0x11], 0x12);
        // The whole register is compared here, without a mask: neither the shift by 0 nor the
        // write back may change any flag.
        EXPECT_EQ(cpu.flags, reset_flags | CF | OF);
        EXPECT_EQ(cpu.ip, r.code.size());
    }
}

// The count drops and the pointers move before the comparison decides whether to go on, so they
// end past the element that stopped it: CMPSB on ABCD and ABXD leaves CX at 1 and SI three bytes
// on. The comparison is source minus destination, so 43h - 58h borrows and sets CF.
TEST_F(InstructionSemanticsTest, StringInstructions) {
    // Without 67h the count is CX alone: ECX 00010000h means zero repeats, and the upper half is
    // never changed. Segment overrides move the source but not the destination, which stays in ES;
    // the row with a CS prefix on STOSB checks that 1000:0020 remains 0.
    run_cases({
        {"REPE CMPSB stops after the differing third byte", {0xF3, 0xA6}, {{ecx, 4}, {esi, 0x10}, {edi, 0x20}}, 0,
         {{ecx, 1}, {esi, 0x13}, {edi, 0x23}}, CF | SF | AF | PF, ZF | OF,
         {{in_ds(0x10), {'A', 'B', 'C', 'D'}}, {in_es(0x20), {'A', 'B', 'X', 'D'}}}},
        {"REPE CMPSW runs out with ZF set", {0xF3, 0xA7}, {{ecx, 2}, {esi, 0x10}, {edi, 0x20}}, 0,
         {{ecx, 0}, {esi, 0x14}, {edi, 0x24}}, ZF | PF, CF | SF,
         {{in_ds(0x10), {1, 0, 2, 0}}, {in_es(0x20), {1, 0, 2, 0}}}},
        {"REPNE SCASB finds the zero in the 4th byte", {0xF2, 0xAE}, {{eax, 0}, {ecx, 10}, {edi, 0x20}}, 0,
         {{ecx, 6}, {edi, 0x24}}, ZF | PF, CF | SF, {{in_es(0x20), {1, 2, 3, 0, 5, 6, 7, 8, 9, 10}}}},
        {"REP STOSW backwards keeps the upper half of ECX", {0xF3, 0xAB},
         {{ecx, 0xABCD0003}, {edi, 0x0100}, {eax, 0xBEEF}}, DF, {{ecx, 0xABCD0000}, {edi, 0x00FA}}, DF, 0, {},
         {{in_es(0x00FA), {0x00, 0x00, 0xEF, 0xBE, 0xEF, 0xBE, 0xEF, 0xBE, 0x00, 0x00}}}},
        {"REP STOSB counts CX only", {0xF3, 0xAA}, {{ecx, 0x00010000}, {edi, 0x20}, {eax, 0x99}}, 0, {}, 0, 0, {},
         {{in_es(0x20), {0x00}}}},
        {"REP MOVSB with CX 0 does nothing", {0xF3, 0xA4}, {{ecx, 0}, {esi, 0x10}, {edi, 0x20}}, 0, {}, 0, 0,
         {{in_ds(0x10), {0x55}}}, {{in_es(0x20), {0x00}}}},
        {"MOVSB without a prefix ignores CX", {0xA4}, {{ecx, 0}, {esi, 0x10}, {edi, 0x20}}, 0,
         {{esi, 0x11}, {edi, 0x21}}, 0, 0, {{in_ds(0x10), {0x55}}}, {{in_es(0x20), {0x55, 0x00}}}},
        {"REPNE MOVSB repeats like REP", {0xF2, 0xA4}, {{ecx, 2}, {esi, 0x10}, {edi, 0x20}}, ZF,
         {{ecx, 0}, {esi, 0x12}, {edi, 0x22}}, ZF, 0, {{in_ds(0x10), {1, 2}}}, {{in_es(0x20), {1, 2, 0}}}},
        {"REP LODSB repeats", {0xF3, 0xAC}, {{ecx, 3}, {esi, 0x10}}, 0, {{ecx, 0}, {esi, 0x13}, {eax, 3}}, 0, 0,
         {{in_ds(0x10), {1, 2, 3}}}},
        {"LODSB backwards", {0xAC}, {{esi, 0x10}, {eax, 0x1200}}, DF, {{esi, 0x0F}, {eax, 0x125A}}, 0, 0,
         {{in_ds(0x10), {0x5A}}}},
        {"MOVSD copies a dword", {0x66, 0xA5}, {{esi, 0x10}, {edi, 0x20}}, 0, {{esi, 0x14}, {edi, 0x24}}, 0, 0,
         {{in_ds(0x10), {1, 2, 3, 4}}}, {{in_es(0x20), {1, 2, 3, 4, 0}}}},
        {"SI and DI wrap at 10000h keeping the upper halves", {0xA4}, {{esi, 0x0001FFFF}, {edi, 0x0002FFFF}}, 0,
         {{esi, 0x00010000}, {edi, 0x00020000}}, 0, 0, {{in_ds(0xFFFF), {0x3C}}}, {{in_es(0xFFFF), {0x3C}}}},
        {"ES override moves the source", {0x26, 0xA4}, {{esi, 0x10}, {edi, 0x20}}, 0, {{esi, 0x11}, {edi, 0x21}},
         0, 0, {{in_ds(0x10), {0x11}}, {in_es(0x10), {0x77}}}, {{in_es(0x20), {0x77}}}},
        {"CS override leaves the destination in ES", {0x2E, 0xAA}, {{eax, 0x99}, {edi, 0x20}}, 0, {{edi, 0x21}},
         0, 0, {}, {{in_es(0x20), {0x99}}, {0x10020, {0x00}}}},
        // 10001h bytes: addresses use the low 16 bits of ESI and EDI, which advance as 32-bit values,
        // so the last byte copies DS:FFF0 to ES:0010 a second time.
        {"67h REP MOVSB with ECX 10001h", {0x67, 0xF3, 0xA4}, {{ecx, 0x00010001}, {esi, 0x0001FFF0}, {edi, 0x10}},
         0, {{ecx, 0}, {esi, 0x0002FFF1}, {edi, 0x00010011}}, 0, 0,
         {{in_ds(0xFFF0), {0xA1}}, {in_ds(0xFFFF), {0xC3}}, {in_ds(0x0000), {0xB2}}},
         {{in_es(0x0010), {0xA1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC3, 0xB2}}}},
    });
}

// PUSH SP stores the value from before the push, as the 80286 and later do. For ENTER 4,2, BP goes
// to 00FEh, which becomes the new frame; the outer frame pointer is copied from SS:01FEh to 00FCh,
// the new frame's own address goes to 00FAh, and 4 bytes of locals bring SP to 00F6h.
TEST_F(InstructionSemanticsTest, StackFrames) {
    // The PUSHF and POPF rows pair a mask with its complement and so check all 32 bits. POPF of
    // FFFFh leaves bits 3, 5 and 12 to 15 at 0 and keeps bit 18 from before. The 66h form takes
    // the whole low word and bits 18 to 23, and leaves bits 16, 17 and 24 to 31 at 0.
    run_cases({
        {"PUSH SP pushes the old SP", {0x54}, {}, 0, {{esp, 0x00FE}}, 0, 0, {}, {{in_ss(0x00FE), {0x00, 0x01}}}},
        {"66h PUSH ESP pushes the old ESP", {0x66, 0x54}, {{esp, 0xABCD0100}}, 0, {{esp, 0xABCD00FC}}, 0, 0, {},
         {{in_ss(0x00FC), {0x00, 0x01, 0xCD, 0xAB}}}},
        {"POP SP ends with the popped value", {0x5C}, {}, 0, {{esp, 0x1234}}, 0, 0,
         {{in_ss(0x0100), {0x34, 0x12}}}},
        {"PUSHA then POPA restores every register", {0x60, 0x61},
         {{eax, 0x11110001}, {ecx, 0x22220002}, {edx, 0x33330003}, {ebx, 0x44440004}, {ebp, 0x55550005},
          {esi, 0x66660006}, {edi, 0x77770007}},
         0, {}, 0, 0, {},
         {{in_ss(0x00F0), {7, 0, 6, 0, 5, 0, 0x00, 0x01, 4, 0, 3, 0, 2, 0, 1, 0}}}, 2},
        {"POPA discards the stored SP", {0x61}, {{eax, 0xFFFF0000}}, 0,
         {{edi, 0x0707}, {esi, 0x0606}, {ebp, 0x0505}, {ebx, 0x0303}, {edx, 0x0202}, {ecx, 0x0101},
          {eax, 0xFFFF0A0A}, {esp, 0x0110}},
         0, 0, {{in_ss(0x0100), {7, 7, 6, 6, 5, 5, 0x99, 0x99, 3, 3, 2, 2, 1, 1, 0x0A, 0x0A}}}},
        {"PUSHAD stores ESP from before the pushes", {0x66, 0x60}, {{eax, 0x11110001}}, 0, {{esp, 0x00E0}}, 0, 0, {},
         {{in_ss(0x00EC), {0x00, 0x01, 0x00, 0x00}}, {in_ss(0x00FC), {0x01, 0x00, 0x11, 0x11}}}},
        {"POP [ESP] addresses with the SP before the pop", {0x67, 0x8F, 0x04, 0x24}, {}, 0, {{esp, 0x0102}}, 0, 0,
         {{in_ss(0x0100), {0x34, 0x12}}}, {{in_ss(0x0100), {0x34, 0x12, 0x00, 0x00}}}},
        {"ENTER 4,2", {0xC8, 0x04, 0x00, 0x02}, {{ebp, 0x0200}}, 0, {{ebp, 0x00FE}, {esp, 0x00F6}}, 0, 0,
         {{in_ss(0x01FE), {0xEF, 0xBE}}}, {{in_ss(0x00FA), {0xFE, 0x00, 0xEF, 0xBE, 0x00, 0x02}}}},
        {"ENTER 8,0", {0xC8, 0x08, 0x00, 0x00}, {{ebp, 0x0200}}, 0, {{ebp, 0x00FE}, {esp, 0x00F6}}, 0, 0, {},
         {{in_ss(0x00FC), {0x00, 0x00, 0x00, 0x02}}}},
        {"ENTER takes the level modulo 32", {0xC8, 0x00, 0x00, 0x21}, {{ebp, 0x0200}}, 0,
         {{ebp, 0x00FE}, {esp, 0x00FC}}, 0, 0, {}, {{in_ss(0x00FC), {0xFE, 0x00, 0x00, 0x02}}}},
        {"LEAVE keeps the upper halves", {0xC9}, {{ebp, 0x111100F0}, {esp, 0x22220100}}, 0,
         {{esp, 0x222200F2}, {ebp, 0x11111234}}, 0, 0, {{in_ss(0x00F0), {0x34, 0x12}}}},
        {"66h PUSHF drops bits 16 and 17", {0x66, 0x9C}, {}, 0x00070001, {{esp, 0x00FC}}, 0x00070203,
         ~0x00070203u, {}, {{in_ss(0x00FC), {0x03, 0x02, 0x04, 0x00}}}},
        {"POPF FFFFh", {0x9D}, {}, 0x00040000, {{esp, 0x0102}}, 0x00040FD7, ~0x00040FD7u,
         {{in_ss(0x0100), {0xFF, 0xFF}}}},
        {"66h POPF FFFFFFFFh", {0x66, 0x9D}, {}, 0, {{esp, 0x0104}}, 0x00FCFFFF, ~0x00FCFFFFu,
         {{in_ss(0x0100), {0xFF, 0xFF, 0xFF, 0xFF}}}},
    });
}

// IP stays 16-bit even under a 66h prefix: the CALL is 6 bytes long, and 6 + 00010010h = 10016h
// becomes 0016h. The prefix widens what this CALL pushes to 4 bytes, but the near RET still pops 2
// and CALL AX still pushes 2.
TEST_F(InstructionSemanticsTest, ControlTransfers) {
    // LOOP and JCXZ treat 67h differently. LOOP ignores it: from ECX 00010001h, CX reaches 0 and
    // the jump is not taken, though ECX is still nonzero. JCXZ obeys it: with ECX 00010000h it
    // jumps without the prefix and falls through with it.
    run_cases({
        {"66h CALL rel32 pushes 4 bytes and keeps IP 16-bit", {0x66, 0xE8, 0x10, 0x00, 0x01, 0x00}, {}, 0,
         {{esp, 0x00FC}, {ip, 0x0016}}, 0, 0, {}, {{in_ss(0x00FC), {0x06, 0x00, 0x00, 0x00}}}},
        {"66h RET pops two bytes", {0x66, 0xC3}, {}, 0, {{esp, 0x0102}, {ip, 0x1234}}, 0, 0,
         {{in_ss(0x0100), {0x34, 0x12, 0x56, 0x78}}}},
        {"RET 6", {0xC2, 0x06, 0x00}, {}, 0, {{esp, 0x0108}, {ip, 0x0040}}, 0, 0, {{in_ss(0x0100), {0x40, 0x00}}}},
        {"RETF 4", {0xCA, 0x04, 0x00}, {}, 0, {{esp, 0x0108}, {ip, 0x0040}, {cs, 0x5000}}, 0, 0,
         {{in_ss(0x0100), {0x40, 0x00, 0x00, 0x50}}}},
        {"66h CALL AX stays 16-bit", {0x66, 0xFF, 0xD0}, {{eax, 0x00011234}}, 0, {{esp, 0x00FE}, {ip, 0x1234}}, 0,
         0, {}, {{in_ss(0x00FC), {0x00, 0x00, 0x03, 0x00}}}},
        {"CALL FAR [BX] takes the segment from offset+2 wrapped", {0xFF, 0x1F}, {{ebx, 0xFFFE}}, 0,
         {{esp, 0x00FC}, {cs, 0x5000}, {ip, 0x0040}}, 0, 0,
         {{in_ds(0xFFFE), {0x40, 0x00}}, {in_ds(0x0000), {0x00, 0x50}}},
         {{in_ss(0x00FC), {0x02, 0x00, 0x00, 0x10}}}},
        {"66h JMP FAR [BX] is 16:16", {0x66, 0xFF, 0x2F}, {{ebx, 0x10}}, 0, {{cs, 0x5000}, {ip, 0x0040}}, 0, 0,
         {{in_ds(0x10), {0x40, 0x00, 0x00, 0x50, 0x00, 0x60}}}},
        {"JE rel32 keeps IP 16-bit", {0x66, 0x0F, 0x84, 0x05, 0x00, 0x01, 0x00}, {}, ZF, {{ip, 0x000C}}, 0, 0},
        {"LOOP with CX 0 wraps and jumps", {0xE2, 0x10}, {{ecx, 0xABCD0000}}, 0, {{ecx, 0xABCDFFFF}, {ip, 0x12}}, 0,
         0},
        {"LOOP under 67h still counts CX", {0x67, 0xE2, 0x10}, {{ecx, 0x00010001}}, 0, {{ecx, 0x00010000}}, 0, 0},
        {"JCXZ under 67h tests ECX", {0x67, 0xE3, 0x10}, {{ecx, 0x00010000}}, 0, {}, 0, 0},
        {"JCXZ tests CX", {0xE3, 0x10}, {{ecx, 0x00010000}}, 0, {{ip, 0x12}}, 0, 0},
    });
}

// Far pointers are read with each part's offset wrapped at 64 KB, so a pointer at DS:FFFEh has its
// segment at DS:0000. LEA wraps its sum as well: FFF8h + 10h + 10h gives 0018h, and a 32-bit
// destination receives the wrapped sum with zeros above it.
TEST_F(InstructionSemanticsTest, DataMovementAndFlagTransfers) {
    // Segment register fields 6 and 7 act as ES and CS, and a MOV to CS takes effect, where an
    // 80386 raises an invalid opcode fault. SAHF replaces only SF, ZF, AF, PF and CF: 0A02h with
    // AH = FFh becomes 0AD7h. LAHF on 0AEBh leaves out bits 3 and 5, so EBh arrives in AH as C3h.
    run_cases({
        {"LES BX,[BX] takes the segment from DS:0000 after FFFEh", {0xC4, 0x1F}, {{ebx, 0xFFFE}}, 0,
         {{ebx, 0x1234}, {es, 0x5000}}, 0, 0, {{in_ds(0xFFFE), {0x34, 0x12}}, {in_ds(0x0000), {0x00, 0x50}}}},
        {"LSS SP,[BX] at FFFEh", {0x0F, 0xB2, 0x27}, {{ebx, 0xFFFE}}, 0, {{esp, 0x0200}, {ss, 0x6000}}, 0, 0,
         {{in_ds(0xFFFE), {0x00, 0x02}}, {in_ds(0x0000), {0x00, 0x60}}}},
        {"66h LDS EAX,[BX] at FFFCh", {0x66, 0xC5, 0x07}, {{ebx, 0xFFFC}}, 0, {{eax, 0x12345678}, {ds, 0x7000}}, 0,
         0, {{in_ds(0xFFFC), {0x78, 0x56, 0x34, 0x12}}, {in_ds(0x0000), {0x00, 0x70}}}},
        {"XLAT wraps BX+AL", {0xD7}, {{ebx, 0xFFFF}, {eax, 0x02}}, 0, {{eax, 0x99}}, 0, 0,
         {{in_ds(0x0001), {0x99}}, {0x40001, {0x66}}}},
        {"XLAT with ES override", {0x26, 0xD7}, {{ebx, 0x10}, {eax, 0x01}}, 0, {{eax, 0x77}}, 0, 0,
         {{in_ds(0x11), {0x11}}, {in_es(0x11), {0x77}}}},
        {"MOV AL,moffs under 67h uses the low 16 bits", {0x67, 0xA0, 0x10, 0x00, 0x01, 0x00}, {}, 0, {{eax, 0x42}},
         0, 0, {{in_ds(0x0010), {0x42}}, {0x40010, {0x24}}}},
        {"SAHF FFh keeps bits 3 and 5 and OF", {0x9E}, {{eax, 0xFF00}}, OF, {}, 0x0AD7, ~0x0AD7u},
        {"SAHF 00h keeps bits 3 and 5 as they were", {0x9E}, {{eax, 0x0000}}, 0x28 | CF | ZF, {}, 0x022A,
         ~0x022Au},
        {"LAHF sets bit 1 and drops bits 3 and 5", {0x9F}, {{eax, 0x1234}}, 0x28 | CF | ZF | SF | OF,
         {{eax, 0xC334}}, 0x0AEB, ~0x0AEBu},
        {"MOV ES,AX via reg field 6", {0x8E, 0xF0}, {{eax, 0x5555}}, 0, {{es, 0x5555}}, 0, 0},
        {"MOV CS,AX via reg field 7", {0x8E, 0xF8}, {{eax, 0x6000}}, 0, {{cs, 0x6000}}, 0, 0},
        {"MOV CS,AX via reg field 1", {0x8E, 0xC8}, {{eax, 0x6000}}, 0, {{cs, 0x6000}}, 0, 0},
        {"MOV FS,AX", {0x8E, 0xE0}, {{eax, 0x5555}}, 0, {{fs, 0x5555}}, 0, 0},
        {"66h MOV EAX,DS keeps the upper half", {0x66, 0x8C, 0xD8}, {{eax, 0xFFFF0000}}, 0, {{eax, 0xFFFF3000}}, 0,
         0},
        {"MOV AX,Sreg 6 reads ES", {0x8C, 0xF0}, {}, 0, {{eax, 0x4000}}, 0, 0},
        {"LEA AX,[BX+SI+10h] wraps", {0x8D, 0x40, 0x10}, {{eax, 0xFFFF0000}, {ebx, 0xFFF8}, {esi, 0x0010}}, 0,
         {{eax, 0xFFFF0018}}, 0, 0},
        {"66h LEA EAX,[BX+SI] zero-extends the 16-bit sum", {0x66, 0x8D, 0x00},
         {{eax, 0xFFFFFFFF}, {ebx, 0xFFFF}, {esi, 0x0002}}, 0, {{eax, 0x00000001}}, 0, 0},
        {"BOUND only decodes its operand", {0x62, 0x87, 0x34, 0x12}, {{eax, 0xFFFF}}, 0, {}, 0, 0},
        {"SALC with CF", {0xD6}, {{eax, 0x12345678}}, CF, {{eax, 0x123456FF}}, CF, 0},
        {"SALC without CF", {0xD6}, {{eax, 0x12345678}}, 0, {{eax, 0x12345600}}, 0, CF},
        {"CBW keeps the upper half", {0x98}, {{eax, 0xFFFF0080}}, 0, {{eax, 0xFFFFFF80}}, 0, 0},
        {"CWDE", {0x66, 0x98}, {{eax, 0x12348000}}, 0, {{eax, 0xFFFF8000}}, 0, 0},
        {"CWD keeps the upper half of EDX", {0x99}, {{eax, 0x8000}, {edx, 0x12340000}}, 0, {{edx, 0x1234FFFF}}, 0,
         0},
        {"CDQ", {0x66, 0x99}, {{eax, 0x7FFFFFFF}, {edx, 0xFFFFFFFF}}, 0, {{edx, 0}}, 0, 0},
    });
}
