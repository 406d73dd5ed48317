#pragma once

// Saved states: the whole machine in one file a player can trust. The file is
//   "QRXSTATE", the format version (u32), the size of the whole file (u64), the CRC-32 of
//   everything after that checksum (u32), then, through a state stream: what ties it to its game,
//   the frame it was taken at, when it was made (seconds since 1970), a 160 x 100 RGB thumbnail,
//   and one section per component (tag, length, the component's own state).
// Each component carries its state through its own serialize function; this file holds only the
// framing. Loading is all or nothing: every section is first loaded into a machine built apart,
// and only a state that loads there whole is loaded into the running one.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fixed_width.h"
#include "state_io.h"

class Machine;
class MainLoop;

// What a state holds: the whole machine, and the pointer as the host left it.
struct MachineParts {
    Machine& machine;
    MainLoop& loop;
};

inline constexpr int thumbnail_width = 160;
inline constexpr int thumbnail_height = 100;

// What ties a state to its game: the installed game folder's install marker, or for any other
// folder the game program's own bytes.
std::string game_tie(const std::string& data_folder);

// The state file's bytes for the machine as it stands, with the frame's picture as thumbnail; in
// an earlier format only to make what earlier releases wrote.
std::string save_state(const MachineParts& machine, const std::string& tie, std::span<const u32> framebuffer,
                       i64 made_at, u32 format = state_format_version);

// What a state says of itself, read without loading it: for a slot's picture and caption.
struct StateSummary {
    i32 frame_index = 0;
    i64 made_at = 0;                // seconds since 1970
    std::vector<u32> thumbnail;     // thumbnail_width x thumbnail_height, 0xAARRGGBB
    bool same_game = false;         // tied to the game the caller names
};

// nullopt when the bytes are not a whole, intact state of this format.
std::optional<StateSummary> summarize_state(std::string_view bytes, const std::string& tie);

// Empty when the machine now holds the state; else why not, and the machine is as it was.
std::string load_state(std::string_view bytes, const MachineParts& machine, const std::string& tie);

// The state file at path, refused when it is far larger than any state.
std::error_code read_state_file(const std::string& path, std::string& bytes);
