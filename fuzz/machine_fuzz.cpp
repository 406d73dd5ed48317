// The interpreter inside the whole machine: a program booted from a scratch game folder, run in
// batches with host events between them (timer ticks, keys, mouse events with the guest's
// callback, retraces, mixed sound). Input: a length byte n, n bytes of event tape, the entry IP
// (u16, little-endian), then the program's image, loaded behind an MZ header without relocations.
// The folder beside the game folder stays as it was.

#include <cstddef>
#include <string>

#include "fuzz_machine.h"
#include "scratch_folder.h"

namespace {

constexpr u64 instruction_budget = 20000;
constexpr int batches = 48;

// No relocations, a two-paragraph header, SS:SP left to the loader; the entry IP goes at 14h.
constexpr u8 mz_header[32] = {'M', 'Z', 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                              0,   0,   0, 0, 0, 0, 0, 0, 0x1C};
constexpr std::size_t entry_ip_field = 0x14;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
    if (size < 3 || data[0] > size - 3)
        return 0;
    const std::size_t tape_size = data[0];
    Tape tape({data + 1, tape_size});
    const u8* entry_ip = data + 1 + tape_size;
    std::string program(reinterpret_cast<const char*>(mz_header), sizeof mz_header);
    program[entry_ip_field] = static_cast<char>(entry_ip[0]);
    program[entry_ip_field + 1] = static_cast<char>(entry_ip[1]);
    program.append(reinterpret_cast<const char*>(entry_ip + 2), size - 3 - tape_size);

    ScratchFolder& folder = scratch_folder();
    folder.reset({{"QRXSYS.EXE", program}});
    const auto m = make_fuzz_machine();
    if (m->machine.boot(folder.game_text(), false))
        run_with_events(*m, tape, instruction_budget, batches);
    if (!folder.outside_untouched())
        __builtin_trap();
    return 0;
}
