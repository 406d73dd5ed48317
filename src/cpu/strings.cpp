// MOVS, CMPS, STOS, LODS and SCAS. A repeated instruction runs its whole count inside one step.
// Addresses use the 16-bit SI and DI; DI always addresses ES, SI the data segment.

#include <algorithm>
#include <cstring>

#include "cpu/alu.h"
#include "cpu/operands.h"

// True when the linear bytes [first, first + length) are plain RAM for this access: inside memory
// without wrapping, outside the video window and a watched range, and, for reads, clear of the
// tick word whose read the bus must note.
bool Cpu386::plain_ram(u32 first, u32 length, bool read) const {
    const auto overlaps = [&](u32 lo, u32 size) { return first - lo < size || lo - first < length; };
    return first + length <= memory_size && !overlaps(video_window_base, video_window_size) &&
           !(watch_hi != watch_lo && overlaps(watch_lo, watch_hi - watch_lo)) &&
           !(read && overlaps(tick_word_address, 2));
}

// REP MOVS and REP STOS over plain RAM without any index wrapping inside its segment: the same
// element-by-element effect as the general loop, straight on the array. Returns the elements done;
// the general loop finishes whatever remains (edges, the window, watched memory).
template <int S>
u32 Cpu386::string_fast(u8 op, u32 count) {
    const bool moves = op == 0xA4 || op == 0xA5;
    const bool down = flag(DF);
    const u32 di = r16(EDI), si = r16(ESI);
    // Elements that fit before DI (and SI) would leave 0000h-FFFFh.
    const auto room = [&](u32 index) { return down ? index / S + 1 : (0x10000 - index) / S; };
    u32 n = std::min(count, room(di));
    if (moves)
        n = std::min(n, room(si));
    if (n == 0)
        return 0;
    const u32 span = n * S;
    // The lowest linear address each range covers; plain_ram also rules out a wrap at 1 MiB.
    const u32 destination = linear(sreg[ES], static_cast<u16>(down ? di - (span - S) : di));
    const u32 source = linear(data_segment(), static_cast<u16>(down ? si - (span - S) : si));
    if (!plain_ram(destination, span, false) || (moves && !plain_ram(source, span, true)))
        return 0;
    u8* const mem = memory.data();
    if (moves && (source + span <= destination || destination + span <= source)) {
        std::memcpy(mem + destination, mem + source, span);  // apart, the order cannot show
        advance_index(ESI, down ? -static_cast<i32>(span) : static_cast<i32>(span));
    } else if (moves) {
        // Element by element in the instruction's order, so overlapping copies repeat as on a CPU.
        const u32 first = down ? span - S : 0;
        const i32 step = down ? -S : S;
        for (u32 i = 0; i < n; ++i) {
            const u32 at = first + static_cast<u32>(static_cast<i32>(i) * step);
            u8 element[S];
            std::memcpy(element, mem + source + at, S);
            std::memcpy(mem + destination + at, element, S);
        }
        advance_index(ESI, down ? -static_cast<i32>(span) : static_cast<i32>(span));
    } else {
        // Every element is the same, so the fill doubles what it has already written.
        const u32 value = reg<S>(EAX);
        std::memcpy(mem + destination, &value, S);  // little-endian host
        for (u32 filled = S; filled < span;) {
            const u32 part = std::min(filled, span - filled);
            std::memcpy(mem + destination + filled, mem + destination, part);
            filled += part;
        }
    }
    ++code_epoch;  // the array was written around the bus
    advance_index(EDI, down ? -static_cast<i32>(span) : static_cast<i32>(span));
    return n;
}

template <int S>
void Cpu386::string_op(u8 op) {
    const int delta = flag(DF) ? -S : S;
    const bool compares = op == 0xA6 || op == 0xA7 || op == 0xAE || op == 0xAF;
    u32 count = rep_mode ? string_count() : 1;
    if (rep_mode && !addrsize32 && (op == 0xA4 || op == 0xA5 || op == 0xAA || op == 0xAB))
        count -= string_fast<S>(op, count);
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
