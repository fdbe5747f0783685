// What only Unix and its X window have: the signals that end the game from outside, the window's
// name, icon and the properties a desktop reads of it, the desktop's scale, whether the pointer
// can be placed, and which sound output starts.
#include "globals.h"
#include "routines.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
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

// The window as the window manager may make it larger than its picture (full screen,
// maximised). A window of the game's own inside it then shows the picture at the largest
// multiple that fits, centred on black, the library's own window hidden. That window's
// background is the enlarged picture, kept by the X server, which repaints it by itself
// wherever it is uncovered.
struct grown_window {
    Window shown = None;     // ours, a child of the managed window; None while not grown
    Pixmap picture = None;   // its background: the whole picture at window_scale
    GC copying = nullptr;    // for writing into `picture`
    XImage* band = nullptr;  // rows of the picture in the screen's pixels, on their way there
    BITMAP* copy = nullptr;  // window_picture, where that was the library's window itself
    int own_scale = 1;       // the multiple of the library's window
    int width = 0;           // of the managed window when last looked at
    int height = 0;          // likewise
    unsigned long red[32];   // the screen's pixel for each 5-6-5 red, green and blue
    unsigned long green[64]; //
    unsigned long blue[32];  //
    std::chrono::steady_clock::time_point looked{}; // when the size was last looked at
};
grown_window grown;

// One channel of a colour, 0 to 255, in its place of the screen's pixel.
unsigned long in_mask(int value, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    const unsigned long top = mask >> shift;
    return ((static_cast<unsigned long>(value) * top + 127) / 255) << shift;
}

// The tables of the screen's pixel for each 5-6-5 channel value, as the game's other screens
// show its colours.
void learn_screen_pixels(const Visual* visual) {
    for (int r = 0; r < 32; ++r) {
        grown.red[r] = in_mask(shown_color(r << 11).r, visual->red_mask);
        grown.blue[r] = in_mask(shown_color(r).b, visual->blue_mask);
    }
    for (int g = 0; g < 64; ++g) {
        grown.green[g] = in_mask(shown_color(g << 5).g, visual->green_mask);
    }
}

// Rows of window_picture into the grown window's picture, each pixel a square of
// window_scale; under the library's lock.
void put_grown_rows(int x1, int columns, int top, int rows) {
    const int k = window_scale;
    XImage* band = grown.band;
    // The screen's own 32-bit pixels in the machine's order are written as they are; any other
    // layout goes through Xlib's general routine.
    const bool direct =
        band->bits_per_pixel == 32 &&
        band->byte_order == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst);
    for (int row = 0; row < rows; ++row) {
        const auto* from = reinterpret_cast<const uint16_t*>(window_picture->line[top + row]);
        char* first = band->data + static_cast<long>(row) * k * band->bytes_per_line;
        auto* words = reinterpret_cast<uint32_t*>(first);
        for (int x = 0; x < columns; ++x) {
            const int p = from[x1 + x];
            const unsigned long value =
                grown.red[p >> 11] | grown.green[p >> 5 & 63] | grown.blue[p & 31];
            for (int i = 0; i < k; ++i) {
                if (direct) {
                    words[x * k + i] = static_cast<uint32_t>(value);
                } else {
                    XPutPixel(band, x * k + i, row * k, value);
                }
            }
        }
        for (int i = 1; i < k; ++i) {
            std::memcpy(first + static_cast<long>(i) * band->bytes_per_line, first,
                        static_cast<size_t>(band->bytes_per_line));
        }
    }
    XPutImage(_xwin.display, grown.picture, grown.copying, band, 0, 0, x1 * k, top * k,
              static_cast<unsigned>(columns * k), static_cast<unsigned>(rows * k));
}

bool server_refused = false; // an error came while refused_by_server took the errors

// While the enlarged picture is asked of the X server, an error it answers is taken here, and
// not by Xlib's own handler, which would end the game: the picture stays the library window's.
int refused_by_server(Display*, XErrorEvent*) {
    server_refused = true;
    return 0;
}

// The picture the X server keeps at `scale` (as large as the screen it fills), None where the
// server has no room for it; under the library's lock.
Pixmap make_server_picture(int scale) {
    Display* display = _xwin.display;
    XSync(display, False);
    server_refused = false;
    const auto before = XSetErrorHandler(refused_by_server);
    Pixmap picture = XCreatePixmap(
        display, _xwin.wm_window, static_cast<unsigned>(screen_w * scale),
        static_cast<unsigned>(screen_h * scale), static_cast<unsigned>(_xwin.window_depth));
    XSync(display, False);
    XSetErrorHandler(before);
    if (server_refused && picture != None) {
        XFreePixmap(display, picture);
        picture = None;
    }
    return picture;
}

// The game's window inside the managed one, at the largest multiple of the picture that fits
// it, centred; false, and nothing made, where it cannot be had.
bool grow(int width, int height) {
    Display* display = _xwin.display;
    if (_xwin.visual == nullptr || _xwin.visual->c_class != TrueColor) {
        return false;
    }
    const int scale = std::max(1, std::min(width / screen_w, height / screen_h));
    const spot at = {(width - screen_w * scale) / 2, (height - screen_h * scale) / 2};
    if (window_picture == screen) {
        grown.copy = create_bitmap(screen_w, screen_h);
        if (grown.copy == nullptr) {
            return false;
        }
        blit(screen, grown.copy, 0, 0, 0, 0, screen_w, screen_h);
    }
    learn_screen_pixels(_xwin.visual);
    XLOCK();
    grown.band = XCreateImage(display, _xwin.visual, static_cast<unsigned>(_xwin.window_depth),
                              ZPixmap, 0, nullptr, static_cast<unsigned>(screen_w * scale),
                              static_cast<unsigned>(enlarged_band_rows * scale), 32, 0);
    if (grown.band != nullptr) {
        grown.band->data = static_cast<char*>(
            std::malloc(static_cast<size_t>(grown.band->bytes_per_line) * grown.band->height));
    }
    if (grown.band != nullptr && grown.band->data != nullptr) {
        grown.picture = make_server_picture(scale);
    }
    const bool made = grown.picture != None;
    if (made) {
        grown.copying = XCreateGC(display, grown.picture, 0, nullptr);
        XSetWindowAttributes look{};
        look.background_pixmap = grown.picture;
        look.colormap = _xwin.colormap;
        grown.shown = XCreateWindow(display, _xwin.wm_window, at.x, at.y,
                                    static_cast<unsigned>(screen_w * scale),
                                    static_cast<unsigned>(screen_h * scale), 0, _xwin.window_depth,
                                    InputOutput, _xwin.visual, CWBackPixmap | CWColormap, &look);
        if (_xwin.cursor != None) {
            XDefineCursor(display, grown.shown, _xwin.cursor);
        }
        XUnmapWindow(display, _xwin.window);
        XMapWindow(display, grown.shown);
    } else if (grown.band != nullptr) {
        XDestroyImage(grown.band);
        grown.band = nullptr;
    }
    XUNLOCK();
    if (!made) {
        destroy_bitmap(grown.copy);
        grown.copy = nullptr;
        return false;
    }
    if (grown.copy != nullptr) {
        window_picture = grown.copy;
    }
    grown.own_scale = window_scale;
    window_scale = scale;
    picture_at = at;
    set_mouse_range(0, 0, width - 1, height - 1);
    show_whole_picture();
    return true;
}

// The library fixes its window's size (its least and most are the picture's): the window
// manager then keeps it so in full screen too. Only the least is kept, so that full screen
// and maximising make the window larger and the picture grows into it.
void let_window_grow() {
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr) {
        return;
    }
    hints->flags = PMinSize | PBaseSize;
    hints->min_width = hints->base_width = SCREEN_W;
    hints->min_height = hints->base_height = SCREEN_H;
    XLOCK();
    XSetWMNormalHints(_xwin.display, _xwin.wm_window, hints);
    XUNLOCK();
    XFree(hints);
}

// The library's window back at its own size, showing the picture as before it grew.
void shrink() {
    XLOCK();
    XMapWindow(_xwin.display, _xwin.window);
    XDestroyWindow(_xwin.display, grown.shown);
    XFreeGC(_xwin.display, grown.copying);
    XFreePixmap(_xwin.display, grown.picture);
    XDestroyImage(grown.band);
    XUNLOCK();
    grown.shown = None;
    grown.picture = None;
    grown.copying = nullptr;
    grown.band = nullptr;
    window_scale = grown.own_scale;
    picture_at = {0, 0};
    set_mouse_range(0, 0, SCREEN_W - 1, SCREEN_H - 1);
    show_whole_picture();
    if (grown.copy != nullptr) {
        window_picture = screen;
        destroy_bitmap(grown.copy);
        grown.copy = nullptr;
    }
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

// The managed window's size, looked at every window_look_ms at most: larger than the library's
// window (the window manager's full screen, a maximised window), the picture grows into it;
// back at that size, it is the library's window's again.
void follow_window() {
#ifdef ALLEGRO_WITH_XWINDOWS
    Display* display = _xwin.display;
    if (display == nullptr || _xwin.wm_window == None || screen == nullptr) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - grown.looked < std::chrono::milliseconds(window_look_ms)) {
        return;
    }
    if (grown.width == 0) {
        let_window_grow();
    }
    grown.looked = now;
    XWindowAttributes shape{};
    XLOCK();
    const Status known = XGetWindowAttributes(display, _xwin.wm_window, &shape);
    XUNLOCK();
    if (known == 0 || (shape.width == grown.width && shape.height == grown.height)) {
        return;
    }
    grown.width = shape.width;
    grown.height = shape.height;
    if (grown.shown != None) {
        shrink();
    }
    if (shape.width > SCREEN_W || shape.height > SCREEN_H) {
        grow(shape.width, shape.height);
    }
#endif
}

// The library queues each draw in Xlib's buffer and sends it only at its input thread's next
// turn, every 10 ms: a press was seen at once, its answer reached the screen up to 10 ms later.
void send_drawn() {
#ifdef ALLEGRO_WITH_XWINDOWS
    if (_xwin.display != nullptr) {
        XLOCK();
        XFlush(_xwin.display);
        XUNLOCK();
    }
#endif
}

// While the window is grown, the zone drawn reaches it, enlarged.
bool show_grown(const zone& drawn) {
#ifdef ALLEGRO_WITH_XWINDOWS
    if (grown.shown == None) {
        return false;
    }
    const int k = window_scale;
    const int x1 = std::max(drawn.x1, 0);
    const int x2 = std::min(drawn.x2, screen_w - 1);
    const int y1 = std::max(drawn.y1, 0);
    const int y2 = std::min(drawn.y2, screen_h - 1);
    XLOCK();
    for (int top = y1; top <= y2; top += enlarged_band_rows) {
        put_grown_rows(x1, x2 - x1 + 1, top, std::min(enlarged_band_rows, y2 - top + 1));
    }
    XClearArea(_xwin.display, grown.shown, x1 * k, y1 * k, static_cast<unsigned>((x2 - x1 + 1) * k),
               static_cast<unsigned>((y2 - y1 + 1) * k), False);
    XFlush(_xwin.display);
    XUNLOCK();
    return true;
#else
    static_cast<void>(drawn);
    return false;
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
