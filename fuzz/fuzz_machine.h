#pragma once

// The whole machine for the fuzz targets (its sound engine never opened), run in batches as the
// frame model runs them.

#include <memory>
#include <span>

#include "machine/machine.h"

// The harnesses' cap on a repeated instruction's count. A 32-bit count would hold one instruction
// for minutes; under coverage a compare costs several nanoseconds an element, so even whole
// 16-bit counts would slow the search tenfold. Runs still cross a segment's end where SI or DI
// starts near it.
constexpr u32 fuzz_rep_count_limit = 0x1000;

struct FuzzMachine {
    Machine whole;
    VgaAdapter& vga = whole.vga;
    Cpu386& cpu = whole.cpu;
    AudioEngine& audio = whole.audio;
    DosMachine& machine = whole.dos;

    FuzzMachine();
};

// A fresh machine on the heap: the processor alone holds a megabyte.
std::unique_ptr<FuzzMachine> make_fuzz_machine();

// The bytes that steer what happens between batches, read in turn; zeros once they run out.
class Tape {
public:
    explicit Tape(std::span<const u8> bytes) : bytes_(bytes) {}
    u8 next() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
    u16 next16() {
        const u8 low = next();
        return static_cast<u16>(low | next() << 8);
    }

private:
    std::span<const u8> bytes_;
    std::size_t at_ = 0;
};

// Runs up to `budget` instructions in batches of `batch` as the main loop runs them: a batch
// that ends early on a status poll or a tick read goes on with the next. Returns the number run.
u64 run_batches(FuzzMachine& m, u64 budget, u32 batch);

// Runs up to `batches` batches, at most `budget` instructions in all. Before each, the tape
// picks the batch's length and one host event: a timer tick, a key with its keyboard interrupts,
// a mouse event with the guest's callback, a frame start or retrace, or a slice of mixed sound.
void run_with_events(FuzzMachine& m, Tape& tape, u64 budget, int batches);
