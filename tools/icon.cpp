// The desktop icon: a small board with a route from S to F, 64 x 64.
#include "data_tools.h"

#include <cairo.h>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int icon_size = 64;

} // namespace

// The board, a short route and its two end markers.
bool write_icon(const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon_size, icon_size);
    cairo_t* cr = cairo_create(s);
    const double r = 10;
    cairo_new_sub_path(cr);
    cairo_arc(cr, icon_size - r - 2, r + 2, r, -pi / 2, 0);
    cairo_arc(cr, icon_size - r - 2, icon_size - r - 2, r, 0, pi / 2);
    cairo_arc(cr, r + 2, icon_size - r - 2, r, pi / 2, pi);
    cairo_arc(cr, r + 2, r + 2, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.0, 0.13, 0.13);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgb(cr, 0.21, 0.78, 0.19);
    cairo_stroke(cr);
    const double xs[] = {16, 34, 48};
    const double ys[] = {46, 22, 44};
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgb(cr, 0.0, 0.6, 0.55);
    cairo_move_to(cr, xs[0], ys[0]);
    cairo_line_to(cr, xs[1], ys[1]);
    cairo_line_to(cr, xs[2], ys[2]);
    cairo_stroke(cr);
    cairo_arc(cr, xs[1], ys[1], 6, 0, 2 * pi);
    cairo_set_source_rgb(cr, 0.98, 0.78, 0.22);
    cairo_fill(cr);
    cairo_arc(cr, xs[0], ys[0], 9, 0, 2 * pi);
    cairo_set_source_rgb(cr, 0.16, 0.74, 0.40);
    cairo_fill(cr);
    cairo_rectangle(cr, xs[2] - 8, ys[2] - 8, 16, 16);
    cairo_set_source_rgb(cr, 0.93, 0.33, 0.24);
    cairo_fill(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 11);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, xs[0] - 3.5, ys[0] + 4);
    cairo_show_text(cr, "S");
    cairo_move_to(cr, xs[2] - 3.5, ys[2] + 4);
    cairo_show_text(cr, "F");
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}
