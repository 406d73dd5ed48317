// Feeds apply_bps hostile sources and patches. Input: a little-endian u16 whose low 15 bits give the
// source length (cut to what is there), the source, then the patch. With the top bit clear the
// source and patch checksums are set right first, so mutations reach the header and the actions
// instead of stopping at the checksums; with it set the patch goes in as it is. Targets are held
// to a megabyte so that claims of huge ones cost little time.

#include <cstddef>
#include <string>
#include <string_view>

#include "launcher/bps.h"
#include "launcher/crc32.h"

namespace {

constexpr u64 max_target_bytes = u64{1} << 20;

void put_le32(std::string& bytes, std::size_t at, u32 value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
    if (size < 2)
        return 0;
    const u16 head = static_cast<u16>(data[0] | data[1] << 8);
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string_view source = rest.substr(0, head & 0x7FFF);
    std::string patch(rest.substr(source.size()));
    if (!(head & 0x8000) && patch.size() >= 16) {
        put_le32(patch, patch.size() - 12, crc32(source));
        put_le32(patch, patch.size() - 4, crc32(std::string_view(patch).substr(0, patch.size() - 4)));
    }
    std::string output;
    if (apply_bps(source, patch, output, max_target_bytes) != BpsResult::applied && !output.empty())
        __builtin_trap();  // a refused patch must leave nothing behind
    return 0;
}
