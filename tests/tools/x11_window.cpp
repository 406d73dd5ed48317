// A small X11 client for the window test: looks at a window of another program the way a player
// sees it, and closes it the way a window manager does.
//
//   x11_window picture WINDOW   prints "window W H" and "picture X Y W H", the bounding box of
//                               the pixels that are not black, and "colours N"
//   x11_window pixel WINDOW X Y prints the colour at X, Y inside the window as RRGGBB
//   x11_window count WINDOW X Y W H RRGGBB
//                               prints how many pixels of that rectangle have the colour
//   x11_window close WINDOW     sends WM_DELETE_WINDOW, as the close button of a title bar does
//
// WINDOW is a decimal window id (as printed by xdotool search).

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

// The screen where a rectangle of the window lies, as the player sees it; null when the window
// is gone. The rectangle is clipped to the window.
XImage* grab(Display* display, Window window, int& x, int& y, int& width, int& height) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return nullptr;
    if (width < 0) {  // the whole window
        x = y = 0;
        width = attributes.width;
        height = attributes.height;
    }
    width = std::min(width, attributes.width - x);
    height = std::min(height, attributes.height - y);
    if (x < 0 || y < 0 || width <= 0 || height <= 0)
        return nullptr;
    int root_x = 0, root_y = 0;
    Window child;
    XTranslateCoordinates(display, window, attributes.root, x, y, &root_x, &root_y, &child);
    return XGetImage(display, attributes.root, root_x, root_y, width, height, AllPlanes, ZPixmap);
}

int picture(Display* display, Window window) {
    int x = 0, y = 0, width = -1, height = -1;
    XImage* image = grab(display, window, x, y, width, height);
    if (!image)
        return 1;
    int left = width, top = height, right = -1, bottom = -1;
    std::set<unsigned long> colours;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row) & 0xFFFFFF;
            colours.insert(pixel);
            if (pixel == 0)
                continue;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    XDestroyImage(image);
    std::printf("window %d %d\n", width, height);
    std::printf("picture %d %d %d %d\n", left, top, right - left + 1, bottom - top + 1);
    std::printf("colours %zu\n", colours.size());
    return 0;
}

// How many pixels of the rectangle have the colour (RRGGBB, hexadecimal).
int count(Display* display, Window window, int x, int y, int width, int height, unsigned long colour) {
    XImage* image = grab(display, window, x, y, width, height);
    if (!image)
        return 1;
    long found = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            found += (XGetPixel(image, column, row) & 0xFFFFFF) == colour;
    XDestroyImage(image);
    std::printf("%ld\n", found);
    return 0;
}

int pixel(Display* display, Window window, int x, int y) {
    int width = 1, height = 1;
    XImage* image = grab(display, window, x, y, width, height);
    if (!image)
        return 1;
    std::printf("%06lx\n", XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return 0;
}

int close_window(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    const bool known = (argc == 3 && (command == "picture" || command == "close")) ||
                       (argc == 5 && command == "pixel") || (argc == 8 && command == "count");
    if (!known) {
        std::fprintf(stderr, "usage: %s picture|close WINDOW, pixel WINDOW X Y, or count WINDOW X Y W H RRGGBB\n",
                     argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    const Window window = std::strtoul(argv[2], nullptr, 10);
    int status = 0;
    if (command == "pixel")
        status = pixel(display, window, std::atoi(argv[3]), std::atoi(argv[4]));
    else if (command == "count")
        status = count(display, window, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                       std::atoi(argv[6]), std::strtoul(argv[7], nullptr, 16));
    else if (command == "close")
        status = close_window(display, window);
    else
        status = picture(display, window);
    XCloseDisplay(display);
    return status;
}
