// The one definition of the shared game state declared in globals.h.
#include "globals.h"

// Gives the shared state constant starting values, in place before main runs; every pointer starts
// null.
int lives = lives_at_start;
int level = 0;
int route_length = 0;
int route[route_slots] = {};
// 89 slots, so cell 88 is its own index.
int cell_x[cell_count + 1] = {};
int cell_y[cell_count + 1] = {};
int pointer_x = 0;
int pointer_y = 0;
int pointer_buttons = 0;
int hovered_cell = 0;
std::atomic<int> close_requested{0};
DATAFILE* game_data = nullptr;
BITMAP* buffer = nullptr;
int window_scale = 1;
spot picture_at = {0, 0};
BITMAP* window_picture = nullptr;
BITMAP* route_snapshot = nullptr;
BITMAP* sprites = nullptr;
FONT* hud_font = nullptr;
// The count of 0 goes with the null zone pointer.
finger_targets pointer_targets = {false, nullptr, 0};
