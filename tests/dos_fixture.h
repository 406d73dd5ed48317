#pragma once

// A machine on a fresh, empty game folder in the temporary directory, with helpers to place guest
// strings and to call INT 21h the way a program does: registers in, registers out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#include "machine/machine.h"

class DosTest : public ::testing::Test {
protected:
    static constexpr u16 data_segment = 0x3000;
    static constexpr u16 name_offset = 0x0000;
    static constexpr u16 buffer_offset = 0x1000;

    std::filesystem::path folder = fresh_folder();
    Machine whole;
    VgaAdapter& vga = whole.vga;
    Cpu386& cpu = whole.cpu;
    DosMachine& machine = whole.dos;

    DosTest() {
        const std::u8string text = (folder / "").u8string();
        machine.data_folder.assign(text.begin(), text.end());
        cpu.sreg[Cpu386::DS] = data_segment;
    }

    ~DosTest() override {
        machine.files.by_handle.clear();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static std::filesystem::path fresh_folder() {
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           ("quorvex-dos-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path);
        return path;
    }

    void write_host_file(const std::string& name, const std::string& contents) const {
        std::ofstream(folder / name, std::ios::binary) << contents;
    }

    std::string host_file(const std::string& name) const {
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    u32 lin(u16 segment, u16 offset) const { return (u32{segment} * 16 + offset) & 0xFFFFF; }

    // The text and, unless it says otherwise, a terminating zero at DS:offset.
    void put_string(u16 offset, const std::string& text, bool terminate = true) {
        for (std::size_t i = 0; i < text.size(); ++i)
            cpu.memory[lin(data_segment, static_cast<u16>(offset + i))] = static_cast<u8>(text[i]);
        if (terminate)
            cpu.memory[lin(data_segment, static_cast<u16>(offset + text.size()))] = 0;
    }

    void int21(u16 ax, u16 bx = 0, u16 cx = 0, u16 dx = 0) {
        cpu.set_r16(Cpu386::EAX, ax);
        cpu.set_r16(Cpu386::EBX, bx);
        cpu.set_r16(Cpu386::ECX, cx);
        cpu.set_r16(Cpu386::EDX, dx);
        ASSERT_TRUE(machine.on_interrupt(0x21));
    }

    u16 ax() const { return cpu.r16(Cpu386::EAX); }
    u16 bx() const { return cpu.r16(Cpu386::EBX); }
    u16 dx() const { return cpu.r16(Cpu386::EDX); }
    bool carry() const { return cpu.flag(Cpu386::CF); }

    // Opens (AH=3Dh) or creates (AH=3Ch) the name and returns the handle, failing the test on error.
    u16 file_call(u8 function, const std::string& name, u8 mode = 0) {
        put_string(name_offset, name);
        int21(static_cast<u16>(function << 8 | mode), 0, 0, name_offset);
        EXPECT_FALSE(carry()) << name;
        return ax();
    }
    u16 open(const std::string& name, u8 mode = 0) { return file_call(0x3D, name, mode); }
    u16 create(const std::string& name) { return file_call(0x3C, name); }

    // AH=3Fh into DS:buffer_offset; returns the bytes the guest received.
    std::string read(u16 handle, u16 count) {
        int21(0x3F00, handle, count, buffer_offset);
        EXPECT_FALSE(carry());
        std::string out;
        for (u16 i = 0; i < ax(); ++i)
            out.push_back(static_cast<char>(cpu.memory[lin(data_segment, static_cast<u16>(buffer_offset + i))]));
        return out;
    }

    // AH=40h from DS:buffer_offset; returns AX.
    u16 write(u16 handle, const std::string& data) {
        put_string(buffer_offset, data, false);
        int21(0x4000, handle, static_cast<u16>(data.size()), buffer_offset);
        EXPECT_FALSE(carry());
        return ax();
    }
};
