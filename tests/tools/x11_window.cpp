// A small X11 client for the window test: looks at a window of another program the way a player
// sees it, and closes it the way a window manager does.
//
//   x11_window picture WINDOW   prints "window W H" and "picture X Y W H", the bounding box of
//                               the pixels that are not black, and "colours N"
//   x11_window pixel WINDOW X Y prints the colour at X, Y inside the window as RRGGBB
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

namespace {

int picture(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return 1;
    // Read the screen where the window is, as the player sees it.
    int root_x = 0, root_y = 0;
    Window child;
    XTranslateCoordinates(display, window, attributes.root, 0, 0, &root_x, &root_y, &child);
    XImage* image = XGetImage(display, attributes.root, root_x, root_y, attributes.width, attributes.height,
                              AllPlanes, ZPixmap);
    if (!image)
        return 1;
    int left = attributes.width, top = attributes.height, right = -1, bottom = -1;
    std::set<unsigned long> colours;
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
            colours.insert(pixel);
            if (pixel == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    XDestroyImage(image);
    std::printf("window %d %d\n", attributes.width, attributes.height);
    std::printf("picture %d %d %d %d\n", left, top, right - left + 1, bottom - top + 1);
    std::printf("colours %zu\n", colours.size());
    return 0;
}

int pixel(Display* display, Window window, int x, int y) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return 1;
    int root_x = 0, root_y = 0;
    Window child;
    XTranslateCoordinates(display, window, attributes.root, x, y, &root_x, &root_y, &child);
    XImage* image = XGetImage(display, attributes.root, root_x, root_y, 1, 1, AllPlanes, ZPixmap);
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
    const bool is_pixel = argc == 5 && std::strcmp(argv[1], "pixel") == 0;
    if (argc != 3 && !is_pixel) {
        std::fprintf(stderr, "usage: %s picture|close WINDOW, or pixel WINDOW X Y\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    const Window window = std::strtoul(argv[2], nullptr, 10);
    int status = 0;
    if (is_pixel)
        status = pixel(display, window, std::atoi(argv[3]), std::atoi(argv[4]));
    else if (std::strcmp(argv[1], "close") == 0)
        status = close_window(display, window);
    else
        status = picture(display, window);
    XCloseDisplay(display);
    return status;
}
