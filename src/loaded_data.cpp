// What the game needs of the data file once the library has loaded it: its six objects of the
// right kinds, and a sprite sheet of the depth and size the regions assume.
#include "globals.h"
#include "routines.h"

#include <cstdio>
#include <string>

// Why a loaded data file cannot serve the game, in a player's words; empty when it can.
std::string loaded_data_problem(const DATAFILE* data) {
    char text[320];
    int count = 0;
    while (count < data_object_count && data[count].type != DAT_END) {
        ++count;
    }
    if (count < data_object_count) {
        std::snprintf(text, sizeof text, "it holds %d %s, the game needs %d", count,
                      count == 1 ? "object" : "objects", data_object_count);
        return text;
    }
    for (int i = 0; i < data_object_count; ++i) {
        if (data[i].type != data_objects[i].kind) {
            std::snprintf(text, sizeof text, "object %d is %s, the game needs %s", i,
                          data_kind_name(data[i].type).c_str(),
                          data_kind_name(data_objects[i].kind).c_str());
            return text;
        }
    }
    BITMAP* sheet = static_cast<BITMAP*>(data[object_sprites].dat);
    if (bitmap_color_depth(sheet) != screen_depth) {
        std::snprintf(text, sizeof text,
                      "the sprite sheet has %d bits per pixel, the game needs %d",
                      bitmap_color_depth(sheet), screen_depth);
        return text;
    }
    if (sheet->w < sheet_min_w || sheet->h < sheet_min_h) {
        std::snprintf(text, sizeof text,
                      "the sprite sheet is %d x %d pixels, the game needs at least %d x %d",
                      sheet->w, sheet->h, sheet_min_w, sheet_min_h);
        return text;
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
