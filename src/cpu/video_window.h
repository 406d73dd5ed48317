#pragma once

#include <cstdint>

// The 64 KiB window at linear A0000h-AFFFFh belongs to the video adapter's planes, not to RAM.
// The bus hands every access that starts inside it to this interface; offsets are taken modulo
// 10000h by the implementation.
class VideoWindow {
public:
    virtual std::uint8_t read_byte(std::uint32_t offset) = 0;
    virtual void write_byte(std::uint32_t offset, std::uint8_t value) = 0;

    // A repeated STOS: count elements of size bytes, each the little-endian value, in the
    // instruction's order from the element at first (downwards when down), each element's bytes
    // in ascending order. An adapter may do the run at once; the effect must be the same.
    virtual void store_run(std::uint32_t first, std::uint32_t count, int size, std::uint32_t value, bool down) {
        for (std::uint32_t i = 0; i < count; ++i)
            for (int k = 0; k < size; ++k)
                write_byte(element(first, i, size, down) + k, static_cast<std::uint8_t>(value >> (8 * k)));
    }

    // A repeated MOVS inside the window: element by element in the instruction's order, each one's
    // bytes read in ascending order, then written.
    virtual void copy_run(std::uint32_t destination, std::uint32_t source, std::uint32_t count, int size, bool down) {
        const int length = size < 4 ? size : 4;  // an element is at most a dword
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t bytes[4];
            for (int k = 0; k < length; ++k)
                bytes[k] = read_byte(element(source, i, size, down) + k);
            for (int k = 0; k < length; ++k)
                write_byte(element(destination, i, size, down) + k, bytes[k]);
        }
    }

    // A repeated MOVS from RAM into the window, elements as store_run lays them out; ram holds
    // the bytes of the run from its lowest address on.
    virtual void write_run(std::uint32_t first, std::uint32_t count, int size, bool down, const std::uint8_t* ram) {
        const std::uint32_t lowest = element(first, down ? count - 1 : 0, size, down);
        for (std::uint32_t i = 0; i < count; ++i)
            for (int k = 0; k < size; ++k) {
                const std::uint32_t at = element(first, i, size, down) + k;
                write_byte(at, ram[at - lowest]);
            }
    }

    // A repeated MOVS from the window into RAM, the bytes read into ram from the run's lowest
    // address on.
    virtual void read_run(std::uint32_t first, std::uint32_t count, int size, bool down, std::uint8_t* ram) {
        const std::uint32_t lowest = element(first, down ? count - 1 : 0, size, down);
        for (std::uint32_t i = 0; i < count; ++i)
            for (int k = 0; k < size; ++k) {
                const std::uint32_t at = element(first, i, size, down) + k;
                ram[at - lowest] = read_byte(at);
            }
    }

protected:
    ~VideoWindow() = default;

    // The offset of element i of a run that starts with the element at first.
    static std::uint32_t element(std::uint32_t first, std::uint32_t i, int size, bool down) {
        const std::uint32_t step = i * static_cast<std::uint32_t>(size);
        return down ? first - step : first + step;
    }
};
