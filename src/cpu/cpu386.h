#pragma once

#include <array>
#include <functional>
#include <memory>
#include <new>

#include "cpu/address_form.h"
#include "cpu/decoded_block.h"
#include "cpu/hot_inline.h"
#include "cpu/insn_prefixes.h"
#include "cpu/video_window.h"
#include "fixed_width.h"
#include "state_io.h"

// A decoded ModR/M operand: a register (is_memory false, register rm) or segment:offset.
struct ModRm {
    int mod = 0;
    int reg = 0;
    int rm = 0;
    bool is_memory = false;
    u16 segment = 0;
    u16 offset = 0;
    bool plain = false;  // a memory operand found to be plain RAM holding no decoded code

    QUORVEX_ALWAYS_INLINE u32 linear() const { return (u32{segment} * 16 + offset) & 0xFFFFF; }
};

// The 386 in real mode over a 1 MiB guest address space. One object holds the registers, the
// memory bus and the three hooks through which the machine serves interrupts and ports.
//
// Where the instruction families live (a header holds the inline part the batch loop runs most):
//   memory_bus.h/.cpp   accessors, routing by page and byte (video window, batch-ending word, watch, code),
//                       stack, fetch
//   operands.h/.cpp     register views, ModR/M and SIB decoding, operand access
//   alu.h, alu.cpp      flag arithmetic and pending flags: alu, inc/dec, shifts, conditions,
//                       decimal adjusts
//   operations.h        the common operations on a decoded operand, shared by the map and blocks
//   execute.cpp         run and step, prefixes and the one-byte opcode map
//   decoded_block.h     runs of decoded instructions, checked against their bytes when entered
//   block_decoder.cpp   decoding a block and finding it again; decoded_ops.h, what each form runs
//   fixed_forms.h/.cpp  the commonest register forms with their register numbers fixed
//   transfers.h/.cpp    stack frames, far pointers, calls, returns, jumps and loops
//   interrupts.cpp      reset, interrupt delivery and the hooks, IRET, unimplemented-opcode report
//   io.cpp              IN, OUT, INS, OUTS
//   groups.h/.cpp       opcode groups 1-5, multiply and divide
//   two_byte.h/.cpp     the 0Fh opcodes
//   strings.cpp         MOVS, CMPS, STOS, LODS, SCAS with their repeat prefixes
//   cpu_state.cpp       the state a saved state carries
class Cpu386 : public InsnPrefixes {
public:
    enum Gpr : int { EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI };
    enum Sreg : int { ES, CS, SS, DS, FS, GS };

    static constexpr u32 CF = 0x0001;
    static constexpr u32 PF = 0x0004;
    static constexpr u32 AF = 0x0010;
    static constexpr u32 ZF = 0x0040;
    static constexpr u32 SF = 0x0080;
    static constexpr u32 TF = 0x0100;
    static constexpr u32 IF = 0x0200;
    static constexpr u32 DF = 0x0400;
    static constexpr u32 OF = 0x0800;

    static constexpr u32 memory_size = 0x100000;
    static constexpr u32 video_window_base = 0xA0000;
    static constexpr u32 video_window_size = 0x10000;
    // A batch-ending word no read reaches: past the memory, it overlaps no range inside it.
    static constexpr u32 no_address = memory_size;
    static constexpr u32 no_port = 0x10000;          // a batch-ending port no IN reaches
    static constexpr u32 watch_lines_max = 60;

    explicit Cpu386(VideoWindow& video);
    Cpu386(const Cpu386&) = delete;
    Cpu386& operator=(const Cpu386&) = delete;

    // Register file.
    u32 gpr[8] = {};
    u16 sreg[6] = {};
    // IP is 16 bits wide; it is held in a full word because the interpreter stores it after every
    // fetch and reloads it for the next, which a 16-bit store makes far slower on current hosts.
    u32 ip = 0;
    u32 flags = 0x0202;

    // A register whose number is known only when running is reached through a pointer the compiler
    // cannot see into, so the host addresses it by a base register alone: a store or load with an
    // index register is one the host does not forward at once to the next access of the register.
    template <typename Self>
    QUORVEX_ALWAYS_INLINE static auto& slot_of(Self& self, int i) {
        auto* p = &self.gpr[i & 7];
        if (!__builtin_constant_p(i))
            asm("" : "+r"(p));
        return *p;
    }
    QUORVEX_ALWAYS_INLINE u32& slot(int i) { return slot_of(*this, i); }
    QUORVEX_ALWAYS_INLINE const u32& slot(int i) const { return slot_of(*this, i); }

    u16 r16(int i) const { return static_cast<u16>(slot(i)); }
    // Part-register writes store the whole register: a compiler would otherwise store just the
    // part, and a later read of the whole register could not take its value from that store,
    // which costs the host a pipeline stall.
    void set_r16(int i, u16 v) { slot(i) = (whole(i) & 0xFFFF0000u) | v; }
    // 8-bit encodings 0-3 are AL, CL, DL, BL; 4-7 are AH, CH, DH, BH.
    u8 r8(int i) const { return static_cast<u8>(slot(i & 3) >> ((i & 4) << 1)); }
    void set_r8(int i, u8 v) {
        const int shift = (i & 4) << 1;
        slot(i & 3) = (whole(i & 3) & ~(0xFFu << shift)) | (u32{v} << shift);
    }
    u32 read_reg(int index, int size) const;
    void write_reg(int index, int size, u32 value);
    bool flag(u32 mask) const { return (current_flags() & mask) != 0; }
    void set_flag(u32 mask, bool on) {
        materialize_flags();
        flags = on ? (flags | mask) : (flags & ~mask);
    }

    // Status.
    bool halted = false;
    bool faulted = false;
    u64 insn_count = 0;
    // Set by an instruction that took a batch-ending route: the batch ends right after it.
    bool port_polled = false;
    bool word_read = false;

    // The routes that end a batch, so that the machine can act between the instruction that took
    // one and the next: IN AL, DX from this port (a retrace poll), a read of this word (a timer
    // poll). Registered by the machine; none until then.
    void end_batch_on_port_poll(u16 port) { batch_port = port; }
    void end_batch_on_word_read(u32 address);

    // Per-instruction state, valid from the prefix loop until the next step; hooks may read it,
    // as they may the prefixes (InsnPrefixes).
    u16 insn_cs = 0;
    u16 insn_ip = 0;

    // Hooks the machine installs. on_interrupt returns true when it served the vector itself. The
    // port hooks reach only the machine's devices: they never change guest memory or registers.
    std::function<bool(u8 vector)> on_interrupt;
    std::function<u16(u16 port, int size)> on_port_in;
    std::function<void(u16 port, u16 value, int size)> on_port_out;

    // Memory bus (memory_bus.h, memory_bus.cpp).
    std::array<u8, memory_size> memory = {};
    VideoWindow& vga;
    u32 watch_lo = 0;
    u32 watch_hi = 0;
    u32 watch_count = 0;
    u32 watch_min = 0xFFFFFFFFu;
    u32 watch_max = 0;
    // Repeated string instructions run whole runs of plain RAM at once; off, every element goes
    // through the bus one by one, the reference the fast paths are tested against.
    bool string_fast_paths = true;
    // The most elements one repeated string or port instruction carries out; a larger count is
    // cut to it. Real programs never reach it; the fuzz harnesses lower it so that a 32-bit count
    // cannot keep one instruction running for minutes.
    u32 rep_count_limit = 0xFFFFFFFFu;

    // The machine's accessors; they first bring the bus routing up to date with the watch range.
    u8 read8(u32 linear);
    u16 read16(u32 linear);
    u32 read32(u32 linear);
    void write8(u32 linear, u8 value);
    void write16(u32 linear, u16 value);
    void write32(u32 linear, u32 value);
    void push16(u16 value);
    void push32(u32 value);
    u32 pop32();
    u16 fetch16();

    // Execution.
    void reset();
    bool step();
    // Steps until max_steps instructions have executed, a step returns false, or an instruction
    // leaves port_polled or word_read set. Returns the number of steps that returned true.
    u32 run(u32 max_steps);
    bool interrupt(u8 vector);
    void deliver_interrupt(u8 vector);
    void report_unimplemented(const char* what);
    // The processor's state through a state stream: registers, flags, status and memory. Decoded
    // blocks are derived from memory: a load forgets them.
    void serialize(StateIo& io);

    // Operands (operands.h), for callers outside the decoder.
    ModRm decode_modrm();
    u32 read_operand(const ModRm& m, int size);
    void write_operand(const ModRm& m, int size, u32 value);

private:
    enum ImulSource : int { imul_imm_full, imul_imm8, imul_by_reg };

    // Arithmetic flags (alu.h). Inside run, the instructions that set all of CF, PF, AF, ZF, SF
    // and OF from one result leave them pending in lazy_result and lazy_carries; FLAGS holds them
    // again whenever anything outside the processor can look.
    static constexpr u32 arithmetic_flags = CF | PF | AF | ZF | SF | OF;
    bool flags_lazy = false;
    u32 lazy_result = 0;   // the result sign-extended from its operand size: ZF, SF, PF
    u32 lazy_carries = 0;  // bit 31 CF, bit 31 ^ bit 30 OF, bit 3 AF; the rest mean nothing
    u32 current_flags() const;
    void materialize_flags();
    u32 carry() const;
    bool overflow() const;
    void set_cf_of(bool cf, bool of);
    template <int S> void set_shift_flags(u32 result, bool cf, bool of);
    template <int S> void set_result_flags(u32 result, u32 carries);
    template <int S> void set_szp(u32 value);
    template <int S> u32 alu(int op, u32 a, u32 b);
    template <int S> u32 inc_op(u32 a);
    template <int S> u32 dec_op(u32 a);
    template <int S> u32 shift_op(int op, u32 value, u32 count);
    bool condition(int cc) const;

    // Bus routing by 4 KiB page: a page marked here has at least one address whose reads (or
    // writes) must take the exact out-of-line path. Built for the watch range in routed_watch_*.
    static constexpr u32 page_shift = 12;
    static constexpr u8 route_read = 1, route_write = 2, holds_code = 4;
    std::array<u8, (memory_size >> page_shift)> page_route = {};
    // The same routes for every byte, with holds_code on each byte a block was decoded from
    // (set, never cleared, so it may be stale): an access is plain when none of its bytes is
    // marked, whatever pages it spans, so the fast paths test one word. Three spare bytes let a
    // dword be tested at the last address.
    using ByteRoutes = std::array<u8, memory_size + 3>;
    std::unique_ptr<ByteRoutes> byte_routes = std::make_unique<ByteRoutes>();
    u32 batch_port = no_port;
    u32 batch_word = no_address;
    u32 routed_watch_lo = 0;
    u32 routed_watch_hi = 0;
    // Fetch window: an IP below fetch_end starts a fetch of up to four bytes from plain RAM at
    // linear fetch_base + IP, where fetch_base is fetch_cs * 16. Zero fetch_end closes it. While
    // it is open, fetch_cs is CS, and insn_cs was set from it when it opened.
    u16 fetch_cs = 0;
    u32 fetch_base = 0;
    u32 fetch_end = 0;
    // The insn_count at which run returns; cut to zero by anything that ends the batch.
    u64 batch_end = 0;

    // Decoded blocks (block_decoder.cpp), one per slot, by the low bits of their linear address.
    // Each slot's key is kept apart, and its storage is first written when a block is decoded
    // into it, so a processor touches only as much of the cache as it runs code.
    friend struct BlockDecoder;
    friend struct DecodedOps;
    static constexpr u32 block_slots = 2048;
    static constexpr u32 zero_word = 0;  // the address register of a form that has none
    std::array<u32, block_slots> block_keys;  // CS << 16 | IP of the block's first instruction
    std::unique_ptr<std::byte[]> block_storage{new std::byte[block_slots * sizeof(DecodedBlock)]};
    DecodedBlock* block_at(u32 slot) {
        return std::launder(reinterpret_cast<DecodedBlock*>(&block_storage[slot * sizeof(DecodedBlock)]));
    }
    // A write over a byte that holds code, or memory written around the bus (by the machine,
    // between batches or inside a hook, or by a string copy), moves code_epoch on, and a block
    // last checked in an older epoch is checked against its bytes again.
    u64 code_epoch = 0;
    template <int S> bool writes_code(u32 p) const;
    [[gnu::noinline, gnu::cold]] void code_written();
    // Set by anything that must end the running block after its current instruction.
    bool block_stopped = false;
    Flow block_exit = Flow::end;  // why the last block's run ended
    const DecodedBlock* find_block();
    void decode_block(DecodedBlock& b);
    bool run_block(const DecodedBlock& b);
    [[gnu::noinline, gnu::cold]] bool run_block_part(const DecodedBlock& b);
    bool run_records(const DecodedInsn* first);
    // The register as a value the compiler cannot see into, so a store of it stays whole.
    u32 whole(int i) const {
        u32 v = slot(i);
        asm("" : "+r"(v));
        return v;
    }
    void start_insn(const DecodedInsn& d) {
        static_cast<InsnPrefixes&>(*this) = d.prefixes;
        insn_ip = d.ip;
    }
    void forget_blocks();
    bool interpret();
    static DecodedHandler one_byte_handler(int size, u8 op);

    void sync_bus();
    void route_pages();
    bool open_fetch_window();
    void close_fetch_window() { fetch_end = 0; }
    void end_batch() {
        batch_end = 0;
        block_stopped = true;
    }
    void after_hook();
    void after_port_hook();
    template <int S> u32 ram(u32 p) const;
    template <int S> void set_ram(u32 p, u32 value);
    template <int S> bool plain_access(u32 p, u8 route) const;
    template <int S> u32 read_mem(u32 linear);
    template <int S> void write_mem(u32 linear, u32 value);
    template <int S> void push(u32 value);
    template <int S> u32 pop();
    template <int S> u32 fetch();
    // Out of line and cold, so the fast paths around them keep their registers.
    [[gnu::noinline, gnu::cold]] u32 fetch_slow(int size);
    [[gnu::noinline, gnu::cold]] u32 read_slow(u32 p, int size);
    [[gnu::noinline, gnu::cold]] void write_slow(u32 p, u32 value, int size);
    void record_watch(u32 p, const char* kind);
    // Every write to a segment register inside the processor goes here: a new CS moves the code.
    void load_sreg(int index, u16 value) {
        sreg[index] = value;
        if (index == CS)
            close_fetch_window();
    }

    u16 data_segment() const { return sreg[seg_override >= 0 ? seg_override : int{DS}]; }
    static u32 linear(u16 segment, u16 offset) { return (u32{segment} * 16 + offset) & (memory_size - 1); }
    int osz() const { return opsize32 ? 4 : 2; }
    void push_osz(u32 v);
    u32 pop_osz();

    ModRm modrm();
    AddressForm address_form(int mod, int rm);
    void effective_address(ModRm& m);
    template <int S> u32 reg(int i) const;
    template <int S> void set_reg(int i, u32 v);
    template <int S> u32 operand(const ModRm& m);
    template <int S> u32 reg_bits(int i) const;
    template <int S> u32 operand_bits(const ModRm& m);
    template <int S> void set_operand(const ModRm& m, u32 v);

    // operations.h
    template <int S> void alu_rm(int op, bool to_reg, const ModRm& m);
    template <int S> void alu_imm(int op, const ModRm& m, u32 imm);
    template <int S> void mov_rm(bool to_reg, const ModRm& m);
    template <int S> void lea(const ModRm& m);
    template <int S> void xchg(const ModRm& m);
    template <bool ToSreg> void mov_sreg(const ModRm& m);
    ModRm moffs();
    template <int S> void inc_dec(bool dec, const ModRm& m);
    template <int S> void shift(int op, const ModRm& m, u32 count);
    static ModRm register_operand(int i);

    // execute.cpp
    template <int S> bool execute(u8 op);
    template <int S> void mov_rm_imm();
    template <int S> void push_reg(int i);
    template <int S> void pop_reg(int i);
    template <int S> void xchg_acc(int i);
    void convert_acc();
    void convert_acc_to_dx();
    void sahf();
    void in_acc_dx();

    // alu.cpp
    void daa();
    void das();
    void aaa();
    void aas();
    void aam();
    void aad();

    // transfers.cpp
    void pusha();
    void popa();
    void enter();
    void leave();
    void load_far_pointer(int sreg_index);
    void jump_relative(u32 rel) { ip = static_cast<u16>(ip + rel); }
    void jump_short_if(bool taken);
    template <int S> void call_near(u32 rel);
    void call_far_imm();
    void jmp_far_imm();
    void ret_near(u16 release);
    void ret_far(u16 release);
    bool loop_taken(u8 op, bool wide_count);
    void pushf();
    void popf();
    void pop_rm();

    // interrupts.cpp
    void iret();

    // io.cpp, shared with strings.cpp
    u16 port_in(u16 port, int size);
    void port_out(u16 port, u16 value, int size);
    void in_acc(u16 port, int size);
    void ins(int size);
    void outs(int size);
    u32 string_count() const;
    void set_string_count(u32 count);
    void advance_index(int index, int delta);

    // groups.cpp
    template <int S> void group1(u8 op);
    template <int S> void shift_group(u8 op);
    template <int S> void group3();
    template <int S> bool unary(int op, const ModRm& m);
    template <int S> void mul(bool is_signed, u32 v);
    template <int S> bool divide(bool is_signed, u32 v);
    template <int S> void imul3(int immediate_kind);
    template <int S> void imul3(const ModRm& m, u32 b);
    bool group4();
    template <int S> bool group5();

    // two_byte.cpp
    template <int S> bool execute_0f();
    template <int S> void jump_near_if(bool taken);
    void set_byte_if(bool condition_met);
    template <int S> void bit_test_reg(int kind);
    template <int S> void bit_test_imm();
    template <int S> void double_shift(bool left, bool count_in_cl);
    template <int S> void bit_scan(bool reverse);
    template <int S> void movx(int from_size, bool sign, const ModRm& m);

    // strings.cpp
    void string_op(u8 op);
    template <int S> void string_op(u8 op);
    struct StringRun {
        u32 done = 0;          // elements carried out
        bool decided = false;  // a REPE or REPNE compare met the element that ends it
    };
    template <int S> StringRun string_run(u8 op, u32 count);
    bool plain_ram(u32 first, u32 length, bool read) const;
    bool window_run(u32 first, u32 length) const;
};

// Inline definitions of the hot paths, so every user of the class can call them.
#include "cpu/memory_bus.h"
#include "cpu/operands.h"
#include "cpu/alu.h"
