#pragma once

// Applies a BPS patch: "BPS1", the source, target and metadata sizes, the metadata, then actions
// that append bytes of the source, of the patch or of the target made so far, and last the CRC-32
// of the source, of the target and of the patch before those four bytes. The checksums make a
// patch also prove that the source is the exact file it was made for.

#include <string>
#include <string_view>

#include "fixed_width.h"

// Far above any file of the game; keeps a hostile patch that claims a huge target from growing the
// output until memory runs out. A longer target fails.
inline constexpr u64 max_bps_target_bytes = u64{256} << 20;

enum class BpsResult {
    applied,
    damaged,       // the patch fails its own checksum, or is malformed
    other_source,  // the source is not the file the patch was made for
};

// The target into output, or with output empty on any failure. A patch is checked whole before
// the source is, so a damaged patch never blames the source. Source and patch must not point
// into output, which is emptied first.
BpsResult apply_bps(std::string_view source, std::string_view patch, std::string& output);
// The same with a target of at most max_target_bytes: the fuzzer keeps hostile patches cheap with it.
BpsResult apply_bps(std::string_view source, std::string_view patch, std::string& output, u64 max_target_bytes);
