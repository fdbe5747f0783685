// What both floors do besides their sound: start as the game does (input, timer, the window and
// the system's pointer), present one frame, then poll the mouse with rest(1) until Escape or the
// given number of seconds; while the left button is down a filled rectangle shows where the
// pointer went down, and each new press calls the floor's own sound.
//
// The frame is the board's colour rather than black: a new window is black before anything is
// drawn, and the benchmark must see the frame itself arrive, as it sees the game's title.
#pragma once

#include "globals.h"

#include <cmath>
#include <vector>

constexpr int floor_frame_color = color_board;
constexpr int floor_press_color = color_level; // white
constexpr int floor_press_half = 16;           // the rectangle reaches this far around the press
constexpr int floor_click_ms = 100;            // as long as the game's hit sound
constexpr double floor_click_hz = 880;
constexpr int floor_click_peak = 20000; // of 32767

// The click as signed 16-bit samples at the given rate: a short tone for the ear to time.
inline std::vector<short> floor_click(int rate) {
    std::vector<short> click(static_cast<size_t>(rate * floor_click_ms / 1000));
    for (size_t i = 0; i < click.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        click[i] = static_cast<short>(floor_click_peak *
                                      std::sin(2 * 3.14159265358979 * floor_click_hz * t));
    }
    return click;
}

// Start the library and open the window with its first frame, as the game does; false where
// there is no window to be had.
inline bool open_floor_window() {
    if (allegro_init() != 0) {
        return false;
    }
    install_mouse();
    install_keyboard();
    install_timer();
    set_color_depth(screen_depth);
    return set_gfx_mode(GFX_AUTODETECT_WINDOWED, screen_w, screen_h, 0, 0) == 0;
}

// Show the frame, then answer presses for the given number of seconds or until Escape.
inline void answer_floor_presses(int seconds, void (*sound_press)()) {
    enable_hardware_cursor(); // the system's pointer, as the game shows it
    show_mouse(screen);
    BITMAP* frame = create_bitmap(screen_w, screen_h);
    clear_to_color(frame, floor_frame_color);
    blit(frame, screen, 0, 0, 0, 0, screen_w, screen_h);
    int shown_x = -1, shown_y = -1;
    for (long passes = 0; passes < seconds * 1000L && !key[KEY_ESC]; ++passes) {
        const int x = mouse_x, y = mouse_y, b = mouse_b;
        if ((b & 1) != 0 && shown_x < 0) {
            shown_x = x;
            shown_y = y;
            rectfill(screen, x - floor_press_half, y - floor_press_half, x + floor_press_half,
                     y + floor_press_half, floor_press_color);
            sound_press();
        } else if ((b & 1) == 0 && shown_x >= 0) {
            rectfill(screen, shown_x - floor_press_half, shown_y - floor_press_half,
                     shown_x + floor_press_half, shown_y + floor_press_half, floor_frame_color);
            shown_x = -1;
        }
        rest(1);
    }
    destroy_bitmap(frame);
}
