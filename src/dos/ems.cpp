#include <cstring>

#include "dos/service_table.h"

namespace {

constexpr std::size_t page_bytes = 0x4000;
constexpr u16 total_pages = 512;
constexpr std::size_t max_handles = 0xFFFF;  // 1 to FFFFh
constexpr u16 frame_segment = 0xD000;
constexpr u32 frame_base = u32{frame_segment} << 4;
constexpr int physical_pages = 4;
constexpr u16 unmap_page = 0xFFFF;
constexpr u16 version_4_0 = 0x0040;

enum Status : u8 {
    success = 0x00,
    invalid_handle = 0x83,
    no_more_handles = 0x85,
    not_enough_pages = 0x87,
    zero_pages = 0x89,
    logical_page_out_of_range = 0x8A,
    physical_page_out_of_range = 0x8B,
};

std::size_t page_count(const EmsHandle& h) { return h.pages.size() / page_bytes; }

u8* window(Cpu386& cpu, int physical_page) { return &cpu.memory[frame_base + page_bytes * physical_page]; }

void unmap(DosMachine& m, int physical_page) {
    m.frame_handle[physical_page] = -1;
    m.frame_page[physical_page] = -1;
}

void set_status(DosMachine& m, u8 status) { m.cpu.set_r8(AH, status); }

void get_frame_segment(DosMachine& m) {
    m.cpu.set_r16(Cpu386::EBX, frame_segment);
    set_status(m, success);
}

void get_page_counts(DosMachine& m) {
    m.cpu.set_r16(Cpu386::EBX, m.ems_free_pages());
    m.cpu.set_r16(Cpu386::EDX, total_pages);
    set_status(m, success);
}

void allocate(DosMachine& m) {
    u16 handle = 0;
    const u8 status = m.ems_allocate(bx(m), handle);
    if (status == success)
        m.cpu.set_r16(Cpu386::EDX, handle);
    set_status(m, status);
}

void map(DosMachine& m) { set_status(m, m.ems_map(al(m), bx(m), dx(m))); }

void deallocate(DosMachine& m) { set_status(m, m.ems_deallocate(dx(m))); }

void get_version(DosMachine& m) { m.cpu.set_r16(Cpu386::EAX, version_4_0); }

void get_handle_count(DosMachine& m) {
    m.cpu.set_r16(Cpu386::EBX, static_cast<u16>(m.ems_handles.size()));
    set_status(m, success);
}

void get_handle_pages(DosMachine& m) {
    const auto found = m.ems_handles.find(dx(m));
    if (found == m.ems_handles.end())
        return set_status(m, invalid_handle);
    m.cpu.set_r16(Cpu386::EBX, static_cast<u16>(page_count(found->second)));
    set_status(m, success);
}

void reallocate(DosMachine& m) { set_status(m, m.ems_reallocate(dx(m), bx(m))); }

// Every function not listed succeeds without effect.
constexpr ServiceTable functions({
    {0x41, "get page frame segment", get_frame_segment},
    {0x42, "get page counts", get_page_counts},
    {0x43, "allocate pages", allocate},
    {0x44, "map page", map},
    {0x45, "deallocate pages", deallocate},
    {0x46, "get version", get_version},
    {0x4B, "get handle count", get_handle_count},
    {0x4C, "get handle pages", get_handle_pages},
    {0x51, "reallocate pages", reallocate},
});

}  // namespace

u16 DosMachine::ems_free_pages() const {
    std::size_t used = 0;
    for (const auto& [number, handle] : ems_handles) {
        if (handle.allocated)
            used += page_count(handle);
    }
    return static_cast<u16>(used >= total_pages ? 0 : total_pages - used);
}

u8 DosMachine::ems_allocate(u16 pages, u16& handle) {
    if (pages == 0)
        return zero_pages;
    if (pages > ems_free_pages())
        return not_enough_pages;
    // Handles shrunk to no pages hold no free pages either, so every number can be in use.
    if (ems_handles.size() >= max_handles)
        return no_more_handles;
    // The counter wraps after 65,535 allocations; it then steps over 0 and every live handle, so a
    // number never names two handles.
    while (next_ems_handle == 0 || ems_handles.contains(next_ems_handle))
        ++next_ems_handle;
    handle = next_ems_handle++;
    ems_handles[handle] = EmsHandle{true, std::vector<u8>(std::size_t{pages} * page_bytes)};
    return success;
}

// The window is saved back before every change to it, also when the new mapping is refused.
u8 DosMachine::ems_map(u8 physical_page, u16 logical_page, u16 handle) {
    if (physical_page >= physical_pages)
        return physical_page_out_of_range;
    ems_save_window(physical_page);
    if (logical_page == unmap_page) {
        unmap(*this, physical_page);
        return success;
    }
    const auto found = ems_handles.find(handle);
    if (found == ems_handles.end() || !found->second.allocated)
        return invalid_handle;
    if (logical_page >= page_count(found->second))
        return logical_page_out_of_range;
    std::memcpy(window(cpu, physical_page), &found->second.pages[logical_page * page_bytes], page_bytes);
    frame_handle[physical_page] = handle;
    frame_page[physical_page] = logical_page;
    return success;
}

// The windows' contents are thrown away; the bytes stay visible in the frame until replaced.
u8 DosMachine::ems_deallocate(u16 handle) {
    for (int p = 0; p < physical_pages; ++p) {
        if (frame_handle[p] == handle)
            unmap(*this, p);
    }
    ems_handles.erase(handle);
    return success;
}

// A handle may grow by at most the free pages, so all handles together never hold more than the
// manager's 512 pages of host memory.
u8 DosMachine::ems_reallocate(u16 handle, u16 pages) {
    const auto found = ems_handles.find(handle);
    if (found == ems_handles.end())
        return invalid_handle;
    if (pages > page_count(found->second) + ems_free_pages())
        return not_enough_pages;
    for (int p = 0; p < physical_pages; ++p) {
        if (frame_handle[p] == handle)
            ems_save_window(p);
    }
    found->second.pages.resize(std::size_t{pages} * page_bytes);
    return success;
}

// A window whose logical page no longer exists (the handle shrank) is not saved.
void DosMachine::ems_save_window(int physical_page) {
    if (frame_handle[physical_page] < 0 || frame_page[physical_page] < 0)
        return;
    const auto found = ems_handles.find(static_cast<u16>(frame_handle[physical_page]));
    if (found == ems_handles.end())
        return;
    EmsHandle& h = found->second;
    const std::size_t logical_page = static_cast<std::size_t>(frame_page[physical_page]);
    if (!h.allocated || logical_page >= page_count(h))
        return;
    std::memcpy(&h.pages[logical_page * page_bytes], window(cpu, physical_page), page_bytes);
}

void DosMachine::int67() {
    if (const Service* service = functions.find(ah(*this)))
        return service->adapter(*this);
    set_status(*this, success);
}
