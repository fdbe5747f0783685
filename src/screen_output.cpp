// What reaches the player: the window at the desktop's scale, copies of buffer to it, effects
// drawn on it, the pointer in picture pixels, and sounds.
#include "globals.h"
#include "routines.h"

#include <cstdint>
#include <cstring>

namespace {

// The picture's rows enlarged, window_scale times each way: whole rows of the window, written
// onto it a band at a time. Null at scale 1.
BITMAP* enlarged_band = nullptr;

// Back to the window's own picture: the copy and the band let go, at scale 1.
void drop_scaled_pictures() {
    destroy_bitmap(window_picture);
    destroy_bitmap(enlarged_band);
    window_picture = enlarged_band = nullptr;
    window_scale = 1;
}

// The copy and the band a scale needs; false, and neither, when memory is short.
bool make_scaled_pictures(int scale) {
    window_picture = create_bitmap(screen_w, screen_h);
    enlarged_band = create_bitmap(screen_w * scale, enlarged_band_rows * scale);
    if (window_picture == nullptr || enlarged_band == nullptr) {
        drop_scaled_pictures();
        return false;
    }
    clear_to_color(window_picture, color_black);
    return true;
}

// The zone of window_picture onto the window, each picture pixel a square of window_scale
// window pixels of its own colour.
void enlarge_onto_window(const zone& drawn) {
    const int k = window_scale;
    const int x1 = drawn.x1 > 0 ? drawn.x1 : 0;
    const int x2 = drawn.x2 < screen_w - 1 ? drawn.x2 : screen_w - 1;
    const int y1 = drawn.y1 > 0 ? drawn.y1 : 0;
    const int y2 = drawn.y2 < screen_h - 1 ? drawn.y2 : screen_h - 1;
    const int columns = x2 - x1 + 1;
    if (k == 1) { // a copy kept apart while the window was larger than its picture
        blit(window_picture, screen, x1, y1, x1, y1, columns, y2 - y1 + 1);
        return;
    }
    for (int top = y1; top <= y2; top += enlarged_band_rows) {
        const int rows = y2 - top + 1 < enlarged_band_rows ? y2 - top + 1 : enlarged_band_rows;
        for (int row = 0; row < rows; ++row) {
            const auto* from = reinterpret_cast<const uint16_t*>(window_picture->line[top + row]);
            auto* to = reinterpret_cast<uint16_t*>(enlarged_band->line[row * k]);
            for (int x = 0; x < columns; ++x) {
                for (int i = 0; i < k; ++i) {
                    to[x * k + i] = from[x1 + x];
                }
            }
            for (int i = 1; i < k; ++i) {
                std::memcpy(enlarged_band->line[row * k + i], to, sizeof(uint16_t) * columns * k);
            }
        }
        blit(enlarged_band, screen, 0, 0, x1 * k, top * k, columns * k, rows * k);
    }
}

} // namespace

// A window as large as the desktop's scale asks, so that its picture is as large to the eye as
// its other programs; at 1 where that window cannot be had, and the picture is then the
// window's own.
bool open_window() {
    window_scale = desktop_scale();
    if (window_scale > 1 && make_scaled_pictures(window_scale) &&
        set_gfx_mode(GFX_AUTODETECT_WINDOWED, screen_w * window_scale, screen_h * window_scale, 0,
                     0) != 0) {
        drop_scaled_pictures();
    }
    if (window_scale == 1) {
        if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, screen_w, screen_h, 0, 0) != 0) {
            return false;
        }
        window_picture = screen;
    }
    return true;
}

// Show what buffer holds in these rows: the one way a composed picture reaches the window.
void present(int top, int rows) {
    begin_screen_draw();
    blit(buffer, window_picture, 0, top, 0, top, screen_w, rows);
    end_screen_draw({0, top, screen_w - 1, top + rows - 1});
}

// The sound output the library finds, at full volume; without one, the null driver, which
// keeps every play_sample harmless. False when there was none.
bool install_sound_or_silence(int midi) {
    const bool found = install_sound(DIGI_AUTODETECT, midi, "") == 0 && digi_driver != nullptr &&
                       digi_driver->id != DIGI_NONE;
    if (!found) {
        remove_sound();
        install_sound(DIGI_NONE, MIDI_NONE, "");
    }
    set_volume(mixer_volume, mixer_volume);
    return found;
}

// Start one of the data file's samples; none is ever stopped.
void play_sound(int object) {
    play_sample(static_cast<SAMPLE*>(game_data[object].dat), sound_volume, sound_pan,
                sound_frequency, sound_loop);
}

namespace {

bool software_pointer = false; // the library draws the pointer itself, so hide it around draws

} // namespace

// The pointer visible from now on; the system draws it (see init_game), so blits to the window
// never erase it or leave patches.
void show_pointer() {
    show_mouse(screen);
    software_pointer = (gfx_capabilities & GFX_HW_CURSOR) == 0;
}

// The game places the pointer in picture pixels: at a scale, amid the square that shows one.
void place_pointer(spot at) {
    position_mouse(picture_at.x + at.x * window_scale + window_scale / 2,
                   picture_at.y + at.y * window_scale + window_scale / 2);
}

// A press is judged at the picture pixel whose square it falls in; one beside a picture shown
// centred in a larger window is at a pixel beyond its edge.
spot picture_pixel(int x, int y) {
    const auto along = [](int window, int corner) {
        const int from = window - corner;
        return (from >= 0 ? from : from - window_scale + 1) / window_scale;
    };
    return {along(x, picture_at.x), along(y, picture_at.y)};
}

// After the window changed size: it shows the picture anew, all of it.
void show_whole_picture() {
    begin_screen_draw();
    end_screen_draw({0, 0, screen_w - 1, screen_h - 1});
}

// Before drawing onto the window: a pointer the library draws must not be drawn over.
void begin_screen_draw() {
    if (software_pointer) {
        scare_mouse();
    }
}

// What was drawn onto window_picture reaches the window, and the library has its pointer back.
void end_screen_draw(const zone& drawn) {
    if (!show_grown(drawn) && window_picture != screen) {
        enlarge_onto_window(drawn);
    }
    if (software_pointer) {
        unscare_mouse();
    }
    send_drawn();
}

// A masked sprite straight onto the window, for the short effects that buffer never holds.
void masked_to_screen(const region& picture, int x, int y) {
    begin_screen_draw();
    masked_blit(sprites, window_picture, picture.x, picture.y, x, y, picture.w, picture.h);
    end_screen_draw({x, y, x + picture.w - 1, y + picture.h - 1});
}

// Wipe the route or a panel off the playfield before the next route.
void clear_playfield() {
    rectfill(buffer, playfield.x1, playfield.y1, playfield.x2, playfield.y2, color_board);
}
