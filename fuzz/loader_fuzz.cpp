// The MZ loader on a hostile QRXSYS.EXE in a scratch game folder, then a few thousand of the
// loaded program's instructions with every DOS and BIOS service. The input is the file itself.
// Whatever the program does, the folder beside the game folder stays as it was.

#include <cstddef>
#include <string_view>

#include "fuzz_machine.h"
#include "scratch_folder.h"

namespace {

constexpr u64 instruction_budget = 4000;
constexpr u32 batch = 1000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
    ScratchFolder& folder = scratch_folder();
    folder.reset({{"QRXSYS.EXE", std::string_view(reinterpret_cast<const char*>(data), size)}});
    const auto m = make_fuzz_machine();
    if (m->machine.boot(folder.game_text(), false))
        run_batches(*m, instruction_budget, batch);
    if (!folder.outside_untouched())
        __builtin_trap();
    return 0;
}
