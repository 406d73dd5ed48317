#pragma once

// Saved states: the whole machine in one file a player can trust. The file is
//   "QRXSTATE", the format version (u32), the size of the whole file (u64), the CRC-32 of
//   everything after that checksum (u32), then, through a state stream: what ties it to its game,
//   the frame it was taken at, when it was made (seconds since 1970), a 160 x 100 RGB thumbnail,
//   and one section per component (tag, length, the component's own state).
// Each component carries its state through its own serialize function; this file holds only the
// framing. Loading is all or nothing: every section is first loaded into a machine built apart,
// and only a state that loads there whole is loaded into the running one.

#include <span>
#include <string>
#include <string_view>

#include "fixed_width.h"

class AudioEngine;
class Cpu386;
class DosMachine;
class MainLoop;
class VgaAdapter;

struct MachineParts {
    Cpu386& cpu;
    VgaAdapter& vga;
    DosMachine& dos;
    AudioEngine& audio;
    MainLoop& loop;
};

inline constexpr u32 state_format_version = 1;
inline constexpr int thumbnail_width = 160;
inline constexpr int thumbnail_height = 100;

// What ties a state to its game: the installed game folder's install marker, or for any other
// folder the game program's own bytes.
std::string game_tie(const std::string& data_folder);

// The state file's bytes for the machine as it stands, with the frame's picture as thumbnail.
std::string save_state(const MachineParts& machine, const std::string& tie, std::span<const u32> framebuffer,
                       i64 made_at);

// Empty when the machine now holds the state; else why not, and the machine is as it was.
std::string load_state(std::string_view bytes, const MachineParts& machine, const std::string& tie);

// Writes the bytes as the file at path, through a temporary file beside it that is flushed to
// the disk and renamed over it, so the path holds the old file or the new one, whole. Empty, or
// the reason it failed.
std::string write_state_file(const std::string& path, const std::string& bytes);
