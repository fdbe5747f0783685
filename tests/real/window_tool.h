// The start every small X tool of the tests shares: one window id on the command line, and the
// display that DISPLAY names.
#pragma once

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

// The display and the window named on the command line; on a wrong command line or with no
// display, a message and the exit status to end with (2 or 1), with `display` left null.
inline int open_window_argument(const char* tool, int argc, char** argv, Display*& display,
                                Window& window) {
    display = nullptr;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WINDOW_ID\n", tool);
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "%s: no display\n", tool);
        return 1;
    }
    window = std::strtoul(argv[1], nullptr, 0);
    return 0;
}
