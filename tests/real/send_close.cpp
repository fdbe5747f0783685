// Presses a window's close button the way a window manager does: a WM_DELETE_WINDOW message.
// usage: send_close WINDOW_ID   (DISPLAY names the server)
#include "window_tool.h"

#include <X11/Xlib.h>

int main(int argc, char** argv) {
    Display* display;
    Window window;
    if (const int failed = open_window_argument("send_close", argc, argv, display, window)) {
        return failed;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return 0;
}
