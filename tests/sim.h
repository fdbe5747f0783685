// The simulation harness: the game's own routines on a virtual clock, with no window.
//
// The test build links the game with the linker's --wrap for the library calls that wait, make
// sounds or need a display. Every rest(ms) advances `clock_ms` and then calls the scenario's
// script, which plays the player: it writes mouse_x, mouse_y, mouse_b and key[] (no input
// driver is installed), calls on_close_button, and reads buffer, screen (a memory bitmap here),
// the recorded sounds and the shared state. A script ends its scenario by throwing sim::stop.
#pragma once

#include "globals.h"
#include "routines.h"

#include <functional>
#include <string>
#include <vector>

namespace sim {

// One play_sample call, at its virtual time.
struct sound_play {
    long at_ms;
    int object; // position in the data file, or -1 for a sample not from it
    int volume, pan, frequency, loop;
};

// One rest call.
struct wait {
    long at_ms; // virtual time when it began
    int ms;
};

// One copy of buffer to the screen: which rows.
struct screen_blit {
    long at_ms;
    int top, rows;
};

extern long clock_ms;                     // virtual milliseconds since reset()
extern std::vector<sound_play> sounds;    // every sound started since reset()
extern std::vector<wait> waits;           // every rest since reset()
extern std::vector<screen_blit> presents; // every copy of buffer to the screen since reset()

// Thrown by a script (or by the time limit) to end the scenario.
struct stop {};

// The scenario's player: called after every rest, with that rest's length.
using script = std::function<void(int ms)>;

// Start the library headless and run the game's real init_game once per process.
void start_game();

// Program-load state (the level loop's and pointer's), black bitmaps, clock 0, empty logs,
// no input, no Wayland desktop around the X display; the random generator seeded with `seed`.
void reset(unsigned seed = 1);

// Set an environment variable the game reads, or remove it (null), on Unix and Windows alike.
void set_environment(const char* name, const char* value);

// Run `body` (a game routine) with `player` as the script until it returns or a script stops
// it; a scenario still running at `limit_ms` of virtual time fails the test. True if stopped.
bool run(const std::function<void()>& body, const script& player, long limit_ms = 10'000'000);

// The library's mouse and keyboard, as the script sets them. Like the library's input thread,
// mouse() calls the game's mouse_callback with what changed.
void mouse(int x, int y, int buttons);
void escape(bool down);

// A press and release of the left button at (x, y) within one rest, as automation and
// assistive tools send a click (xdotool click): over before the game's next poll.
void click(int x, int y);

// Called each time the game reads the Escape key, before it reads it: the library's keyboard
// thread may change the key at any moment, also between two tests with no wait between.
extern std::function<void()> before_escape_test;

// How far around its point the press the library reports may be meant, as a page reports a
// finger's: 0, a mouse's exact press, unless a scenario sets it.
extern int finger_reach;

// A pixel of `cell`'s marker that counts for a click (in buffer), or {-1, -1} if it has none.
spot marker_pixel(int cell);

// A new game at `at_level` with `with_lives`, the board composed as the title screen leaves it.
void fresh_game(int at_level, int with_lives, unsigned seed = 1);

// The opaque pixels of a sheet region are on `bmp` with its top-left corner at (x, y).
bool shows(BITMAP* bmp, const region& r, int x, int y);

// The usual wrong press: the left button down on the route's finish marker, which is never the
// expected one while the start marker is still on the board.
void press_finish_marker();

// A perfect player's move for the rest just made: press the next marker still on the board.
void press_next_marker(int ms);

// Every pixel of the playfield of `bmp` is color_board.
bool playfield_clean(BITMAP* bmp);

// The data-file position of the sound played, for comparing logs.
std::vector<int> sound_objects();

} // namespace sim
