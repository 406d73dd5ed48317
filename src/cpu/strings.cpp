// MOVS, CMPS, STOS, LODS and SCAS. A repeated instruction runs its whole count inside one step.
// Addresses use the 16-bit SI and DI; DI always addresses ES, SI the data segment.

#include <algorithm>
#include <cstring>

#include "cpu/alu.h"
#include "cpu/operands.h"

namespace {

// Whether [first, first + length) and [lo, lo + size) share a byte.
bool overlaps(u32 first, u32 length, u32 lo, u32 size) { return first - lo < size || lo - first < length; }

}  // namespace

// True when the linear bytes [first, first + length) are plain RAM for this access: inside memory
// without wrapping, outside the video window and a watched range, and, for reads, clear of the
// batch-ending word whose read the bus must note.
bool Cpu386::plain_ram(u32 first, u32 length, bool read) const {
    return first + length <= memory_size && !overlaps(first, length, video_window_base, video_window_size) &&
           !(watch_hi != watch_lo && overlaps(first, length, watch_lo, watch_hi - watch_lo)) &&
           !(read && overlaps(first, length, batch_word, 2));
}

// True when the linear bytes [first, first + length) lie inside the video window, clear of a
// watched range.
bool Cpu386::window_run(u32 first, u32 length) const {
    return first - video_window_base < video_window_size && first - video_window_base + length <= video_window_size &&
           !(watch_hi != watch_lo && overlaps(first, length, watch_lo, watch_hi - watch_lo));
}

namespace {

template <int S>
u32 load(const u8* at) {
    u32 value = 0;
    std::memcpy(&value, at, S);  // little-endian host
    return value;
}

}  // namespace

// One run of a repeated string instruction: as many elements as fit before SI or DI would leave
// 0000h-FFFFh, with the same effect as the element-by-element loop. Over plain RAM it works
// straight on the array, and a compare stops at the element that decides it; a store or a copy
// with an end wholly inside the video window is handed to the adapter. Nothing is done (0
// elements) when the run touches a watched range, the tick word, the 1 MiB end, or the window
// otherwise: the loop then takes over.
template <int S>
Cpu386::StringRun Cpu386::string_run(u8 op, u32 count) {
    const bool down = flag(DF);
    const bool uses_si = op != 0xAA && op != 0xAB && op != 0xAE && op != 0xAF;
    const bool uses_di = op != 0xAC && op != 0xAD;
    const bool writes = op <= 0xA5 || op == 0xAA || op == 0xAB;
    const u32 di = r16(EDI), si = r16(ESI);
    // Elements that fit before the index would leave 0000h-FFFFh.
    const auto room = [&](u32 index) { return down ? index / S + 1 : (0x10000 - index) / S; };
    u32 n = count;
    if (uses_di)
        n = std::min(n, room(di));
    if (uses_si)
        n = std::min(n, room(si));
    if (n == 0)
        return {};
    const u32 span = n * S;
    // The lowest linear address each range covers; plain_ram also rules out a wrap at 1 MiB.
    const u32 destination = linear(sreg[ES], static_cast<u16>(down ? di - (span - S) : di));
    const u32 source = linear(data_segment(), static_cast<u16>(down ? si - (span - S) : si));
    const auto advance = [&](u32 done) {
        const i32 moved = static_cast<i32>(done * S) * (down ? -1 : 1);
        if (uses_si)
            advance_index(ESI, moved);
        if (uses_di)
            advance_index(EDI, moved);
    };
    // Stores and copies with the video window at either end, or both, go to the adapter a run at
    // once. Element 0 is at the lowest address, or at the highest going down.
    const u32 lead = down ? span - S : 0;
    const bool moves = op <= 0xA5;
    if (writes && window_run(destination, span)) {
        const u32 to = destination - video_window_base + lead;
        if (!moves)
            vga.store_run(to, n, S, reg<S>(EAX), down);
        else if (window_run(source, span))
            vga.copy_run(to, source - video_window_base + lead, n, S, down);
        else if (plain_ram(source, span, true))
            vga.write_run(to, n, S, down, memory.data() + source);
        else
            return {};
        advance(n);
        return {n, false};
    }
    if (moves && window_run(source, span) && plain_ram(destination, span, false)) {
        vga.read_run(source - video_window_base + lead, n, S, down, memory.data() + destination);
        ++code_epoch;  // the array was written around the bus
        advance(n);
        return {n, false};
    }
    if ((uses_di && !plain_ram(destination, span, !writes)) || (uses_si && !plain_ram(source, span, true)))
        return {};
    u8* const mem = memory.data();
    // The offset of the i-th element of the run from the lowest address of its range.
    const auto at = [&](u32 i) { return down ? span - S - i * S : i * S; };
    StringRun run{n, false};
    switch (op) {
    case 0xA4:
    case 0xA5:
        if (source + span <= destination || destination + span <= source) {
            std::memcpy(mem + destination, mem + source, span);  // apart, the order cannot show
        } else {
            // Element by element in the instruction's order, so overlapping copies repeat as on a CPU.
            for (u32 i = 0; i < n; ++i) {
                u8 element[S];
                std::memcpy(element, mem + source + at(i), S);
                std::memcpy(mem + destination + at(i), element, S);
            }
        }
        break;
    case 0xAA:
    case 0xAB: {
        // Every element is the same, so the fill doubles what it has already written.
        const u32 value = reg<S>(EAX);
        std::memcpy(mem + destination, &value, S);
        for (u32 filled = S; filled < span;) {
            const u32 part = std::min(filled, span - filled);
            std::memcpy(mem + destination + filled, mem + destination, part);
            filled += part;
        }
        break;
    }
    case 0xAC:
    case 0xAD:
        set_reg<S>(EAX, load<S>(mem + source + at(n - 1)));
        break;
    default: {  // CMPS and SCAS: REPE runs while elements are equal, REPNE while they differ
        const bool scans = op >= 0xAE;
        const bool while_equal = rep_mode == 2;
        const u32 accumulator = reg<S>(EAX);
        const auto first = [&](u32 i) { return scans ? accumulator : load<S>(mem + source + at(i)); };
        u32 i = 0;
        if constexpr (S == 1) {
            if (scans && !while_equal && !down) {  // REPNE SCASB forward: the host's own search
                const void* found = std::memchr(mem + destination, static_cast<int>(accumulator), n);
                i = found ? static_cast<u32>(static_cast<const u8*>(found) - (mem + destination)) : n - 1;
            }
        }
        while (i < n - 1 && (first(i) == load<S>(mem + destination + at(i))) == while_equal)
            ++i;
        run.done = i + 1;
        alu<S>(ALU_CMP, first(i), load<S>(mem + destination + at(i)));
        run.decided = flag(ZF) != while_equal;
        break;
    }
    }
    advance(run.done);
    if (writes)
        ++code_epoch;  // the array was written around the bus
    return run;
}

template <int S>
void Cpu386::string_op(u8 op) {
    const int delta = flag(DF) ? -S : S;
    const bool compares = op == 0xA6 || op == 0xA7 || op == 0xAE || op == 0xAF;
    u32 count = rep_mode ? string_count() : 1;
    // Run by run while the runs are plain RAM: a count that wraps SI or DI is split at the wrap.
    while (rep_mode && string_fast_paths && count != 0) {
        const StringRun run = string_run<S>(op, count);
        count -= run.done;
        if (run.decided) {
            set_string_count(count);
            return;
        }
        if (run.done == 0)
            break;
    }
    while (count != 0) {
        const u32 source = linear(data_segment(), r16(ESI));
        const u32 destination = linear(sreg[ES], r16(EDI));
        switch (op) {
        case 0xA4:
        case 0xA5:
            write_mem<S>(destination, read_mem<S>(source));
            advance_index(ESI, delta);
            advance_index(EDI, delta);
            break;
        case 0xA6:
        case 0xA7: {
            const u32 a = read_mem<S>(source);
            alu<S>(ALU_CMP, a, read_mem<S>(destination));
            advance_index(ESI, delta);
            advance_index(EDI, delta);
            break;
        }
        case 0xAA:
        case 0xAB:
            write_mem<S>(destination, reg<S>(EAX));
            advance_index(EDI, delta);
            break;
        case 0xAC:
        case 0xAD:
            set_reg<S>(EAX, read_mem<S>(source));
            advance_index(ESI, delta);
            break;
        default:  // AEh, AFh
            alu<S>(ALU_CMP, reg<S>(EAX), read_mem<S>(destination));
            advance_index(EDI, delta);
            break;
        }
        --count;
        // REPE stops on a difference, REPNE on a match; CX then holds the iterations not done.
        if (rep_mode && compares && flag(ZF) != (rep_mode == 2))
            break;
    }
    if (rep_mode)
        set_string_count(count);
}

void Cpu386::string_op(u8 op) {
    if ((op & 1) == 0)
        string_op<1>(op);
    else if (opsize32)
        string_op<4>(op);
    else
        string_op<2>(op);
}
