// What a data file must hold for the game to draw and play from it.
#pragma once

#include <allegro.h>

#include <string>

// Why a loaded data file cannot serve the game, in a player's words; empty when it can.
std::string loaded_data_problem(const DATAFILE* data);
