#pragma once

// Folders for the installer's tests: a player's copy of a small "release", BPS patches that turn
// it into the English files, and whole folder trees to compare before and after.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bps_writer.h"
#include "file_bytes.h"
#include "temp_folder.h"

namespace launcher_fixture {

inline void put(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every file and folder below root, by its path relative to root ("SUB/" for a folder), with the
// bytes of each file.
using Tree = std::map<std::string, std::string>;
inline Tree tree_of(const std::filesystem::path& root) {
    Tree tree;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const std::string relative = std::filesystem::relative(it->path(), root).generic_string();
        tree[it->is_directory() ? relative + "/" : relative] = it->is_directory() ? "" : file_bytes(it->path());
    }
    return tree;
}

// The three files that make a folder the game, as the release has them, and their English forms.
const std::map<std::string, std::pair<std::string, std::string>> release_files = {
    {"QRX.EXE", {"MZ loader of the release", "MZ loader in English"}},
    {"QRXSYS.EXE", {"MZ game of the release", "MZ game in English, longer than before"}},
    {"A.CHA", {"characters, traditional Chinese", "characters, English"}},
};

// A patches folder with a patch for each release file, named "<file>.bps". A game program given
// (an MZ executable's bytes) is what the patch makes of QRXSYS.EXE, so the installed game runs.
inline void write_patches(const std::filesystem::path& folder, const std::string& game_program = {}) {
    for (const auto& [name, forms] : release_files) {
        const std::string& english = name == "QRXSYS.EXE" && !game_program.empty() ? game_program : forms.second;
        put(folder / (name + ".bps"), BpsWriter::whole_target(forms.first, english));
    }
}

// The player's copy: the release files (named as given), some data of its own, and a save.
inline void write_release(const std::filesystem::path& folder, bool lower_case_names = false) {
    for (const auto& [name, forms] : release_files) {
        std::string spelt = name;
        if (lower_case_names)
            for (char& c : spelt)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        put(folder / spelt, forms.first);
    }
    put(folder / "B_01.VOC", "voice clip");
    put(folder / "DATA.ATR", "the player's copy's own DATA.ATR");
}

}  // namespace launcher_fixture
