// What the game needs of the data file once its objects are made, beyond the count and kinds
// the walk has seen to: a sprite sheet of the depth and size the regions assume.
#include "globals.h"
#include "routines.h"

#include <string>

// Why a data file whose objects the walk has made cannot serve the game, in a player's words;
// empty when it can.
std::string loaded_data_problem(const DATAFILE* data) {
    BITMAP* sheet = static_cast<BITMAP*>(data[object_sprites].dat);
    if (bitmap_color_depth(sheet) != screen_depth) {
        return format("the sprite sheet has %d bits per pixel, the game needs %d",
                      bitmap_color_depth(sheet), screen_depth);
    }
    if (sheet->w < sheet_min_w || sheet->h < sheet_min_h) {
        return format("the sprite sheet is %d x %d pixels, the game needs at least %d x %d",
                      sheet->w, sheet->h, sheet_min_w, sheet_min_h);
    }
    return {};
}

// Without a window the library keeps 16-bit pixels with blue on top; the game's window, like
// every 5-6-5 display, has red on top, as the palette is written. Tools and tests that load a
// data file with no window call this first, so that they see the pixel values the game sees.
void use_window_pixel_layout() {
    _rgb_r_shift_16 = 11;
    _rgb_g_shift_16 = 5;
    _rgb_b_shift_16 = 0;
}
