#pragma once

// Files the runtime writes for itself in the per-user folder: states, screenshots, the launcher's
// settings and the preferences. A player's saves and their copy of the game are what nobody can
// give back, so such a file never lands among the game's files, however its path gets there, and
// it is replaced whole, never written through: the bytes go into a fresh temporary file beside
// it, made exclusively (never through a link, with a name no other process uses), flushed to the
// disk and renamed over the path, so a link there is replaced rather than followed and the path
// holds the old file or the new one, whole.

#include <string>

// Writes the bytes as the file at path. A link at path is replaced; a folder, a FIFO or a device
// is left alone. Empty, or the reason it failed ("No space left on device").
std::string replace_file(const std::string& path, const std::string& bytes);

// The folder that would hold path, with every link on the way followed, is the run's data folder
// (when given) or the installed game folder.
bool among_game_files(const std::string& path, const std::string& data_folder);

// replace_file, refused among the game's files.
std::string write_own_file(const std::string& path, const std::string& bytes, const std::string& data_folder = {});
