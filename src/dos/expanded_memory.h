#pragma once

#include <cstddef>
#include <span>
#include <unordered_map>
#include <vector>

#include "fixed_width.h"

class StateIo;

struct EmsHandle {
    bool allocated = false;
    std::vector<u8> pages;  // a whole number of 16 KiB pages
};

// The expanded memory manager behind INT 67h: 512 pages of 16 KiB held by the host, shown through
// the four windows of the page frame at D000:0000. A mapping copies its page into the window, and
// the window is copied back before anything changes it.
class ExpandedMemory {
public:
    static constexpr std::size_t page_bytes = 0x4000;
    static constexpr u16 total_pages = 512;
    static constexpr int physical_pages = 4;
    static constexpr u16 frame_segment = 0xD000;

    // The manager's status codes, returned in AH.
    enum Status : u8 {
        success = 0x00,
        invalid_handle = 0x83,
        no_more_handles = 0x85,
        not_enough_pages = 0x87,
        zero_pages = 0x89,
        logical_page_out_of_range = 0x8A,
        physical_page_out_of_range = 0x8B,
    };

    // The page frame lies in guest_memory, which must outlive the manager.
    explicit ExpandedMemory(std::span<u8> guest_memory) : memory(guest_memory) {}

    // Typed: each answers a status code and writes no guest register.
    u16 free_pages() const;
    u16 handle_count() const { return static_cast<u16>(handles.size()); }
    u8 handle_pages(u16 handle, u16& pages) const;
    u8 allocate(u16 pages, u16& handle);
    u8 map(u8 physical_page, u16 logical_page, u16 handle);
    u8 deallocate(u16 handle);
    u8 reallocate(u16 handle, u16 pages);

    void serialize(StateIo& io);

    std::unordered_map<u16, EmsHandle> handles;
    u16 next_handle = 1;  // where the search for a free number starts
    // What each window shows: a handle and its logical page, or -1 and -1.
    i32 frame_handle[physical_pages] = {-1, -1, -1, -1};
    i32 frame_page[physical_pages] = {-1, -1, -1, -1};

private:
    std::span<u8> window(int physical_page) const;
    void unmap(int physical_page);
    void save_window(int physical_page);

    std::span<u8> memory;
};
