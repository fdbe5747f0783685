// What only Unix and its X window have: the signals that end the game from outside, the window's
// name, icon and the properties a desktop reads of it, whether the pointer can be placed, and
// the ALSA sound output.
#include "globals.h"
#include "routines.h"

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#ifdef ALLEGRO_WITH_XWINDOWS
#include "window_icon.h"

#include <xalleg.h>

#include <X11/Xatom.h>

// The window's icon as the library's X port takes it (XPM data; the library's logo unless set
// before the window is made), as its manual gives it.
extern "C" void* allegro_icon;
#endif

namespace {

std::thread::id game_thread; // the thread that runs every screen of the game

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

// When the display goes away, Xlib ends the process with exit(1) from the library's input
// thread while the game thread may still be drawing; the library's exit routine would then be
// taken down under the drawing, so the process ends here first, with the same status.
void end_at_once_if_display_lost() {
    if (std::this_thread::get_id() != game_thread) {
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
#endif

// ALSA's messages while the sound starts, held back until it is known whether a device was
// found: without one they are nine lines of no use to a player on every start.
char held_alsa_messages[4096]; // ALSA's messages while the sound starts, as many as fit
size_t held_alsa_bytes = 0;    // of them
const char* (*alsa_error_text)(int) = nullptr; // ALSA's own words for its error codes

// ALSA's error handler while the sound starts: the message as ALSA would print it, kept.
extern "C" void hold_alsa_message(const char* file, int line, const char* function, int error,
                                  const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char whole[768];
    std::snprintf(whole, sizeof whole, "ALSA lib %s:%d:(%s) %s%s%s\n", file, line, function, text,
                  error != 0 ? ": " : "",
                  error != 0 && alsa_error_text != nullptr ? alsa_error_text(error) : "");
    const size_t room = sizeof held_alsa_messages - 1 - held_alsa_bytes;
    const size_t length = std::min(std::strlen(whole), room);
    std::memcpy(held_alsa_messages + held_alsa_bytes, whole, length);
    held_alsa_bytes += length;
    held_alsa_messages[held_alsa_bytes] = '\0';
}

char alsa_periods_text[16]; // the game's queue for the ALSA output, as the configuration says it
char alsa_period_frames_text[16];

// The library's [sound] settings while the sound starts, with the game's queue for the ALSA
// output in front: the player's own for everything else. The library's parser of configuration
// text frees a pointer of its own stack when memory runs out, so nothing is handed to it; to
// read the player's setting the hook steps aside and comes back (and if that takes more memory
// than there is, the sound starts with the library's own queue).
const char* sound_setting(const char* name, const char* fallback) {
    if (std::strcmp(name, "alsa_numfrags") == 0) {
        return alsa_periods_text;
    }
    if (std::strcmp(name, "alsa_fragsize") == 0) {
        return alsa_period_frames_text;
    }
    hook_config_section("sound", nullptr, nullptr, nullptr);
    const char* players = get_config_string("sound", name, fallback);
    hook_config_section("sound", nullptr, sound_setting, nullptr);
    return players;
}

using alsa_error_handler = void (*)(const char*, int, const char*, int, const char*, ...);

// Sets ALSA's error handler (null: its own), where the library's sound output has loaded ALSA;
// the game does not link ALSA itself. False when there is no ALSA to set it in.
bool set_alsa_error_handler(alsa_error_handler handler) {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (alsa == nullptr) {
        return false;
    }
    auto set =
        reinterpret_cast<int (*)(alsa_error_handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    alsa_error_text = reinterpret_cast<const char* (*)(int)>(dlsym(alsa, "snd_strerror"));
    if (set != nullptr) {
        set(handler);
    }
    dlclose(alsa);
    return set != nullptr;
}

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

// The sound output with a short queue, so that a sound is heard as its click is made, set in the
// library's configuration in memory only (nothing is written; a player's own configuration
// keeps every other setting). ALSA's messages are shown only where a device was found.
bool start_sound() {
    const int configured = get_config_int("sound", "sound_freq", -1);
    const int rate = configured > 0 ? configured : sound_default_rate;
    const int frames =
        static_cast<int>((static_cast<long>(sound_period_frames) * rate + sound_period_rate - 1) /
                         sound_period_rate);
    std::snprintf(alsa_periods_text, sizeof alsa_periods_text, "%d", sound_periods);
    std::snprintf(alsa_period_frames_text, sizeof alsa_period_frames_text, "%d", frames);
    hook_config_section("sound", nullptr, sound_setting, nullptr);
    held_alsa_bytes = 0;
    held_alsa_messages[0] = '\0';
    const bool holding = set_alsa_error_handler(hold_alsa_message);
    const bool found = install_sound_or_silence(MIDI_AUTODETECT);
    if (holding) {
        set_alsa_error_handler(nullptr);
    }
    hook_config_section("sound", nullptr, nullptr, nullptr);
    if (found) {
        std::fputs(held_alsa_messages, stderr);
    }
    return found;
}

// The library's X message box shows each line as given and cuts what passes its edge.
size_t message_box_columns() {
    return 60;
}
