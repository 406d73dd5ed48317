#pragma once

// Where the per-user state lives (the home folder with "game/", "game.new" and "launcher.cfg"),
// where the English patch files are found, and what makes the game folder count as installed.
// Folder paths are UTF-8 and end with a separator; each call hands them to the file system in
// the platform's own form.

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <system_error>

#include "host_path.h"

// QUORVEX_HOME (created with its parents), else SDL's per-user folder, else "./". Empty when
// QUORVEX_HOME is set but empty or cannot be created: nothing may then be written anywhere.
std::string home_folder();
// The home folder + "game/", "launcher.cfg", "preferences.cfg", "states/", "screenshots/"; empty
// when the home folder is unusable. The folders are not made here.
std::string game_folder();
// The folder is the game folder itself, however it is named (links and all).
bool is_game_folder(const std::string& folder);
std::string settings_path();
std::string preferences_path();
std::string states_folder();
std::string screenshots_folder();

// "patches/" beside the program, or one level up, or "dist/patches/" under the working folder.
std::string patches_folder();

// A name that ends in ".bps" in any letter case, with something before it.
bool is_patch_name(const std::string& name);

// Identifies a patch set: a header line, then "name crc\n" per readable entry of the folder in
// byte order of the names. A patch's number is the CRC-32 of what it holds, its bytes before its
// own trailing checksum: over the whole file, every intact patch would give the same number.
std::string fingerprint_of(const std::string& patches);
// The fingerprint of patches_folder(), computed once per run.
const std::string& patch_fingerprint();

// The marker an install writes into the game folder it makes, holding the patches' fingerprint.
inline constexpr const char* marker_name = "install.ok";

// The game folder holds the game and a marker that matches the patches present.
bool is_installed();
// The game folder has a marker, but from another patch set or without the game files.
bool needs_update();

// Regular files directly in the folder (links count as what they lead to), keyed by the name with
// A-Z lowered, each to its full path. A folder that cannot be opened gives an empty map; the
// second form also says why, as does a listing that fails part way.
std::map<std::string, std::string> list_folder_files(const std::string& folder);
std::map<std::string, std::string> list_folder_files(const std::string& folder, std::error_code& error);

// The folder holds QRX.EXE, QRXSYS.EXE and A.CHA, in any letter case.
bool holds_game(const std::string& folder);

// Something is at the path: a file, a folder, a link (even a broken one) or anything else.
bool path_exists(const std::string& path);

// The whole file replaces bytes; false when it cannot be opened or read.
bool read_file(const std::string& path, std::string& bytes);
// The same with the system's reason for a failure: read_whole_file (host_path.h).
// Creates or truncates the file and writes the bytes; false on any failure.
bool write_file(const std::string& path, const std::string& bytes);
