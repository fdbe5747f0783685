// What reaches the player: copies of buffer to the window, effects drawn on it, and sounds.
#include "globals.h"
#include "routines.h"

// Show what buffer holds in these rows: the one way a composed picture reaches the window.
void present(int top, int rows) {
    begin_screen_draw();
    blit(buffer, screen, 0, top, 0, top, screen_w, rows);
    end_screen_draw();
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

// Before drawing straight onto the window: a pointer the library draws must not be drawn over.
void begin_screen_draw() {
    if (software_pointer) {
        scare_mouse();
    }
}

// Give the library back its pointer once the drawing on the window is done.
void end_screen_draw() {
    if (software_pointer) {
        unscare_mouse();
    }
}

// A masked sprite straight onto the window, for the short effects that buffer never holds.
void masked_to_screen(const region& picture, int x, int y) {
    begin_screen_draw();
    masked_blit(sprites, screen, picture.x, picture.y, x, y, picture.w, picture.h);
    end_screen_draw();
}

// Wipe the route or a panel off the playfield before the next route.
void clear_playfield() {
    rectfill(buffer, playfield.x1, playfield.y1, playfield.x2, playfield.y2, color_board);
}
