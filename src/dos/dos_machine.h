#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>

#include "audio/audio_engine.h"
#include "cpu/cpu386.h"
#include "dos/bios_key_buffer.h"
#include "dos/expanded_memory.h"
#include "dos/file_search.h"
#include "dos/keyboard_controller.h"
#include "dos/memory_arena.h"
#include "dos/mouse_driver.h"
#include "dos/open_files.h"
#include "dos/sound_card.h"
#include "video/vga_adapter.h"

// The 8-bit register views by their encodings, for the services that take AH, AL and the like.
enum Reg8 : int { AL, CL, DL, BL, AH, CH, DH, BH };

// The PC around the processor: BIOS and DOS services, mouse driver, expanded memory and the
// keyboard controller, served natively from host code through the processor's three hooks. Each
// service keeps its own state; the machine owns them, the hooks and the interrupt adapters.
//
// Where the services live:
//   dispatch.cpp                 on_interrupt: the table of served vectors
//   ports.cpp                    on_port_in, on_port_out: the I/O port tables
//   boot.cpp                     boot: vector table, BIOS data area, font, EMS signature
//   bios_font.cpp                the 8x8 glyphs at F000:FA6E
//   loader.cpp                   load_executable: MZ images, PSP, relocations
//   guest_memory.cpp             guest strings and blocks with segment-offset wrap
//   guest_names.h/.cpp           DOS name rules (host paths: src/host_path.h)
//   paths.cpp                    resolve_path: guest names onto the data folder
//   service_table.h              the adapters' register helpers and function tables keyed by AH or AX
//   dos_files.cpp                typed DOS services: files and devices, FindFirst/FindNext, terminate
//   open_files.h/.cpp            OpenFiles: the host files held under DOS handles
//   open_files_state.cpp         their pieces of a saved state: names, positions, reopening
//   file_search.h/.cpp           FileSearch: the DTA, FindFirst/FindNext matches
//   memory_arena.h/.cpp          MemoryArena: the blocks of AH=48h
//   int21.cpp                    INT 20h and the INT 21h adapter
//   keyboard_controller.h/.cpp   KeyboardController: scan codes for ports 60h and 64h
//   bios_key_buffer.h/.cpp       BiosKeyBuffer: the key words INT 16h reads
//   bios_keyboard.cpp            key events, default 08h/09h, INT 16h
//   bios_video.cpp               INT 10h, INT 1Ah
//   mouse_driver.h/.cpp          MouseDriver: position, ranges, event queue, callback delivery
//   int33.cpp                    the INT 33h adapter
//   expanded_memory.h/.cpp       ExpandedMemory: 512 host-held pages behind the page frame
//   int67.cpp                    the INT 67h adapter
//   sound_card.h/.cpp            SoundCard: the DSP data byte its detection reads
//   game_services.cpp            the game's sound interrupts 8Bh, B8h, B9h; traces of 8Eh and B5h
//   game_sound.h/.cpp            the song and clip files behind them, read and handed to the engine
//   bios_data_area.h             the BIOS data area words more than one service uses
//   dos_state.h/.cpp             the state a saved state carries, in the services' pieces
class DosMachine {
public:
    DosMachine(Cpu386& cpu, VgaAdapter& vga, AudioEngine& audio);
    DosMachine(const DosMachine&) = delete;
    DosMachine& operator=(const DosMachine&) = delete;

    std::map<std::string, std::string> remap;
    Cpu386& cpu;
    VgaAdapter& vga;
    AudioEngine& audio;
    std::string data_folder;
    bool trace = false;

    // The services, each with its own state.
    OpenFiles files;
    MemoryArena arena;
    FileSearch search;
    ExpandedMemory ems;
    MouseDriver mouse;
    KeyboardController keyboard;
    BiosKeyBuffer bios_keys;
    SoundCard sound_card;

    // Processor hooks.
    bool on_interrupt(u8 vector);
    u16 on_port_in(u16 port, int size);
    void on_port_out(u16 port, u16 value, int size);
    // Points the processor's three hooks at this machine.
    void bind();
    // The remap table and the services through a state stream; the processor, adapter and sound
    // have their own. Open files go by their names in the data folder, how they were opened and
    // where they stood: a load opens them again, and fails, saying why, where one is gone or
    // shorter than its position (or, for one standing past its end, than it was then). Values no
    // run reaches are refused, saying what they are.
    void serialize(StateIo& io);

    // Boot and loading.
    bool boot(const std::string& game_folder, bool trace_switch);
    bool load_executable(const std::string& guest_name, u16 load_segment, u16 psp_segment);

    // Guest names onto host paths inside data_folder; empty for a name that would leave it.
    std::string resolve_path(const std::string& guest_name) const;

    // DOS services, typed: none of them reads or writes guest registers. Handles 1 and 2 are the
    // standard output and error devices; the others name open files.
    std::optional<u16> create_file(const std::string& guest_name);
    std::optional<u16> open_file(const std::string& guest_name, u8 access);  // access = AL & 3
    void close_file(u16 handle);
    std::optional<std::size_t> read_file(u16 handle, std::span<u8> buffer);
    std::optional<std::size_t> write_file(u16 handle, std::span<const u8> data);
    std::optional<u32> seek_file(u16 handle, i32 offset, u8 origin);
    bool find_first(const std::string& pattern, u16 attributes);
    bool find_next();
    void terminate(u8 code);

    // Host input: a key reaches the controller and, if it has a key word, the BIOS buffer.
    void key_event(u8 scan_code, u16 key_word, bool pressed);
    void release_keys() { keyboard.release_keys(); }
    bool scancode_pending() const { return keyboard.scancode_pending(); }
    void mouse_event(int x, int y, u16 buttons) { mouse.host_event(x, y, buttons); }
    void deliver_mouse_callback() { mouse.deliver_callback(cpu); }

    // Guest memory with the offset wrapping inside its segment.
    std::string read_guest_string(u16 segment, u16 offset, std::size_t max_bytes, char terminator);
    void read_guest_block(u16 segment, u16 offset, std::span<u8> out);
    void write_guest_block(u16 segment, u16 offset, std::span<const u8> data);

private:
    // Interrupt adapters: each reads the guest registers, calls a typed service, writes back.
    void timer_interrupt();
    void keyboard_interrupt();
    void int10();
    void int16();
    void int1a();
    void int20();
    void int21();
    void int2f();
    void int33();
    void int67();
    void int8b();
    void intb8();
    void intb9();
    void music_interrupt(u8 vector);
    void trace_game_interrupt(u8 vector);
};
