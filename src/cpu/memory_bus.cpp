#include <algorithm>
#include <cstdio>
#include <span>

#include "cpu/cpu386.h"

// Marks the pages that hold an address needing the out-of-line path: the video window, the
// batch-ending word (reads only), the watch range and the last page, whose words and dwords wrap
// to 0.
void Cpu386::end_batch_on_word_read(u32 address) {
    batch_word = address;
    route_pages();
}

void Cpu386::route_pages() {
    routed_watch_lo = watch_lo;
    routed_watch_hi = watch_hi;
    constexpr u32 page_size = 1u << page_shift;
    const auto overlaps = [](u32 first, u32 length, u32 lo, u32 size) {
        return size != 0 && (first - lo < size || lo - first < length);
    };
    for (u32 page = 0; page < page_route.size(); ++page) {
        const u32 first = page << page_shift;
        u8 route = 0;
        if (overlaps(first, page_size, video_window_base, video_window_size) ||
            overlaps(first, page_size, watch_lo, watch_hi - watch_lo) || page + 1 == page_route.size())
            route = route_read | route_write;
        if (overlaps(first, page_size, batch_word, 2))
            route |= route_read;
        if (route != page_route[page]) {
            for (u8& byte : std::span(*byte_routes).subspan(first, page_size))
                byte = static_cast<u8>((byte & holds_code) | route);
            page_route[page] = route;
        }
    }
    close_fetch_window();
    // A block decoded under the old routes may hold code that must now be fetched through the bus.
    forget_blocks();
}

// Every block is checked again before it next runs, and the running one stops after this
// instruction, which may have rewritten what follows it.
void Cpu386::code_written() {
    ++code_epoch;
    block_stopped = true;
}

// The window covers the run of plain pages from the start of the code segment, up to its end,
// and leaves out its last three bytes so a fetch of up to four bytes never leaves it. CS changes
// always close it, so opening it (or fetching without it) is where insn_cs learns a new CS.
bool Cpu386::open_fetch_window() {
    sync_bus();
    fetch_cs = sreg[CS];
    insn_cs = fetch_cs;
    fetch_base = u32{fetch_cs} * 16;
    u32 end = fetch_base;
    while (end < fetch_base + 0x10000 && !(page_route[end >> page_shift] & route_read))
        end = (end & ~((1u << page_shift) - 1)) + (1u << page_shift);
    // Ending below FFFFh also keeps IP from wrapping on the fast path.
    const u32 span = std::min(end - fetch_base, 0xFFFFu);
    fetch_end = span > 3 ? span - 3 : 0;
    return ip < fetch_end;
}

// Outside the window: byte by byte through the bus, with IP advancing as each byte is read.
u32 Cpu386::fetch_slow(int size) {
    if (open_fetch_window())
        return size == 1 ? fetch<1>() : size == 2 ? fetch<2>() : fetch<4>();
    u32 v = 0;
    for (int i = 0; i < size; ++i) {
        v |= read_mem<1>(linear(sreg[CS], ip)) << (8 * i);
        ip = static_cast<u16>(ip + 1);
    }
    return v;
}

// A byte or a word, routed as a whole by the address of its first byte; a dword is two words.
u32 Cpu386::read_slow(u32 p, int size) {
    if (size == 4)
        return read_slow(p, 2) | (read_slow((p + 2) & (memory_size - 1), 2) << 16);
    if (p - video_window_base < video_window_size) {
        const u32 offset = p - video_window_base;
        const u32 low = vga.read_byte(offset);
        return size == 1 ? low : low | (u32{vga.read_byte((offset + 1) & 0xFFFF)} << 8);
    }
    if (p == batch_word || (size == 1 && p == batch_word + 1)) {
        word_read = true;
        end_batch();
    }
    if (p - watch_lo < watch_hi - watch_lo)
        record_watch(p, "R");
    return size == 1 ? memory[p] : memory[p] | (u32{memory[(p + 1) & (memory_size - 1)]} << 8);
}

void Cpu386::write_slow(u32 p, u32 value, int size) {
    if (size == 4) {
        write_slow(p, value & 0xFFFF, 2);
        write_slow((p + 2) & (memory_size - 1), value >> 16, 2);
        return;
    }
    if (p - video_window_base < video_window_size) {
        const u32 offset = p - video_window_base;
        vga.write_byte(offset, static_cast<u8>(value));
        if (size == 2)
            vga.write_byte((offset + 1) & 0xFFFF, static_cast<u8>(value >> 8));
        return;
    }
    if (p - watch_lo < watch_hi - watch_lo)
        record_watch(p, "W");
    memory[p] = static_cast<u8>(value);
    if (size == 2)
        memory[(p + 1) & (memory_size - 1)] = static_cast<u8>(value >> 8);
    if (writes_code<2>(p))
        code_written();
}

// Counts every watched access but logs only the first few, with CS:IP as it stands mid-instruction.
void Cpu386::record_watch(u32 p, const char* kind) {
    if (p < watch_min)
        watch_min = p;
    if (p > watch_max)
        watch_max = p;
    if (watch_count++ < watch_lines_max)
        std::fprintf(stderr, "[WATCH] %s %05X at %04X:%04X\n", kind, p, sreg[CS], ip);
}
