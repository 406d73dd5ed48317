#include "dos/dos_machine.h"

namespace {

u32 linear(u16 segment, u16 offset) { return (u32{segment} * 16 + offset) & 0xFFFFF; }

}  // namespace

// Guest strings and buffers go through the memory bus, so a name or a buffer inside the video
// window reaches the adapter; the offset wraps within its segment as on a real 8086.
std::string DosMachine::read_guest_string(u16 segment, u16 offset, std::size_t max_bytes, char terminator) {
    std::string text;
    for (std::size_t i = 0; i < max_bytes; ++i) {
        const char c = static_cast<char>(cpu.read8(linear(segment, static_cast<u16>(offset + i))));
        if (c == terminator)
            break;
        text.push_back(c);
    }
    return text;
}

void DosMachine::read_guest_block(u16 segment, u16 offset, std::span<u8> out) {
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = cpu.read8(linear(segment, static_cast<u16>(offset + i)));
}

void DosMachine::write_guest_block(u16 segment, u16 offset, std::span<const u8> data) {
    for (std::size_t i = 0; i < data.size(); ++i)
        cpu.write8(linear(segment, static_cast<u16>(offset + i)), data[i]);
}
