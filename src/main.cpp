// Entry point: the library's way, with END_OF_MAIN supplying the platform's real entry.
#include "globals.h"
#include "routines.h"

int main() {
    return play_game();
}
END_OF_MAIN()
