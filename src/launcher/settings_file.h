#pragma once

// "launcher.cfg" in the home folder: the launcher's scale and fullscreen between runs, as
// "key value" pairs of a key and a decimal integer.

#include <functional>
#include <string>

#include "launcher/launch_settings.h"

// Hands each "key value" pair of the settings file at path to apply, in order. A missing or
// unreadable file gives none; the first malformed pair ends the reading with the pairs before it
// given. Only a regular file of at most 64 KiB is read.
void read_setting_pairs(const std::string& path, const std::function<void(const std::string& key, i32 value)>& apply);

// Applies the file's pairs in order; a missing file changes nothing, and the first malformed pair
// ends the reading with the pairs before it applied.
void load_settings(LaunchSettings& settings);
// Writes "scale N" and "fullscreen 0|1" lines; a failure is ignored.
void save_settings(const LaunchSettings& settings);
