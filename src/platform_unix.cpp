// What only Unix and its X window have: the signals that end the game from outside, the window's
// name, icon and the properties a desktop reads of it, the desktop's scale, whether the pointer
// can be placed, and which sound output starts.
#include "globals.h"
#include "routines.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#ifdef ALLEGRO_WITH_XWINDOWS
#include "window_icon.h"

#include <allegro/platform/aintunix.h>
#include <xalleg.h>

#include <X11/Xatom.h>
#include <X11/Xresource.h>

// The window's icon as the library's X port takes it (XPM data; the library's logo unless set
// before the window is made), as its manual gives it.
extern "C" void* allegro_icon;
#endif

namespace {

std::thread::id game_thread; // the thread that runs every screen of the game
bool taking_input = false;   // the game thread is in the library's X input handling

// Signals that end the game from outside: Ctrl+C, Ctrl+\ (quit), kill, a closed terminal.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// End the process now, as a signal conventionally does. Nothing is on disk to save, and the
// library cannot be shut down from inside a handler, so only async-signal-safe calls are made.
void end_on_signal(int number) {
    if (number != SIGQUIT) {
        raise(number); // the default action is back (SA_RESETHAND), and it ends the process
    }
    _exit(128 + number); // the default for SIGQUIT would leave a core behind
}

// When the display goes away, Xlib ends the process with exit(1) from the X input handling:
// on the library's input thread, while the game thread may still be drawing, or on the game
// thread amid it, under the library's lock. The library's exit routine would then be taken
// down under the drawing, or wait for its input thread, which waits for that lock; so the
// process ends here first, with the same status.
void end_at_once_if_display_lost() {
    if (std::this_thread::get_id() != game_thread || taking_input) {
        std::_Exit(EXIT_FAILURE);
    }
}

#ifdef ALLEGRO_WITH_XWINDOWS
// What a desktop reads of a window besides its title, class and WM_HINTS icon, which the
// library sets: the process and machine it belongs to (so a task manager can tell), the title
// as UTF-8, and the icon at the sizes panels and task switchers show. The window does not
// announce _NET_WM_PING: the library's event loop would never answer it, and a window that
// never answers is reported as hung.
void describe_window() {
    Display* display = _xwin.display;
    const Window window = _xwin.wm_window;
    if (display == nullptr || window == None) {
        return; // no X window: the library runs without a display
    }
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    char* hosts[] = {host};
    XTextProperty machine{};
    const unsigned long pid = static_cast<unsigned long>(getpid());
    // Format 32 properties go to Xlib as longs, whatever their width on the wire.
    static unsigned long icon[std::size(window_icon_argb)];
    std::copy(std::begin(window_icon_argb), std::end(window_icon_argb), icon);
    XLOCK();
    if (XStringListToTextProperty(hosts, 1, &machine) != 0) {
        XSetWMClientMachine(display, window, &machine);
        XFree(machine.value);
    }
    const auto cardinals = [&](const char* name, const unsigned long* values, size_t count) {
        XChangeProperty(display, window, XInternAtom(display, name, False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(values),
                        static_cast<int>(count));
    };
    cardinals("_NET_WM_PID", &pid, 1);
    cardinals("_NET_WM_ICON", icon, std::size(icon));
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(window_title),
                    static_cast<int>(std::strlen(window_title)));
    XFlush(display);
    XUNLOCK();
}

// The whole multiple a desktop asks X programs to draw at, as GTK takes it: GDK_SCALE where it
// is a whole number, else the X resources' Xft.dpi in whole steps of desktop_base_dpi, rounded
// down (a desktop at 150 % gets 1, as its GTK programs do); 1 where neither is set.
int scale_set_by_desktop(Display* display) {
    long scale = 1;
    const char* named = std::getenv("GDK_SCALE");
    char* end = nullptr;
    const long given = named != nullptr ? std::strtol(named, &end, 10) : 0;
    if (named != nullptr && end != named && *end == '\0' && given >= 1) {
        scale = given;
    } else if (const char* resources = XResourceManagerString(display)) {
        XrmInitialize();
        XrmDatabase database = XrmGetStringDatabase(resources);
        char* type = nullptr;
        XrmValue value{};
        if (database != nullptr &&
            XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) != 0 &&
            value.addr != nullptr) {
            const double dpi = std::strtod(value.addr, nullptr);
            if (dpi >= desktop_base_dpi && dpi < desktop_base_dpi * (window_scale_limit + 1)) {
                scale = static_cast<long>(std::floor(dpi / desktop_base_dpi));
            }
        }
        if (database != nullptr) {
            XrmDestroyDatabase(database);
        }
    }
    return static_cast<int>(scale < window_scale_limit ? scale : window_scale_limit);
}

// The room a window has on the screen: the work area the window manager announces (the screen
// less its panels), else the whole screen.
void desktop_room(Display* display, long& width, long& height) {
    const Window root = DefaultRootWindow(display);
    width = DisplayWidth(display, DefaultScreen(display));
    height = DisplayHeight(display, DefaultScreen(display));
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_WORKAREA", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && type == XA_CARDINAL && format == 32 && count == 4) {
        // Format 32 properties come from Xlib as longs: x, y, width, height.
        const long* area = reinterpret_cast<const long*>(data);
        width = area[2];
        height = area[3];
    }
    if (data != nullptr) {
        XFree(data);
    }
}
#endif

} // namespace

// Start the library, then put the game's own endings in place of the library's signal
// handlers, which shut the library down inside the handler and may return into the game.
// A signal ignored when the game was started, as in a background job, stays ignored. The
// window the library makes carries the game's name, icon and the properties a desktop reads.
int start_library() {
    sigset_t ending, before;
    sigemptyset(&ending);
    for (const int number : ending_signals) {
        sigaddset(&ending, number);
    }
    pthread_sigmask(SIG_BLOCK, &ending, &before); // none arrives while the handlers change
    bool ignored[std::size(ending_signals)];
    for (size_t i = 0; i < std::size(ending_signals); ++i) {
        struct sigaction now {};
        sigaction(ending_signals[i], nullptr, &now);
        ignored[i] = now.sa_handler == SIG_IGN;
    }
    game_thread = std::this_thread::get_id();
#ifdef ALLEGRO_WITH_XWINDOWS
    // The window is made by allegro_init itself: it must find the game's name and icon.
    xwin_set_window_name(window_instance, window_class);
    allegro_icon = const_cast<char**>(window_icon_xpm);
#endif
    const int result = allegro_init();
    std::atexit(end_at_once_if_display_lost); // runs before the library's own exit routine
    for (size_t i = 0; i < std::size(ending_signals); ++i) {
        struct sigaction ours {};
        ours.sa_handler = ignored[i] ? SIG_IGN : end_on_signal;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(ending_signals[i], &ours, nullptr);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
#ifdef ALLEGRO_WITH_XWINDOWS
    if (result == 0) {
        describe_window();
    }
#endif
    return result;
}

// The desktop's own scale for X programs, as far as the window fits the room it has at it. A
// Wayland desktop that enlarges X programs itself announces no scale to them, and one that
// lets them draw at its scale announces it as on X.
int desktop_scale() {
#ifdef ALLEGRO_WITH_XWINDOWS
    Display* display = _xwin.display;
    if (display == nullptr) {
        return 1; // no X window: the library runs without a display
    }
    XLOCK();
    int scale = scale_set_by_desktop(display);
    long width = 0, height = 0;
    desktop_room(display, width, height);
    XUNLOCK();
    while (scale > 1 && (static_cast<long>(screen_w) * scale > width ||
                         static_cast<long>(screen_h) * scale > height)) {
        --scale;
    }
    return scale;
#else
    return 1;
#endif
}

// Under a Wayland desktop the game's X server is Xwayland, which moves only its own pointer
// when the game places it: the cursor the player sees stays where it was, and a click there
// would land where the game put the pointer instead. The desktop's sessions name their Wayland
// display in the environment of the programs they start.
bool pointer_can_be_placed() {
    for (const char* name : {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return false;
        }
    }
    return true;
}

// The sound output with a short queue, so that a sound is heard as its click is made: the
// game's own (alsa_output.cpp).
bool start_sound() {
    return start_game_output();
}

// The library's X message box shows each line as given and cuts what passes its edge.
size_t message_box_columns() {
    return 60;
}

// The library reads the X connection every 10 ms on its own thread, so a press would wait up to
// that long to be seen: the loop's wait wakes as soon as the connection has input instead, and
// has the library take it then, on this thread, under its own lock.
void rest_until_input(int ms) {
#ifdef ALLEGRO_WITH_XWINDOWS
    Display* display = _xwin.display;
    if (display != nullptr) {
        XLOCK();
        const bool waiting = XEventsQueued(display, QueuedAlready) > 0;
        XUNLOCK();
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        if (waiting || poll(&connection, 1, ms) > 0) {
            taking_input = true;
            _xwin_handle_input();
            taking_input = false;
        }
        return;
    }
#endif
    rest(static_cast<unsigned>(ms));
}
