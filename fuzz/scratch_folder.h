#pragma once

// A game folder for one fuzz process, with a folder beside it that nothing done through the game
// folder may reach. Besides regular files (a song and a voice clip among them) and a subfolder,
// the game folder holds links: some stay inside, some lead out (to a file, to the outside folder,
// to nowhere, by relative and by absolute path).
//
//   game/DATA.DAT  SUB/INNER.DAT  FM01.FMU  B_01.VOC  INLINK.DAT -> DATA.DAT  SUBLINK -> SUB
//        OUTFILE.DAT -> ../outside/VICTIM.DAT  OUTDIR -> ../outside
//        GONE.DAT -> ../outside/GONE.DAT  ABSOUT.DAT -> /.../outside/VICTIM.DAT
//   outside/VICTIM.DAT

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ScratchFolder {
public:
    using Files = std::vector<std::pair<std::string, std::string_view>>;

    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& game() const { return game_; }
    // The game folder as the machine takes it.
    std::string game_text() const { return game_.string(); }

    // The game folder as it started, plus `files` (name, contents) written into it.
    void reset(const Files& files = {});
    // The outside folder holds exactly VICTIM.DAT with its first contents.
    bool outside_untouched() const;

private:
    std::filesystem::path root_;
    std::filesystem::path game_;
    std::filesystem::path outside_;
};

// The fuzz process's one scratch folder, made on first use and removed at exit.
ScratchFolder& scratch_folder();
