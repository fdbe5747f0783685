// The floor the game is measured against: what any program of this library must do to play in
// the same window. It starts as the game does (input, timer, the window, sound and the system's
// pointer), presents one frame, then polls the mouse with rest(1) until Escape or the given
// number of seconds; while the left button is down it shows a filled rectangle where the
// pointer went down, and at each new press it plays a click with the library's own sound
// set-up, so that the benchmark can time a press to the screen and to the ear as it does the
// game's erasure of a marker and its hit sound.
//
// The frame is the board's colour rather than black: a new window is black before anything is
// drawn, and the benchmark must see the frame itself arrive, as it sees the game's title.
// usage: bare_window [SECONDS]   (300 by default, as on a page, which gives no arguments)
#include "globals.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int frame_color = color_board;
constexpr int press_color = color_level; // white
constexpr int press_half = 16;           // the rectangle reaches this far around the press
constexpr int click_rate = 22050;        // Hz, as the game's sounds
constexpr int click_ms = 100;            // as long as the game's hit sound
constexpr double click_hz = 880;

// A short tone at full scale, for the ear to time.
SAMPLE* make_click() {
    const int frames = click_rate * click_ms / 1000;
    SAMPLE* s = create_sample(16, FALSE, click_rate, frames);
    auto* data = static_cast<uint16_t*>(s->data);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / click_rate;
        data[i] =
            static_cast<uint16_t>(0x8000 + 20000 * std::sin(2 * 3.14159265358979 * click_hz * t));
    }
    return s;
}

// The rectangle around (x, y), in the given colour, straight onto the window.
void show_press(int x, int y, int color) {
    rectfill(screen, x - press_half, y - press_half, x + press_half, y + press_half, color);
}

} // namespace

// Start as the game does, present the frame, then wait and answer presses.
int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 300;
    if (allegro_init() != 0) {
        return 1;
    }
    install_mouse();
    install_keyboard();
    install_timer();
    set_color_depth(screen_depth);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, screen_w, screen_h, 0, 0) != 0) {
        return 1;
    }
    if (install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, "") != 0) {
        install_sound(DIGI_NONE, MIDI_NONE, "");
    }
    enable_hardware_cursor(); // the system's pointer, as the game shows it
    show_mouse(screen);
    BITMAP* frame = create_bitmap(screen_w, screen_h);
    clear_to_color(frame, frame_color);
    blit(frame, screen, 0, 0, 0, 0, screen_w, screen_h);
    SAMPLE* click = make_click();
    int shown_x = -1, shown_y = -1;
    for (long passes = 0; passes < seconds * 1000L && !key[KEY_ESC]; ++passes) {
        const int x = mouse_x, y = mouse_y, b = mouse_b;
        if ((b & 1) != 0 && shown_x < 0) {
            shown_x = x;
            shown_y = y;
            show_press(x, y, press_color);
            play_sample(click, sound_volume, sound_pan, sound_frequency, sound_loop);
        } else if ((b & 1) == 0 && shown_x >= 0) {
            show_press(shown_x, shown_y, frame_color);
            shown_x = -1;
        }
        rest(1);
    }
    return 0;
}
END_OF_MAIN()
