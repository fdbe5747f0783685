// What only the browser has: the page is the game's window, where the pointer is the player's
// alone, and its sound plays through the page's audio output once the player first presses.
#include "globals.h"
#include "routines.h"

#include <cstdio>

// Start the library; the page carries the game's name and icon itself.
int start_library() {
    return allegro_init();
}

// A page cannot move the player's pointer.
bool pointer_can_be_placed() {
    return false;
}

// The page's audio output, through the library's mixer; without one the game plays silent, and
// says so once.
void start_sound() {
    const bool found = install_sound(DIGI_AUTODETECT, MIDI_NONE, "") == 0 &&
                       digi_driver != nullptr && digi_driver->id != DIGI_NONE;
    if (!found) {
        // The null driver keeps every play_sample harmless.
        remove_sound();
        install_sound(DIGI_NONE, MIDI_NONE, "");
        std::fputs("trasa: no sound device: playing silent\n", stderr);
    }
    set_volume(mixer_volume, mixer_volume);
}
