#include "video/vga_adapter.h"

// The sequencer (03C4h/03C5h), graphics controller (03CEh/03CFh) and CRTC (03D4h/03D5h) are
// plain index/data register files: only the index width differs, and what the registers mean is
// applied where they are used (vga_memory.cpp, compose.cpp).

template <auto Index, u8 Mask>
void VgaAdapter::write_index(u8 value) {
    this->*Index = value & Mask;
}

template <auto Index>
u8 VgaAdapter::read_index() {
    return this->*Index;
}

// The index is reduced again so that a directly assigned index cannot reach past the file.
template <auto Index, auto Registers>
void VgaAdapter::write_indexed(u8 value) {
    auto& registers = this->*Registers;
    registers[(this->*Index) % registers.size()] = value;
}

template <auto Index, auto Registers>
u8 VgaAdapter::read_indexed() {
    const auto& registers = this->*Registers;
    return registers[(this->*Index) % registers.size()];
}

namespace {

constexpr u16 first_port = 0x3C0;

}  // namespace

constinit const std::array<VgaAdapter::PortHandlers, 32> VgaAdapter::port_map = [] {
    using V = VgaAdapter;
    std::array<PortHandlers, 32> map{};
    auto at = [&map](u16 port) -> PortHandlers& { return map[port - first_port]; };
    at(0x3C0) = {nullptr, &V::write_attribute};
    at(0x3C1) = {&V::read_attribute, nullptr};
    at(0x3C4) = {&V::read_index<&V::seq_index>, &V::write_index<&V::seq_index, 0x07>};
    at(0x3C5) = {&V::read_indexed<&V::seq_index, &V::seq>, &V::write_indexed<&V::seq_index, &V::seq>};
    at(0x3C7) = {nullptr, &V::write_dac_read_index};
    at(0x3C8) = {nullptr, &V::write_dac_write_index};
    at(0x3C9) = {&V::read_dac_data, &V::write_dac_data};
    at(0x3CE) = {&V::read_index<&V::gc_index>, &V::write_index<&V::gc_index, 0x0F>};
    at(0x3CF) = {&V::read_indexed<&V::gc_index, &V::gc>, &V::write_indexed<&V::gc_index, &V::gc>};
    at(0x3D4) = {&V::read_index<&V::crtc_index>, &V::write_index<&V::crtc_index, 0x1F>};
    at(0x3D5) = {&V::read_indexed<&V::crtc_index, &V::crtc>, &V::write_indexed<&V::crtc_index, &V::crtc>};
    at(0x3DA) = {&V::read_input_status, nullptr};
    return map;
}();

// Ports without a handler read as all ones and ignore writes, like an undecoded address.
u8 VgaAdapter::port_read(u16 port) {
    const u16 slot = port - first_port;
    if (slot >= port_map.size() || !port_map[slot].read) return 0xFF;
    return (this->*port_map[slot].read)();
}

void VgaAdapter::port_write(u16 port, u8 value) {
    const u16 slot = port - first_port;
    if (slot >= port_map.size() || !port_map[slot].write) return;
    (this->*port_map[slot].write)(value);
}

void VgaAdapter::port_write16(u16 port, u16 value) {
    port_write(port, static_cast<u8>(value));
    port_write(static_cast<u16>(port + 1), static_cast<u8>(value >> 8));
}
