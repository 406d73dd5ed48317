#pragma once

// "launcher.cfg" in the home folder: the launcher's scale and fullscreen between runs, as
// "key value" pairs of a key and a decimal integer.

#include "launcher/launch_settings.h"

// Applies the file's pairs in order; a missing file changes nothing, and the first malformed pair
// ends the reading with the pairs before it applied.
void load_settings(LaunchSettings& settings);
// Writes "scale N" and "fullscreen 0|1" lines; a failure is ignored.
void save_settings(const LaunchSettings& settings);
