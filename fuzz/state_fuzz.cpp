// Feeds the saved-state reader hostile states. The input is a state file; its header (magic,
// version, size, checksum) is made right unless the first byte is odd, and the state is checked
// against the game it names itself, so that the search reaches every component's reader. A
// state is either taken whole or refused with the running machine exactly as it was, and no file
// it names outside the game folder is opened. The summary the menu shows is read from it too.

#include <string>

#include "fuzz_machine.h"
#include "launcher/crc32.h"
#include "scratch_folder.h"
#include "shell/main_loop.h"
#include "state/save_state.h"

namespace {

void put_le(std::string& bytes, std::size_t at, u64 value, int count) {
    for (int i = 0; i < count; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The tie the state's preamble names: a u32 length and its text, after the 24-byte header.
std::string named_tie(const std::string& state) {
    if (state.size() < 28)
        return {};
    std::size_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= std::size_t{static_cast<u8>(state[24 + i])} << (8 * i);
    return state.substr(28, std::min(length, state.size() - 28));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
    std::string state(reinterpret_cast<const char*>(data), size);
    if (!state.empty() && !(data[0] & 1) && state.size() >= 24) {
        state.replace(0, 8, "QRXSTATE");
        put_le(state, 8, state_format_version, 4);
        put_le(state, 12, state.size(), 8);
        put_le(state, 20, crc32(std::string_view(state).substr(24)), 4);
    }
    ScratchFolder& folder = scratch_folder();
    folder.reset();
    const auto m = make_fuzz_machine();
    m->machine.data_folder = folder.game_text();
    RunSettings settings;
    const std::vector<u32>& framebuffer = m->whole.picture;
    MainLoop loop(m->whole, settings);
    const MachineParts parts{m->whole, loop};
    // The menu reads every slot's summary, whatever the file holds.
    if (const auto summary = summarize_state(state, named_tie(state));
        summary && summary->thumbnail.size() != thumbnail_width * thumbnail_height)
        __builtin_trap();
    const std::string before = save_state(parts, "", framebuffer, 0);
    if (!load_state(state, parts, named_tie(state)).empty() && save_state(parts, "", framebuffer, 0) != before)
        __builtin_trap();  // a refused state must leave the machine as it was
    if (!folder.outside_untouched())
        __builtin_trap();
    return 0;
}
