#pragma once

// Turns the player's own copy of the game into the patched game folder: finds the game in the
// chosen folder, patches every file in memory (the patches also prove the copy is the expected
// release), builds the new folder beside the old one with the saves carried over, and swaps it in.
// The player's folder is only read, and at every instant a complete game folder with the saves
// is either in place or set aside where the next install (or recover_interrupted_install) puts it
// back. Installs into one home folder never overlap, nor run under a game playing from its game
// folder (home_lock.h): a second one is refused and changes nothing.

#include <functional>
#include <string>
#include <system_error>

// The steps of an install that change the disk, in order.
enum class DiskStep {
    list_saves,      // list the current game folder for its saves
    clear_staging,   // remove "game.new"
    make_staging,    // create "game.new"
    copy_file,       // a file of the player's copy into "game.new"
    write_patched,   // a patched file over its copy
    keep_save,       // a save of the current game folder into "game.new"
    write_marker,    // "install.ok" into "game.new"
    write_journal,   // "install.journal", naming the folder the game goes aside to
    set_aside,       // "game" -> "game.old" (or the first free "game.old-N")
    move_in,         // "game.new" -> "game"
    put_back,        // "game.old" -> "game", when the move in failed
    remove_old,      // "game.old", once the new folder is in place
    remove_journal,  // "install.journal", once nothing is left aside
    remove_staging,  // "game.new", after a failed install
};

// Asked before each disk step with the file or folder name; an error makes the step fail with it,
// as the disk would. Tests use it to fail any step.
using DiskFault = std::function<std::error_code(DiskStep step, const std::string& name)>;

// Where an install reads and writes: the home folder (ends with a separator), the patches
// folder, and the fingerprint the marker gets.
struct InstallPlaces {
    std::string home;
    std::string patches;
    std::string fingerprint;
};

// Empty on success, else the one-line reason to show the player. Installs into home_folder()
// with the patches of patches_folder().
std::string install_game(const std::string& chosen_folder);
std::string install_game(const std::string& chosen_folder, const InstallPlaces& places, const DiskFault& fault);

// Finishes what an install stopped in the middle of its swap left, as its journal names it: a
// game folder set aside with no game folder in its place is put back; one set aside beside a game
// folder (the swap went through) is removed. Without a journal nothing is touched, so a folder the
// player named "game.old" is theirs; while another install or a game holds the home folder, too.
void recover_interrupted_install(const std::string& home);
