// A picture of the sprite sheet with every region outlined and named, for people making skins.
#include "data_tools.h"
#include "globals.h"

#include <cairo.h>

#include <cstdio>

namespace {

// Draws the sprite sheet at twice its size into an in-memory cairo image, then outlines and names
// each region of the table over it and writes the result as a PNG. The sheet's RGB bytes first go
// into a cairo surface of their own, which is painted enlarged. Outlines, names and the legend
// follow in output pixels, so that lines and letters are not enlarged with the sheet.
struct named_region {
    const char* name;
    region where;
};

// The regions the game cuts from the sheet.
const named_region regions[] = {
    {"start_marker", start_marker},
    {"finish_marker", finish_marker},
    {"waypoint_marker", waypoint_marker},
    {"blink_marker", blink_marker},
    {"life_icon", life_icon},
    {"title_panel", title_panel},
    {"miss_banner", miss_banner},
    {"level_banner", level_banner},
    {"game_over_banner", game_over_banner},
    {"champion_panel", champion_panel},
    {"end_buttons", end_buttons},
};

constexpr int scale = 2;
constexpr int label_room = 24; // rows below the sheet for the legend line

} // namespace

// The sheet at twice its size, outlined and labelled.
bool write_sheet_map(const std::string& path, const picture& sheet) {
    const int w = sheet.w * scale, h = sheet.h * scale + label_room;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(out);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_paint(cr);
    cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sheet.w, sheet.h);
    unsigned char* data = cairo_image_surface_get_data(pixels);
    const int stride = cairo_image_surface_get_stride(pixels);
    for (int y = 0; y < sheet.h; ++y) {
        for (int x = 0; x < sheet.w; ++x) {
            const uint8_t* p = &sheet.rgb[(static_cast<size_t>(y) * sheet.w + x) * 3];
            // An RGB24 pixel is a native 32-bit word with red in bits 16 to 23, so (255, 0, 255)
            // becomes 0x00FF00FF. The stride counts bytes, hence the row is found before the cast.
            reinterpret_cast<uint32_t*>(data + y * stride)[x] =
                static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        }
    }
    // Cairo must be told of pixels written behind its back before it draws from them.
    cairo_surface_mark_dirty(pixels);
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, pixels, 0, 0);
    // The filter belongs to the source pattern, so it is set after the source; nearest keeps each
    // sheet pixel a sharp 2 x 2 block.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 11);
    int narrow = 0;
    for (const named_region& named : regions) {
        const region& r = named.where;
        // Half a pixel in, a line one wide fills whole pixels: x 10 and w 20 give edges at 20.5
        // and 59.5, inside columns 20 to 59.
        cairo_rectangle(cr, r.x * scale + 0.5, r.y * scale + 0.5, r.w * scale - 1, r.h * scale - 1);
        cairo_set_source_rgb(cr, 1, 1, 0);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // Small pictures are named in a list to their right, each joined to its name by a line.
        const bool small = r.w < 80;
        const double tx = small ? 130 * scale : r.x * scale + 3;
        // Only small regions advance the list, so their names stand at 80, 100, 120 and so on.
        const double ty = small ? (40 + 10 * narrow++) * scale : (r.y + r.h) * scale - 4;
        if (small) {
            cairo_move_to(cr, (r.x + r.w / 2.0) * scale, (r.y + r.h) * scale);
            cairo_line_to(cr, tx - 4, ty - 4);
            cairo_set_source_rgb(cr, 1, 1, 0);
            cairo_stroke(cr);
        }
        cairo_move_to(cr, tx, ty);
        cairo_text_path(cr, named.name);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        // Stroking used up the text's path and the current point with it, so the fill over the
        // black edge needs its start again.
        cairo_move_to(cr, tx, ty);
        cairo_set_source_rgb(cr, 1, 1, 0.4);
        cairo_show_text(cr, named.name);
    }
    cairo_move_to(cr, 6, h - 8);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    char legend[160];
    std::snprintf(legend, sizeof legend,
                  "Magenta (255, 0, 255) is transparent in masked pictures. Sheet %d x %d, shown "
                  "twice its size.",
                  sheet_min_w, sheet_min_h);
    cairo_show_text(cr, legend);
    cairo_destroy(cr);
    cairo_surface_destroy(pixels);
    const bool ok = cairo_surface_write_to_png(out, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(out);
    return ok;
}
