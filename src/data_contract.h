// What a data file must hold for the game to load it safely, draw and play from it.
#pragma once

#include <allegro.h>

#include <string>

// Why the data file at `path` must not reach the library's loader, in a player's words; empty
// when its every count and size agrees with the bytes it holds and with what the game needs.
std::string data_file_problem(const char* path);

// Why a loaded data file cannot serve the game, in a player's words; empty when it can.
std::string loaded_data_problem(const DATAFILE* data);

// Without a window the library keeps 16-bit pixels with blue on top; the game's window, like
// every 5-6-5 display, has red on top. Tools and tests that load a data file with no window
// call this first, so that they see the pixel values the game sees.
void use_window_pixel_layout();
