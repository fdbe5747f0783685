// The game's routines that are called outside the file that holds them (by the game, its tools
// or its tests), grouped by that file.
#pragma once

#include "globals.h"

#include <cstddef>
#include <cstdint>
#include <string>

// start_up.cpp
int play_game();        // the whole run: start-up, title, levels; 0 when the player quits
void init_game();       // library, window, bitmaps and the data file, or a clear exit
void on_close_button(); // the window's close button: only raises close_requested

// platform_*.cpp: what differs by platform, the same routines on each
int start_library();          // allegro_init with the game's window identity and endings
bool pointer_can_be_placed(); // the player sees the pointer where the game places it
// The whole multiple of 800 x 600 the desktop wants the window at and its screen has room for,
// from 1: where the system or the page enlarges the picture itself, 1.
int desktop_scale();
// Once a pass of every waiting loop: a window the window manager made larger than its picture
// (full screen, maximised) shows it at the largest multiple that fits, centred, and one made
// its own size again shows it as before.
void follow_window();
// While the window is larger than its picture, the zone of window_picture shown there; false
// while the window is the picture's own.
bool show_grown(const zone& drawn);
// What was drawn onto the window is sent to the display at once, not at the system's next turn.
void send_drawn();
int pointer_reach(); // pixels around the press held or last made that it may be meant for; 0: exact
bool start_sound();  // sound at the latency a click wants; false: no device, and silence
size_t message_box_columns(); // a refusal's box, characters a line; 0 where it wraps them itself
// The folder the data file is looked for in (the working directory), as the player knows it.
const char* data_folder_name(const char* working_directory);
size_t folder_shown_chars(); // of that folder in a refusal at most, its middle left out past them
const char* missing_data_advice(); // what the player can do when the data file is not there
// One pass of a loop that only the player's input changes: ms at the least, as rest(); where the
// platform can, asleep past them until input comes, which is then answered as soon.
void rest_until_input(int ms);
// Whether a stand-in of the platform's own for the close button (the page's "Zakoncz") acts
// now: only while a level is played; the window's own close button keeps its rule.
void offer_close_control(bool offered);

// alsa_output.cpp (Unix's only)
// The game's own sound output with the short queue a click wants, or what the library finds;
// false: no device, and silence.
bool start_game_output();

// board.cpp
void set_up_board();      // the empty board, legend and maker tag in buffer; the cell tables
void build_cell_tables(); // centres of cells 1 to 88
void poll_pointer();      // the library's mouse state into the pointer state and hovered_cell
bool marker_pixel_at(int x, int y);  // a press there is on a marker: the judge's and the aim's rule
spot finger_aim(spot at, int reach); // where a finger's press at `at` is taken, by pointer_targets
void on_mouse_change(int flags);     // the library's input thread: keeps each left-button press
void forget_earlier_clicks();        // presses made so far count nowhere
void ignore_held_press();            // ... and one still held counts only after a release
bool escape_down();                  // the Escape key is down now

// route.cpp
void prepare_level(); // status bar and a new random route of route_length cells
void draw_route();    // lines, the snapshot, then the markers, all in buffer

// screen_output.cpp
// The window at the desktop's scale, else at 1, with the copy of its picture that is enlarged
// onto it; false when not even an 800 x 600 window opens.
bool open_window();
void present(int top, int rows);         // copy rows of buffer to the same place on the screen
void play_sound(int object);             // start one of the data file's samples
bool install_sound_or_silence(int midi); // the sound device, or the null one (false)
void show_pointer();                     // the pointer visible for the rest of the run
void place_pointer(spot at);             // the pointer onto the middle of a picture pixel
void show_whole_picture();               // all of window_picture onto the window as it is now
spot picture_pixel(int x, int y);        // the picture pixel under a window position
void begin_screen_draw();                // around every draw onto window_picture, which then
void end_screen_draw(const zone& drawn); // shows the zone drawn
void masked_to_screen(const region& picture, int x, int y); // a short effect on the window
void clear_playfield(); // the playfield of buffer back to the bare board

// data_file_walk.cpp (both need the library started: its file reading reports through
// allegro_errno, which is null until then)
// Why the data file at `path` must not reach the library's loaders, in a player's words; empty
// when its every count and size agrees with the bytes it holds, with what the game needs and
// with the bounds of what a data file may ask of the loaders.
std::string data_file_problem(const char* path);
// The same walk, then the file's objects made from the very bytes walked into `loaded`; it is
// null when the file is damaged (the result says why) or memory ran out (the result is empty).
std::string load_data_file(const char* path, DATAFILE*& loaded);
// Why what is at `path` cannot be a data file before it is opened (a folder, a device, a named
// pipe, whose opening would wait for a writer); empty for a file or for nothing there. It needs
// nothing started.
std::string not_a_file_problem(const char* path);
std::string data_kind_name(int type); // "a picture", "a sound"... for messages
// printf into a string, whatever its length, for messages.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// The library's LZSS format unpacked from the `size` bytes at `packed`: at most `room` bytes into
// `out` (or only counted, when it is null); the bytes made, and in `taken` the packed bytes read.
size_t unpack_lzss(const uint8_t* packed, size_t size, uint8_t* out, size_t room, size_t& taken);

// loaded_data.cpp
std::string loaded_data_problem(const DATAFILE* data); // why a walked file cannot serve
void use_window_pixel_layout(); // 16-bit pixels as the window has them, for windowless loads

// level_loop.cpp
int run_levels(); // the level loop and its game-over hand-overs; 0 on quit

// title_screen.cpp
void title_screen(); // title, Start button, then set_up_board

// game_over_screen.cpp
enum class game_over_choice { continue_play, quit };
game_over_choice game_over_screen(); // the end panel and its buttons
