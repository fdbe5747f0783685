// Entry point: the library's way, with END_OF_MAIN supplying the platform's real entry.
#include "globals.h"
#include "routines.h"

// The game, from its first frame to the quit button; the result is the exit status.
int main() {
    return play_game();
}
END_OF_MAIN()
