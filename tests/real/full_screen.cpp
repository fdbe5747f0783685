// Asks the window manager to put a window into full screen or take it out, as a desktop's key
// or menu does: a _NET_WM_STATE message to the root window.
// usage: full_screen WINDOW_ID on|off   (DISPLAY names the server)
#include "window_tool.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    Display* display;
    Window window;
    if (argc != 3 || (std::strcmp(argv[2], "on") != 0 && std::strcmp(argv[2], "off") != 0)) {
        std::fputs("usage: full_screen WINDOW_ID on|off\n", stderr);
        return 2;
    }
    if (const int failed = open_window_argument("full_screen", 2, argv, display, window)) {
        return failed;
    }
    constexpr long remove = 0, add = 1; // _NET_WM_STATE_REMOVE and _NET_WM_STATE_ADD
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = std::strcmp(argv[2], "on") == 0 ? add : remove;
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1; // from a program, as a desktop's own tools send it
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return 0;
}
