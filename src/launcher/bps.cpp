#include "launcher/bps.h"

#include <algorithm>
#include <limits>

#include "launcher/crc32.h"

namespace {

constexpr u64 all_ones = std::numeric_limits<u64>::max();
constexpr i64 furthest = std::numeric_limits<i64>::max();
constexpr std::size_t magic_bytes = 4;
constexpr std::size_t checksum_bytes = 12;

enum class Action : u8 { source_read, target_read, source_copy, target_copy };

// [start, start + length) lies inside [0, limit), checked without overflow.
bool fits(u64 start, u64 length, u64 limit) { return start <= limit && length <= limit - start; }

u64 add_saturated(u64 a, u64 b) { return b > all_ones - a ? all_ones : a + b; }
u64 multiply_saturated(u64 a, u64 b) { return b != 0 && a > all_ones / b ? all_ones : a * b; }

u32 le32_at(std::string_view bytes, std::size_t at) {
    u32 value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= u32{static_cast<u8>(bytes[at + i])} << (8 * i);
    return value;
}

// Reads the patch front to back and never past its last byte.
struct PatchReader {
    std::string_view patch;
    u64 at = 0;

    // Seven bits a byte, low group first, bit 7 set on the last byte; each byte that goes on adds one
    // to the next group, so every value has a single spelling. A number still open at the end of the
    // patch ends with what it has summed. Past 64 bits it saturates at 2^64 - 1: as a size, length
    // or distance that fails its check, as a metadata size it skips the rest of the patch.
    u64 number() {
        u64 value = 0;
        u64 factor = 1;
        while (at < patch.size()) {
            const u8 byte = static_cast<u8>(patch[at++]);
            value = add_saturated(value, multiply_saturated(byte & 0x7F, factor));
            if (byte & 0x80)
                break;
            factor = multiply_saturated(factor, 128);
            value = add_saturated(value, factor);
        }
        return value;
    }

    void skip(u64 count) { at = count > patch.size() - at ? patch.size() : at + count; }
};

// Moves a copy position by a distance coded as magnitude << 1 | sign; false when the position
// would leave 0..2^63-1.
bool move_by(i64& position, u64 coded) {
    const i64 magnitude = static_cast<i64>(coded >> 1);
    if (coded & 1) {
        if (magnitude > position)
            return false;
        position -= magnitude;
    } else {
        if (magnitude > furthest - position)
            return false;
        position += magnitude;
    }
    return true;
}

// Byte by byte from the output itself, so a run that overlaps its own end repeats it. The read point
// trails the write point by a fixed gap: if the first byte is there, so are the others.
bool copy_from_output(std::string& output, i64& from, u64 length) {
    const u64 start = static_cast<u64>(from);
    const u64 to = output.size();
    if (start >= to)
        return false;
    output.resize(to + length);
    for (u64 i = 0; i < length; ++i)
        output[to + i] = output[start + i];
    from += static_cast<i64>(length);
    return true;
}

// Everything after the source checks is the patch's own fault: its checksum held, so it was made
// that way.
BpsResult build_target(std::string_view source, std::string_view patch, std::string& output, u64 max_target_bytes) {
    if (patch.size() < magic_bytes + checksum_bytes || patch.substr(0, magic_bytes) != "BPS1")
        return BpsResult::damaged;
    const std::size_t actions_end = patch.size() - checksum_bytes;
    if (crc32(patch.substr(0, patch.size() - 4)) != le32_at(patch, patch.size() - 4))
        return BpsResult::damaged;
    if (crc32(source) != le32_at(patch, actions_end))
        return BpsResult::other_source;

    PatchReader reader{patch, magic_bytes};
    const u64 source_size = reader.number();
    const u64 target_size = reader.number();
    const u64 metadata_size = reader.number();
    if (source_size != source.size())
        return BpsResult::other_source;
    const u64 target_limit = std::min(target_size, max_target_bytes);
    // Usually about the source plus the literals; runs copied from the output may make far more, and
    // then the string grows as it goes.
    output.reserve(std::min<u64>(target_limit, source.size() + patch.size()));
    reader.skip(metadata_size);

    i64 source_at = 0;
    i64 target_at = 0;
    while (reader.at < actions_end) {
        const u64 code = reader.number();
        const u64 length = (code >> 2) + 1;
        // Past the target size (or the largest allowed) the patch cannot succeed: stop before growing.
        if (!fits(output.size(), length, target_limit))
            return BpsResult::damaged;
        switch (static_cast<Action>(code & 3)) {
        case Action::source_read:
            if (!fits(output.size(), length, source.size()))
                return BpsResult::damaged;
            output.append(source.substr(output.size(), length));
            break;
        case Action::target_read:
            if (!fits(reader.at, length, actions_end))
                return BpsResult::damaged;
            output.append(patch.substr(reader.at, length));
            reader.at += length;
            break;
        case Action::source_copy:
            if (!move_by(source_at, reader.number()) || !fits(static_cast<u64>(source_at), length, source.size()))
                return BpsResult::damaged;
            output.append(source.substr(static_cast<u64>(source_at), length));
            source_at += static_cast<i64>(length);
            break;
        case Action::target_copy:
            if (!move_by(target_at, reader.number()) || !copy_from_output(output, target_at, length))
                return BpsResult::damaged;
            break;
        }
    }
    return output.size() == target_size && crc32(output) == le32_at(patch, patch.size() - 8) ? BpsResult::applied
                                                                                           : BpsResult::damaged;
}

}  // namespace

BpsResult apply_bps(std::string_view source, std::string_view patch, std::string& output) {
    return apply_bps(source, patch, output, max_bps_target_bytes);
}

BpsResult apply_bps(std::string_view source, std::string_view patch, std::string& output, u64 max_target_bytes) {
    output.clear();
    const BpsResult result = build_target(source, patch, output, max_target_bytes);
    if (result != BpsResult::applied)
        output = std::string();  // empty, and the room a failed patch took goes back
    return result;
}
