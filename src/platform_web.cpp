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
    if (!install_sound_or_silence(MIDI_NONE)) {
        std::fputs("trasa: no sound device: playing silent\n", stderr);
    }
}
