#pragma once

#include <array>
#include <string>

#include "cpu/video_window.h"
#include "fixed_width.h"
#include "state_io.h"

// The 16-colour planar VGA as the game drives it: four 64 KiB bit planes behind the A0000h window,
// the graphics controller's read and write modes, the sequencer's map mask, the attribute palette,
// the DAC, the CRTC start address and the input status register with its retrace handshake.
//
// Where things live: vga_adapter.cpp (reset values), vga_memory.cpp (latches, read and write modes),
// vga_ports.cpp (the 03C0h-03DFh port map and the indexed sequencer, graphics controller and CRTC
// files), attribute_controller.cpp, dac.cpp, input_status.cpp, compose.cpp, bmp_capture.cpp,
// vga_state.cpp (the state a saved state carries).
class VgaAdapter final : public VideoWindow {
public:
    static constexpr int frame_width = 640;
    static constexpr int frame_height = 400;
    static constexpr u32 plane_size = 0x10000;

    VgaAdapter();

    void reset();
    // Planes, latches, every register, the DAC and the retrace handshake through a state stream.
    void serialize(StateIo& io);

    // Processor accesses to the window; offsets are taken modulo 10000h.
    u8 read_byte(u32 offset) override;
    void write_byte(u32 offset, u8 value) override;
    void store_run(u32 first, u32 count, int size, u32 value, bool down) override;
    void copy_run(u32 destination, u32 source, u32 count, int size, bool down) override;
    void write_run(u32 first, u32 count, int size, bool down, const u8* ram) override;
    void read_run(u32 first, u32 count, int size, bool down, u8* ram) override;

    // Plane p's byte at offset o (modulo 10000h), without touching latches or counters.
    u8 plane_byte(int plane, u32 offset) const;
    void set_plane_byte(int plane, u32 offset, u8 value);

    u8 port_read(u16 port);
    void port_write(u16 port, u8 value);
    void port_write16(u16 port, u16 value);

    // BIOS palette services (INT 10h AX=1002h, 1010h, 1012h); values keep their low six bits.
    void set_palette_registers(const u8* sixteen);
    void set_dac_register(u8 index, u8 red, u8 green, u8 blue);
    void set_dac_block(u8 first, u16 count, const u8* bytes);

    // The main loop's retrace handshake: begin_frame -> signal_retrace -> one 03DAh read sees it.
    void begin_frame();
    void signal_retrace();

    // Fills all 640 x 400 ARGB pixels of framebuffer from the planes, palette and start address.
    void compose_frame(u32* framebuffer) const;
    // Writes the composed picture as a 24-bit bottom-up BMP; false when the file cannot be written.
    bool save_bmp(const std::string& path) const;

    // Interleaved planes: planes[o] holds plane p's byte at offset o in bits 8p-8p+7.
    std::array<u32, plane_size> planes{};
    // The four latches, plane p in bits 8p-8p+7, loaded by every processor read of the window.
    u32 latch = 0;

    u8 seq_index = 0;
    std::array<u8, 8> seq{};  // seq[2] is the map mask
    u8 gc_index = 0;
    std::array<u8, 16> gc{};
    u8 crtc_index = 0;
    std::array<u8, 32> crtc{};  // crtc[0Ch], crtc[0Dh]: display start address

    bool attr_flipflop = false;  // false: the next 03C0h write is an index
    u8 attr_index = 0;
    std::array<u8, 16> attr_palette{};  // DAC entry of each of the 16 pixel values
    u8 attr_pas = 0;

    u8 dac_write_index = 0;
    u8 dac_write_comp = 0;  // 0 red, 1 green, 2 blue
    u8 dac_read_index = 0;
    u8 dac_read_comp = 0;
    std::array<std::array<u8, 3>, 256> dac{};  // red, green, blue, six bits each

    bool retrace_pending = false;
    bool retrace_reported = false;
    u8 status_toggle = 0;
    u32 status_reads = 0;
    u64 vram_writes = 0;

private:
    using PortReader = u8 (VgaAdapter::*)();
    using PortWriter = void (VgaAdapter::*)(u8);
    struct PortHandlers {
        PortReader read = nullptr;
        PortWriter write = nullptr;
    };
    static const std::array<PortHandlers, 32> port_map;  // ports 03C0h-03DFh

    u32 write_result(u8 value) const;
    u8 read_value(u32 cell) const;

    template <auto Index, u8 Mask>
    void write_index(u8 value);
    template <auto Index>
    u8 read_index();
    template <auto Index, auto Registers>
    void write_indexed(u8 value);
    template <auto Index, auto Registers>
    u8 read_indexed();

    void write_attribute(u8 value);
    u8 read_attribute();
    void write_dac_read_index(u8 value);
    void write_dac_write_index(u8 value);
    void write_dac_data(u8 value);
    u8 read_dac_data();
    u8 read_input_status();
};
