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

// The target into output and true, or false with output empty on any failure: a malformed patch,
// a source other than the one the patch was made for, or a result that fails its checksum. Source
// and patch must not point into output, which is emptied first.
bool apply_bps(std::string_view source, std::string_view patch, std::string& output);
// The same with a target of at most max_target_bytes: the fuzzer keeps hostile patches cheap with it.
bool apply_bps(std::string_view source, std::string_view patch, std::string& output, u64 max_target_bytes);
