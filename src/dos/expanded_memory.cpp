#include "dos/expanded_memory.h"

#include <algorithm>

#include "dos/dos_state.h"
#include "state_io.h"

namespace {

constexpr std::size_t max_handles = 0xFFFF;  // 1 to FFFFh
constexpr u32 frame_base = u32{ExpandedMemory::frame_segment} << 4;
constexpr u16 unmap_page = 0xFFFF;
constexpr std::size_t most_bytes = std::size_t{ExpandedMemory::total_pages} * ExpandedMemory::page_bytes;

std::size_t page_count(const EmsHandle& h) { return h.pages.size() / ExpandedMemory::page_bytes; }

}  // namespace

std::span<u8> ExpandedMemory::window(int physical_page) const {
    return memory.subspan(frame_base + page_bytes * physical_page, page_bytes);
}

void ExpandedMemory::unmap(int physical_page) {
    frame_handle[physical_page] = -1;
    frame_page[physical_page] = -1;
}

u16 ExpandedMemory::free_pages() const {
    std::size_t used = 0;
    for (const auto& [number, handle] : handles) {
        if (handle.allocated)
            used += page_count(handle);
    }
    return static_cast<u16>(used >= total_pages ? 0 : total_pages - used);
}

u8 ExpandedMemory::handle_pages(u16 handle, u16& pages) const {
    const auto found = handles.find(handle);
    if (found == handles.end())
        return invalid_handle;
    pages = static_cast<u16>(page_count(found->second));
    return success;
}

u8 ExpandedMemory::allocate(u16 pages, u16& handle) {
    if (pages == 0)
        return zero_pages;
    if (pages > free_pages())
        return not_enough_pages;
    // Handles shrunk to no pages hold no free pages either, so every number can be in use.
    if (handles.size() >= max_handles)
        return no_more_handles;
    // The counter wraps after 65,535 allocations; it then steps over 0 and every live handle, so a
    // number never names two handles.
    while (next_handle == 0 || handles.contains(next_handle))
        ++next_handle;
    handle = next_handle++;
    handles[handle] = EmsHandle{true, std::vector<u8>(std::size_t{pages} * page_bytes)};
    return success;
}

// The window is saved back before every change to it, also when the new mapping is refused.
u8 ExpandedMemory::map(u8 physical_page, u16 logical_page, u16 handle) {
    if (physical_page >= physical_pages)
        return physical_page_out_of_range;
    save_window(physical_page);
    if (logical_page == unmap_page) {
        unmap(physical_page);
        return success;
    }
    const auto found = handles.find(handle);
    if (found == handles.end() || !found->second.allocated)
        return invalid_handle;
    if (logical_page >= page_count(found->second))
        return logical_page_out_of_range;
    const auto page = found->second.pages.begin() + static_cast<std::ptrdiff_t>(logical_page * page_bytes);
    std::copy_n(page, page_bytes, window(physical_page).begin());
    frame_handle[physical_page] = handle;
    frame_page[physical_page] = logical_page;
    return success;
}

// The windows' contents are thrown away; the bytes stay visible in the frame until replaced.
u8 ExpandedMemory::deallocate(u16 handle) {
    for (int p = 0; p < physical_pages; ++p) {
        if (frame_handle[p] == handle)
            unmap(p);
    }
    handles.erase(handle);
    return success;
}

// A handle may grow by at most the free pages, so all handles together never hold more than the
// manager's 512 pages of host memory.
u8 ExpandedMemory::reallocate(u16 handle, u16 pages) {
    const auto found = handles.find(handle);
    if (found == handles.end())
        return invalid_handle;
    if (pages > page_count(found->second) + free_pages())
        return not_enough_pages;
    for (int p = 0; p < physical_pages; ++p) {
        if (frame_handle[p] == handle)
            save_window(p);
    }
    found->second.pages.resize(std::size_t{pages} * page_bytes);
    return success;
}

// A window whose logical page no longer exists (the handle shrank) is not saved.
void ExpandedMemory::save_window(int physical_page) {
    if (frame_handle[physical_page] < 0 || frame_page[physical_page] < 0)
        return;
    const auto found = handles.find(static_cast<u16>(frame_handle[physical_page]));
    if (found == handles.end())
        return;
    EmsHandle& h = found->second;
    const std::size_t logical_page = static_cast<std::size_t>(frame_page[physical_page]);
    if (!h.allocated || logical_page >= page_count(h))
        return;
    const std::span<const u8> shown = window(physical_page);
    std::copy(shown.begin(), shown.end(), h.pages.begin() + static_cast<std::ptrdiff_t>(logical_page * page_bytes));
}

void ExpandedMemory::serialize(StateIo& io) {
    std::vector<u16> keys = sorted_keys(handles);
    if (io.loading())
        handles.clear();
    std::size_t bytes = 0;
    io.sequence(keys, most_names, [&](StateIo& io, u16& key) {
        io.value(key);
        const bool fresh = !io.loading() || !handles.contains(key);
        EmsHandle& h = handles[key];
        io.value(h.allocated);
        io.vector(h.pages, most_bytes);
        bytes += h.pages.size();
        // Numbered from 1, each once, allocated, in whole pages, the manager's 512 pages in all.
        io.require(fresh && key != 0 && h.allocated && h.pages.size() % page_bytes == 0 && bytes <= most_bytes,
                   "an expanded memory handle");
    });
    io.value(next_handle);
    io.array(frame_handle);
    io.array(frame_page);
    // A window is unmapped, or shows a page below 512 of a live handle; the page may lie past the
    // handle's end once the handle has shrunk.
    for (int p = 0; p < physical_pages; ++p) {
        const bool unmapped = frame_handle[p] == -1 && frame_page[p] == -1;
        const bool mapped = frame_handle[p] > 0 && frame_handle[p] <= 0xFFFF &&
                            handles.contains(static_cast<u16>(frame_handle[p])) && frame_page[p] >= 0 &&
                            frame_page[p] < total_pages;
        io.require(unmapped || mapped, "an expanded memory mapping");
    }
}
