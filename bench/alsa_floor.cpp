// The sound path's own floor: the bare window with its click written straight to ALSA's default
// device by a thread of its own, in blocking writes of one period, with the buffer given, and
// silence between clicks so that the device never runs dry. No mixer, no polling: what reaches
// the ear later than this is the program's, not the sound path's. Each time the device runs dry
// it prints a line "underrun", which the benchmark counts to find the smallest buffer that stays
// whole. With "x", the window is a plain X window instead, each press answered as X delivers it
// (its rectangle drawn and its click asked at the ButtonPress event): the floor of both the eye
// and the ear, with no library's input turn in the way.
// usage: alsa_floor SECONDS PERIODS PERIOD_FRAMES [x]
#include "floor_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <alsa/asoundlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr unsigned floor_rate = 44100; // Hz, as the game's output
constexpr unsigned floor_channels = 2; // as the game's output

std::atomic<bool> click_asked{false}; // set by a press, taken by the writer
std::atomic<bool> writing{true};      // the writer runs until this is cleared

// Each press's sound: the writer starts the click at its next period.
void ask_click() {
    click_asked = true;
}

// Write period after period, the click's where one is asked for, silence otherwise; the click
// made at the rate the device runs at, which may not be the one asked for.
void write_periods(snd_pcm_t* pcm, snd_pcm_uframes_t period, unsigned rate) {
    const std::vector<short> click = floor_click(static_cast<int>(rate));
    std::vector<short> frames(period * floor_channels);
    size_t at = click.size(); // of the click being played: none
    while (writing) {
        if (click_asked.exchange(false)) {
            at = 0;
        }
        for (snd_pcm_uframes_t f = 0; f < period; ++f) {
            const short v = at < click.size() ? click[at++] : 0;
            for (unsigned c = 0; c < floor_channels; ++c) {
                frames[f * floor_channels + c] = v;
            }
        }
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, frames.data(), period);
        if (written < 0) {
            if (written == -EPIPE) {
                std::puts("underrun");
                std::fflush(stdout);
            }
            snd_pcm_recover(pcm, static_cast<int>(written), 1);
        }
    }
}

// The default device with the given buffer, as near as it allows, and its rate; null where it
// cannot be had.
snd_pcm_t* open_device(unsigned periods, snd_pcm_uframes_t* period, unsigned* rate) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        return nullptr;
    }
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    *rate = floor_rate;
    if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
        snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, hw, floor_channels) < 0 ||
        snd_pcm_hw_params_set_rate_near(pcm, hw, rate, nullptr) < 0 ||
        snd_pcm_hw_params_set_period_size_near(pcm, hw, period, nullptr) < 0 ||
        snd_pcm_hw_params_set_periods_near(pcm, hw, &periods, nullptr) < 0 ||
        snd_pcm_hw_params(pcm, hw) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    snd_pcm_hw_params_get_period_size(hw, period, nullptr);
    return pcm;
}

// A 5-6-5 pixel of the game's palette as X's 24-bit pixel, as the library shows it.
unsigned long x_pixel(int color) {
    const unsigned long r = static_cast<unsigned long>((color >> 11) & 31) * 255 / 31;
    const unsigned long g = static_cast<unsigned long>((color >> 5) & 63) * 255 / 63;
    const unsigned long b = static_cast<unsigned long>(color & 31) * 255 / 31;
    return r << 16 | g << 8 | b;
}

// A plain X window of the board's colour: each press fills its rectangle and asks the click the
// moment X delivers it, each release clears it, for the given number of seconds. False where
// there is no display or no 24-bit visual.
bool answer_x_presses(int seconds) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XVisualInfo visual{};
    if (XMatchVisualInfo(display, DefaultScreen(display), 24, TrueColor, &visual) == 0) {
        XCloseDisplay(display);
        return false;
    }
    XSetWindowAttributes attributes{};
    attributes.background_pixel = x_pixel(floor_frame_color);
    attributes.colormap =
        XCreateColormap(display, DefaultRootWindow(display), visual.visual, AllocNone);
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask;
    const Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, screen_w,
                                        screen_h, 0, visual.depth, InputOutput, visual.visual,
                                        CWBackPixel | CWColormap | CWEventMask, &attributes);
    XMapWindow(display, window);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    XFlush(display);
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (XPending(display) == 0) {
            poll(&connection, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if ((event.type == ButtonPress || event.type == ButtonRelease) &&
            event.xbutton.button == Button1) {
            const bool pressed = event.type == ButtonPress;
            XSetForeground(display, gc, x_pixel(pressed ? floor_press_color : floor_frame_color));
            XFillRectangle(display, window, gc, event.xbutton.x - floor_press_half,
                           event.xbutton.y - floor_press_half, 2 * floor_press_half + 1,
                           2 * floor_press_half + 1);
            XFlush(display);
            if (pressed) {
                ask_click();
            }
        }
    }
    XFreeGC(display, gc);
    XCloseDisplay(display);
    return true;
}

} // namespace

// Open the window and the device, then answer presses while the writer plays.
int main(int argc, char** argv) {
    const bool plain_x = argc == 5 && std::string(argv[4]) == "x";
    if (argc != 4 && !plain_x) {
        std::fputs("usage: alsa_floor SECONDS PERIODS PERIOD_FRAMES [x]\n", stderr);
        return 2;
    }
    const int seconds = std::atoi(argv[1]);
    snd_pcm_uframes_t period = std::strtoul(argv[3], nullptr, 10);
    unsigned rate = 0;
    snd_pcm_t* pcm = open_device(static_cast<unsigned>(std::atoi(argv[2])), &period, &rate);
    if (pcm == nullptr) {
        std::fputs("alsa_floor: no ALSA default device\n", stderr);
        return 1;
    }
    if (!plain_x && !open_floor_window()) {
        return 1;
    }
    std::thread writer(write_periods, pcm, period, rate);
    bool answered = true;
    if (plain_x) {
        answered = answer_x_presses(seconds);
    } else {
        answer_floor_presses(seconds, ask_click);
    }
    writing = false;
    writer.join();
    snd_pcm_close(pcm);
    return answered ? 0 : 1;
}
END_OF_MAIN()
