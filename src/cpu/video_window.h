#pragma once

#include <cstdint>

// The 64 KiB window at linear A0000h-AFFFFh belongs to the video adapter's planes, not to RAM.
// The bus hands every access that starts inside it to this interface; offsets are taken modulo
// 10000h by the implementation.
class VideoWindow {
public:
    virtual std::uint8_t read_byte(std::uint32_t offset) = 0;
    virtual void write_byte(std::uint32_t offset, std::uint8_t value) = 0;

protected:
    ~VideoWindow() = default;
};
