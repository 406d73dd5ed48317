#pragma once

// Where the 640x400 picture lands in a window of a given size, and how it is scaled there.
//   Square pixels: the largest rectangle of 640:400 that fits, centred on whole pixels.
//   4:3: the 400 lines fill the height a 640x480 picture would, as on the monitors the game was
//   drawn for.
//   At a size that is not a whole multiple of the picture, in either aspect, it is first enlarged
//   by whole factors (nearest), the least that reach the rectangle's size, then brought to it
//   smoothly (sharp bilinear): edges stay sharp, every row shows one line or a blend of two
//   neighbours across its whole width, and no line is doubled while its neighbour is not.
//   Integer scaling: the largest whole multiple of the picture (in either aspect) that fits.
// A rectangle smaller than the picture is always drawn smoothly, so that every line shows.

#include "shell/preferences.h"

struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PictureRect&) const = default;
};

struct Viewport {
    PictureRect picture;  // in the window's pixels
    int enlarge_x = 1;    // the whole factors of the first step, across and down; 1: none
    int enlarge_y = 1;
    bool smooth = false;  // the last step filters linearly, else nearest

    bool operator==(const Viewport&) const = default;
};

// The picture's height at scale 1 in square pixels: its 400 lines, or 480 for 4:3.
int shown_height(Aspect aspect);

Viewport fit_picture(int window_width, int window_height, Aspect aspect, bool integer_scaling);

// The picture's own coordinates (0-639, 0-399 inside it; outside it past its edges) of a window
// pixel's centre, which truncated name the picture's pixel it shows.
void to_picture(const Viewport& viewport, float window_x, float window_y, float& x, float& y);
