#pragma once

// Runs of instructions decoded once and kept, so that running them again skips fetching and
// decoding. Once code may have been written (Cpu386::code_epoch), a block is checked against the
// bytes it was decoded from before it runs again, and a write over the code of the running block
// stops it after that instruction, so code the program rewrites (or the machine reloads) runs as
// written.

#include <array>
#include <cstring>

#include "cpu/address_form.h"
#include "cpu/insn_prefixes.h"
#include "fixed_width.h"

class Cpu386;
struct DecodedInsn;

// Why a block's run ended: stop after the instruction (it wrote into the block's code or ended
// the batch); leave the block, IP set (a transfer, or anything that may change the code or CS); or
// the step failed (HLT, an unimplemented opcode), which ends the batch. The record after a block's
// last instruction is no instruction: it ends the run with end, or, where the block's path leads
// back to its start and the batch has room, with again, for another pass.
enum class Flow : u8 { stop, leave, failed, end, again };

// Each handler runs its instruction and then, as a tail call, the next record's handler, so a
// block runs as a chain of jumps with no loop around them. (Where the compiler makes no tail
// calls, the chain nests no deeper than one block.) The handler that ends the run returns
// its own record and leaves the reason in Cpu386::block_exit.
using DecodedHandler = const DecodedInsn* (*)(Cpu386&, const DecodedInsn&);

struct DecodedInsn {
    DecodedHandler run = nullptr;
    // The registers a memory operand's address adds, or a word that is always zero.
    const u32* base = nullptr;
    const u32* index = nullptr;
    AddressForm address;
    u32 imm = 0;  // immediate, shift count, or branch displacement
    u16 ip = 0;
    u16 next_ip = 0;
    u8 reg = 0;  // ModR/M reg field, which is the operation of a group
    u8 rm = 0;   // register operand
    InsnPrefixes prefixes;
};

// A block follows the program's likely path: through direct jumps and calls, back from a call it
// made, and along the likely way of a conditional jump, so its code may lie in several spans.
struct DecodedBlock {
    static constexpr u32 max_insns = 64;
    static constexpr u32 max_bytes = 256;
    static constexpr u32 max_spans = 4;
    static constexpr u32 empty = ~0u;  // the key of no block: the fetch window ends before IP FFFFh

    struct Span {
        u32 first = 0;  // linear address of the first byte
        u32 size = 0;
    };

    u32 count = 0;    // instructions decoded
    u32 span_count = 0;
    std::array<Span, max_spans> spans = {};
    u64 epoch = 0;  // the code epoch in which the bytes were last found unchanged
    std::array<u8, max_bytes> code = {};  // the spans' bytes, one after another
    std::array<DecodedInsn, max_insns + 1> insns = {};
    // Each record's handler in its form that sets the flags, for a run that ends inside the block.
    std::array<DecodedHandler, max_insns> flag_setting = {};

    // Whether memory still holds the bytes the block was decoded from.
    bool matches(const u8* memory) const {
        const u8* was = code.data();
        for (u32 i = 0; i < span_count; ++i) {
            if (!same(memory + spans[i].first, was, spans[i].size))
                return false;
            was += spans[i].size;
        }
        return true;
    }

private:
    // The loads end at the span's last byte: data the program has just stored after its code is
    // never read here.
    static bool same(const u8* at, const u8* was, u32 size) {
        if (size >= 16) {
            u64 diff = 0;
            for (u32 done = 0; done + 16 < size; done += 16)
                diff |= differs16(at + done, was + done);
            return (diff | differs16(at + size - 16, was + size - 16)) == 0;
        }
        if (size >= 8)
            return ((load<u64>(at) ^ load<u64>(was)) | (load<u64>(at + size - 8) ^ load<u64>(was + size - 8))) == 0;
        if (size >= 4)
            return ((load<u32>(at) ^ load<u32>(was)) | (load<u32>(at + size - 4) ^ load<u32>(was + size - 4))) == 0;
        for (u32 i = 0; i < size; ++i)
            if (at[i] != was[i])
                return false;
        return true;
    }
    static u64 differs16(const u8* a, const u8* b) {
        return (load<u64>(a) ^ load<u64>(b)) | (load<u64>(a + 8) ^ load<u64>(b + 8));
    }
    template <typename Word>
    static Word load(const u8* p) {
        Word v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
};
