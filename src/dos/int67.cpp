/*
 * Answers the guest's expanded memory calls: int67 looks AH up in a table, and the adapter found
 * there passes register values to the ExpandedMemory manager. The manager checks handles and pages
 * and returns a status, which the adapter puts in AH. Other result registers are written only on
 * success.
 */
#include "dos/service_table.h"

namespace {

constexpr u16 version_4_0 = 0x0040;
constexpr u8 success = ExpandedMemory::success;

void set_status(DosMachine& m, u8 status) { m.cpu.set_r8(AH, status); }

void get_frame_segment(DosMachine& m) {
    m.cpu.set_r16(Cpu386::EBX, ExpandedMemory::frame_segment);
    set_status(m, success);
}

void get_page_counts(DosMachine& m) {
    m.cpu.set_r16(Cpu386::EBX, m.ems.free_pages());
    m.cpu.set_r16(Cpu386::EDX, ExpandedMemory::total_pages);
    set_status(m, success);
}

void allocate(DosMachine& m) {
    u16 handle = 0;
    const u8 status = m.ems.allocate(bx(m), handle);
    // On failure DX keeps the guest's value, not the placeholder 0.
    if (status == success)
        m.cpu.set_r16(Cpu386::EDX, handle);
    set_status(m, status);
}

void map(DosMachine& m) { set_status(m, m.ems.map(al(m), bx(m), dx(m))); }

void deallocate(DosMachine& m) { set_status(m, m.ems.deallocate(dx(m))); }

// One write fills both halves of AX: AL=40h is version 4.0 in BCD, and AH=0 is the success status,
// so set_status is not needed.
void get_version(DosMachine& m) { m.cpu.set_r16(Cpu386::EAX, version_4_0); }

void get_handle_count(DosMachine& m) {
    m.cpu.set_r16(Cpu386::EBX, m.ems.handle_count());
    set_status(m, success);
}

void get_handle_pages(DosMachine& m) {
    u16 pages = 0;
    const u8 status = m.ems.handle_pages(dx(m), pages);
    if (status == success)
        m.cpu.set_r16(Cpu386::EBX, pages);
    set_status(m, status);
}

// The handle comes from DX and the new page count from BX, the reverse of the usual register
// order.
void reallocate(DosMachine& m) { set_status(m, m.ems.reallocate(dx(m), bx(m))); }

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

void DosMachine::int67() {
    if (const Service* service = functions.find(ah(*this)))
        return service->adapter(*this);
    set_status(*this, success);
}
