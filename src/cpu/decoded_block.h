#pragma once

// Runs of instructions decoded once and kept, so that running them again skips fetching and
// decoding. A block is checked against the bytes it was decoded from each time it is entered, and
// a write into the block that is running ends it after that instruction, so code the program
// rewrites (or the machine reloads) runs as written.

#include <array>
#include <cstring>

#include "cpu/address_form.h"
#include "cpu/insn_prefixes.h"
#include "fixed_width.h"

class Cpu386;
struct DecodedInsn;

// What a decoded instruction leaves for the block loop: go on with the next one, leave the block
// (a transfer, or anything that may change the code or CS), or the step failed (HLT, an
// unimplemented opcode), which ends the batch. The record after a block's last instruction
// answers end, and is no instruction.
enum class Flow : u8 { next, leave, failed, end };

using DecodedHandler = Flow (*)(Cpu386&, const DecodedInsn&);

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

struct DecodedBlock {
    static constexpr u32 max_insns = 16;
    static constexpr u32 max_bytes = 96;
    static constexpr u32 empty = ~0u;  // no block starts at IP FFFFh: the fetch window ends sooner

    u32 key = empty;  // CS << 16 | IP of the first instruction
    u32 first = 0;    // linear address of the first byte
    u32 size = 0;     // bytes decoded
    u32 count = 0;    // instructions decoded
    std::array<u8, max_bytes> code = {};
    std::array<DecodedInsn, max_insns + 1> insns = {};

    // Whether memory still holds the bytes the block was decoded from. The loads end at the
    // block's last byte: data the program has just stored after its code is never read here.
    bool matches(const u8* memory) const {
        const u8* at = memory + first;
        const u8* was = code.data();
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

private:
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
