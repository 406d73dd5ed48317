#pragma once

// The files behind the game's sound requests, its songs FMnn.FMU and voice clips B_nn.VOC: found
// in the game folder by the names the game's own drivers opened, read whole and handed to the
// audio engine.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "fixed_width.h"

// The song the code selects, played from its start. A code that selects none, or a file that is
// missing, unreadable or longer than any song, changes nothing.
void play_song(AudioEngine& audio, const std::string& folder, u8 song_code);
// Clip 1 to 15 from its file, beside those playing; any other number, or a missing file, plays
// nothing.
void play_voice_clip(AudioEngine& audio, const std::string& folder, int clip_number);

// The host path of name in folder, matched exactly, else ignoring ASCII case; or empty.
std::string find_file(const std::string& folder, const std::string& name);
// The whole regular file at path; nothing when it cannot be opened and read or is longer than
// limit bytes.
std::optional<std::vector<u8>> read_sound_file(const std::string& path, std::size_t limit);
