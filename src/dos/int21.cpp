/*
 * Answers the guest's DOS calls: int21 looks AH up in a table and runs the adapter found there. An
 * adapter takes its arguments from the guest's registers, hands them to the machine's file, search
 * or memory code, and puts the answer back into registers or guest memory. Calls that can fail
 * report it through the carry flag and an error code. The adapters keep no state of their own;
 * what must last between calls lives in the DosMachine.
 */
#include <cstdio>
#include <vector>

#include "dos/service_table.h"

namespace {

constexpr std::size_t name_max_bytes = 260;
constexpr std::size_t display_max_bytes = 512;

constexpr u8 current_drive_c = 0x02;
constexpr u16 dos_version_5_0 = 0x0005;
constexpr u16 character_device_info = 0x80D3;

enum DosError : u16 {
    file_not_found = 0x02,
    access_denied = 0x05,
    invalid_handle = 0x06,
    insufficient_memory = 0x08,
    no_more_files = 0x12,
};

// Tests the optional, not the value inside, so a result of 0 still counts as success.
void succeed_or(DosMachine& m, std::optional<u16> result, DosError error) {
    if (result)
        succeed(m, *result);
    else
        fail(m, error);
}

std::string guest_name(DosMachine& m) { return m.read_guest_string(ds(m), dx(m), name_max_bytes, '\0'); }

// The table starts at address 0 with four bytes a vector, offset word first, then segment: vector
// 21h lies at 84h.
u32 vector_address(u8 vector) { return u32{vector} * 4; }

void display_string(DosMachine& m) {
    // A zero byte inside the text ends what reaches the log.
    const std::string text = m.read_guest_string(ds(m), dx(m), display_max_bytes, '$');
    std::fprintf(stderr, "[DOS stdout] %s\n", text.c_str());
}

void get_current_drive(DosMachine& m) { m.cpu.set_r8(AL, current_drive_c); }

void set_dta(DosMachine& m) { m.search.set_dta(ds(m), dx(m)); }

void set_vector(DosMachine& m) {
    m.cpu.write16(vector_address(al(m)), dx(m));
    m.cpu.write16(vector_address(al(m)) + 2, ds(m));
}

void get_version(DosMachine& m) {
    m.cpu.set_r16(Cpu386::EAX, dos_version_5_0);
    m.cpu.set_r16(Cpu386::EBX, 0);
    m.cpu.set_r16(Cpu386::ECX, 0);
}

void get_vector(DosMachine& m) {
    m.cpu.set_r16(Cpu386::EBX, m.cpu.read16(vector_address(al(m))));
    m.cpu.sreg[Cpu386::ES] = m.cpu.read16(vector_address(al(m)) + 2);
}

void create_file(DosMachine& m) { succeed_or(m, m.create_file(guest_name(m)), access_denied); }

// Only the low two bits of AL, the access mode, are passed on: AL=42h opens with mode 2. Every
// failure is reported as file not found.
void open_file(DosMachine& m) { succeed_or(m, m.open_file(guest_name(m), al(m) & 3), file_not_found); }

void close_file(DosMachine& m) {
    m.close_file(bx(m));
    set_carry(m, false);
}

void read_file(DosMachine& m) {
    std::vector<u8> buffer(cx(m));
    const std::optional<std::size_t> count = m.read_file(bx(m), buffer);
    if (!count)
        return fail(m, invalid_handle);
    // Through the bus, so a read into A0000h-AFFFFh lands in the video planes.
    m.write_guest_block(ds(m), dx(m), std::span<const u8>(buffer.data(), *count));
    // CX sized the buffer, so a count within it is at most FFFFh and the cast loses nothing.
    succeed(m, static_cast<u16>(*count));
}

void write_file(DosMachine& m) {
    std::vector<u8> data(cx(m));
    m.read_guest_block(ds(m), dx(m), data);
    const std::optional<std::size_t> count = m.write_file(bx(m), data);
    if (!count)
        return fail(m, invalid_handle);
    succeed(m, static_cast<u16>(*count));
}

void move_file_pointer(DosMachine& m) {
    // CX:DX is one signed 32-bit distance: CX=FFFFh with DX=FFFEh moves by -2.
    const i32 offset = static_cast<i32>(u32{cx(m)} << 16 | dx(m));
    const std::optional<u32> position = m.seek_file(bx(m), offset, al(m));
    if (!position)
        return fail(m, invalid_handle);
    // DX carried the low half of the distance, so it is overwritten only after the seek. Position
    // 12345h comes back as DX=1, AX=2345h.
    m.cpu.set_r16(Cpu386::EDX, static_cast<u16>(*position >> 16));
    succeed(m, static_cast<u16>(*position));
}

void io_control(DosMachine& m) {
    // Only subfunction 0 sets DX, and by number alone: handles 0 to 2 answer as character devices,
    // higher ones as 0.
    if (al(m) == 0)
        m.cpu.set_r16(Cpu386::EDX, bx(m) < 3 ? character_device_info : 0);
    set_carry(m, false);
}

void allocate_memory(DosMachine& m) {
    const std::optional<u16> segment = m.arena.allocate(bx(m));
    if (!segment) {
        // A request for FFFFh paragraphs can never fit, so a guest can use it to learn what is
        // left: 1F00h in a fresh arena.
        m.cpu.set_r16(Cpu386::EBX, m.arena.paragraphs_left());
        return fail(m, insufficient_memory);
    }
    succeed(m, *segment);
}

void terminate_program(DosMachine& m) { m.terminate(al(m)); }

// Success changes nothing here but the carry flag; the entry itself was delivered through the disk
// transfer area.
void search_result(DosMachine& m, bool found) {
    if (found)
        set_carry(m, false);
    else
        fail(m, no_more_files);
}

void find_first_file(DosMachine& m) { search_result(m, m.find_first(guest_name(m), cx(m))); }

void find_next_file(DosMachine& m) { search_result(m, m.find_next()); }

// Every function not listed here is accepted with CF clear and no effect; that includes free
// (49h) and resize (4Ah), since the arena only grows.
constexpr ServiceTable functions({
    {0x09, "display string", display_string},
    {0x19, "get current drive", get_current_drive},
    {0x1A, "set disk transfer area", set_dta},
    {0x25, "set interrupt vector", set_vector},
    {0x30, "get DOS version", get_version},
    {0x35, "get interrupt vector", get_vector},
    {0x3C, "create file", create_file},
    {0x3D, "open file", open_file},
    {0x3E, "close file", close_file},
    {0x3F, "read file", read_file},
    {0x40, "write file", write_file},
    {0x42, "move file pointer", move_file_pointer},
    {0x44, "device I/O control", io_control},
    {0x48, "allocate memory", allocate_memory},
    {0x4C, "terminate program", terminate_program},
    {0x4E, "find first file", find_first_file},
    {0x4F, "find next file", find_next_file},
});

}  // namespace

void DosMachine::int20() { cpu.halted = true; }

void DosMachine::int21() {
    if (const Service* service = functions.find(ah(*this)))
        return service->adapter(*this);
    set_carry(*this, false);
}
