// The sprite sheet: every picture of the game drawn with cairo and fitted to the 16-bit palette.
#include "data_tools.h"
#include "globals.h"

#include <cairo.h>

#include <cmath>
#include <functional>

namespace {

constexpr double pi = 3.14159265358979323846;

// Pixel values the game gives a meaning to; a marker pixel must be none of them.
constexpr unsigned board565 = color_board;
constexpr unsigned backdrop565 = color_backdrop;
constexpr unsigned mask565 = color_mask;
constexpr unsigned black565 = color_black;

// A coverage below this share of full is left transparent in masked pictures.
constexpr int opaque_from_alpha = 56;

struct rgb {
    double r, g, b;
};

// A 16-bit pixel value as the exact 8-bit colour that the grabber turns back into it.
void put565(picture& sheet, int x, int y, unsigned v) {
    const rgb8 c = shown_color(static_cast<int>(v));
    uint8_t* p = &sheet.rgb[(static_cast<size_t>(y) * sheet.w + x) * 3];
    p[0] = static_cast<uint8_t>(c.r);
    p[1] = static_cast<uint8_t>(c.g);
    p[2] = static_cast<uint8_t>(c.b);
}

// Nearest 16-bit value of an 8-bit colour.
unsigned to565(int r, int g, int b) {
    return static_cast<unsigned>(((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 |
                                 ((b * 31 + 127) / 255));
}

// The 8-bit colour of a 16-bit value, for blending.
rgb from565(unsigned v) {
    return {((v >> 11) & 31) / 31.0, ((v >> 5) & 63) / 63.0, (v & 31) / 31.0};
}

// Where a picture is drawn on the sheet: its region, or the part of it that no other region
// shares.
using place = region;

// The part of a region left once the strips it shares with another region are taken off, so
// that they stay transparent. Each strip runs along one edge of the regions that share it: the
// whole rows (or columns) it touches are left out.
place unshared(const region& r) {
    place p = r;
    for (const zone& strip : {shared_marker_column, shared_banner_rows}) {
        const zone common =
            overlap(p, {strip.x1, strip.y1, strip.x2 - strip.x1 + 1, strip.y2 - strip.y1 + 1});
        if (common.x2 < common.x1 || common.y2 < common.y1) {
            continue;
        }
        if (strip.x2 - strip.x1 > strip.y2 - strip.y1) { // a strip of rows
            const int rows = common.y2 - common.y1 + 1;
            p.y += common.y1 == p.y ? rows : 0;
            p.h -= rows;
        } else { // a strip of columns
            const int columns = common.x2 - common.x1 + 1;
            p.x += common.x1 == p.x ? columns : 0;
            p.w -= columns;
        }
    }
    return p;
}

// Draw a region's picture into a fresh surface the size of `where`, the part of the region it
// fills, in the region's own coordinates; `ground` is filled first unless null.
cairo_surface_t* paint(const region& r, const place& where, const rgb* ground,
                       const std::function<void(cairo_t*)>& draw) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, where.w, where.h);
    cairo_t* cr = cairo_create(s);
    if (ground != nullptr) {
        cairo_set_source_rgb(cr, ground->r, ground->g, ground->b);
        cairo_paint(cr);
    }
    cairo_translate(cr, r.x - where.x, r.y - where.y);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

// Copy a drawn surface into the sheet. Masked pictures keep binary transparency: soft edges are
// blended onto `under`, the colour the game draws them over, and faint ones become the mask.
void place_on_sheet(picture& sheet, const place& where, cairo_surface_t* s, bool masked,
                    unsigned under) {
    const rgb u = from565(under);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < where.h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < where.w; ++x) {
            const uint32_t argb = row[x];
            const int a = argb >> 24;
            if (masked && a < opaque_from_alpha) {
                put565(sheet, where.x + x, where.y + y, mask565);
                continue;
            }
            // Premultiplied colour over the ground colour.
            const double k = 1.0 - a / 255.0;
            const int r = static_cast<int>(((argb >> 16) & 255) + k * u.r * 255 + 0.5);
            const int g = static_cast<int>(((argb >> 8) & 255) + k * u.g * 255 + 0.5);
            const int b = static_cast<int>((argb & 255) + k * u.b * 255 + 0.5);
            unsigned v = to565(r, g, b);
            if (masked && (v == board565 || v == backdrop565 || v == mask565)) {
                v ^= 0x0020; // one green step away: still clickable, looks the same
            }
            put565(sheet, where.x + x, where.y + y, v);
        }
    }
    cairo_surface_destroy(s);
}

// The colour to paint with next.
void set(cairo_t* cr, const rgb& c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// A rounded rectangle path.
void rounded(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// DejaVu Sans Bold at `size`, with the pen placed so that `text` is centred on (cx, cy).
void start_centred_text(cairo_t* cr, const char* text, double size, double cx, double cy) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
}

// Text centred on (cx, cy).
void centred_text(cairo_t* cr, const char* text, double size, double cx, double cy) {
    start_centred_text(cr, text, size, cx, cy);
    cairo_show_text(cr, text);
}

// Text with a dark outline, filled on top.
void outlined_text(cairo_t* cr, const char* text, double size, double cx, double cy,
                   const rgb& fill, const rgb& edge, double edge_w) {
    start_centred_text(cr, text, size, cx, cy);
    cairo_text_path(cr, text);
    set(cr, edge);
    cairo_set_line_width(cr, edge_w);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    set(cr, fill);
    cairo_fill(cr);
}

const rgb start_green{0.16, 0.74, 0.40};
const rgb start_dark{0.04, 0.30, 0.15};
const rgb finish_red{0.93, 0.33, 0.24};
const rgb finish_dark{0.40, 0.07, 0.04};
const rgb waypoint_amber{0.98, 0.78, 0.22};
const rgb waypoint_dark{0.45, 0.30, 0.02};
const rgb white{0.97, 0.98, 0.98};
const rgb ink{0.05, 0.08, 0.09};
const rgb gold{1.0, 0.80, 0.25};
const rgb teal_line{0.0, 0.55, 0.50};

// The start marker: a green disc with "S", centred where the cell's centre falls.
void draw_start(cairo_t* cr) {
    const double c = end_marker_offset; // the cell's centre, from the marker's corner
    cairo_arc(cr, c, c, 14.5, 0, 2 * pi);
    set(cr, start_dark);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    set(cr, white);
    cairo_stroke(cr);
    cairo_arc(cr, c, c, 11.5, 0, 2 * pi);
    set(cr, start_green);
    cairo_fill(cr);
    set(cr, white);
    centred_text(cr, "S", 16, c, c);
}

// The finish marker: a red rounded square with "F": another shape as well as another colour.
void draw_finish(cairo_t* cr) {
    const double c = end_marker_offset;
    rounded(cr, c - 14, c - 14, 28, 28, 5);
    set(cr, finish_dark);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    set(cr, white);
    cairo_stroke(cr);
    rounded(cr, c - 11, c - 11, 22, 22, 3);
    set(cr, finish_red);
    cairo_fill(cr);
    set(cr, white);
    centred_text(cr, "F", 16, c, c);
}

// A waypoint: a smaller amber ring with a dot, inside the top-left 28 x 28 used by the blink.
void draw_waypoint(cairo_t* cr) {
    const double c = waypoint_marker_offset;
    cairo_arc(cr, c, c, 11, 0, 2 * pi);
    set(cr, waypoint_dark);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    set(cr, waypoint_amber);
    cairo_stroke(cr);
    cairo_arc(cr, c, c, 4.5, 0, 2 * pi);
    set(cr, waypoint_amber);
    cairo_fill(cr);
}

// The other blink frame: a white disc with a dark cross, the opposite of the amber waypoint.
void draw_blink(cairo_t* cr) {
    const double c = waypoint_marker_offset;
    cairo_arc(cr, c, c, 11.5, 0, 2 * pi);
    set(cr, white);
    cairo_fill(cr);
    cairo_set_line_width(cr, 3.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    set(cr, finish_dark);
    cairo_move_to(cr, c - 5, c - 5);
    cairo_line_to(cr, c + 5, c + 5);
    cairo_move_to(cr, c + 5, c - 5);
    cairo_line_to(cr, c - 5, c + 5);
    cairo_stroke(cr);
}

// A heart for each life in the status bar.
void draw_heart(cairo_t* cr) {
    cairo_move_to(cr, 8, 13);
    cairo_curve_to(cr, 1, 8, 0, 4.5, 2, 2.2);
    cairo_curve_to(cr, 4, 0.2, 7, 1, 8, 3.6);
    cairo_curve_to(cr, 9, 1, 12, 0.2, 14, 2.2);
    cairo_curve_to(cr, 16, 4.5, 15, 8, 8, 13);
    cairo_close_path(cr);
    set(cr, rgb{0.90, 0.16, 0.22});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    set(cr, rgb{0.45, 0.03, 0.07});
    cairo_stroke(cr);
    cairo_arc(cr, 5, 4.5, 1.4, 0, 2 * pi);
    set(cr, white, 0.8);
    cairo_fill(cr);
}

// A banner plate of the given colours with its text, within rows top to top + h - 1.
void draw_banner(cairo_t* cr, double w, double top, double h, const rgb& plate, const rgb& edge,
                 const char* text) {
    rounded(cr, 1.5, top + 1.5, w - 3, h - 3, 8);
    set(cr, plate);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    set(cr, edge);
    cairo_stroke(cr);
    set(cr, white);
    centred_text(cr, text, 17, w / 2, top + h / 2);
}

// The route motif of the title: markers joined by segments, as on the board.
void draw_title(cairo_t* cr) {
    rounded(cr, 1.5, 1.5, 332, 117, 12);
    set(cr, from565(board565));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    set(cr, rgb{0.21, 0.78, 0.19});
    cairo_stroke(cr);
    const double xs[] = {40, 95, 150, 205, 255, 300};
    const double ys[] = {92, 78, 98, 80, 96, 84};
    cairo_set_line_width(cr, 2.5);
    set(cr, teal_line);
    cairo_move_to(cr, xs[0], ys[0]);
    for (int i = 1; i < 6; ++i) {
        cairo_line_to(cr, xs[i], ys[i]);
    }
    cairo_stroke(cr);
    for (int i = 1; i < 5; ++i) {
        cairo_arc(cr, xs[i], ys[i], 6, 0, 2 * pi);
        set(cr, waypoint_dark);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 2);
        set(cr, waypoint_amber);
        cairo_stroke(cr);
    }
    cairo_arc(cr, xs[0], ys[0], 9, 0, 2 * pi);
    set(cr, start_green);
    cairo_fill(cr);
    rounded(cr, xs[5] - 8.5, ys[5] - 8.5, 17, 17, 3);
    set(cr, finish_red);
    cairo_fill(cr);
    set(cr, white);
    centred_text(cr, "S", 10, xs[0], ys[0]);
    centred_text(cr, "F", 10, xs[5], ys[5]);
    outlined_text(cr, "Trasa", 52, 167, 40, white, rgb{0.0, 0.30, 0.28}, 5);
}

// The panel from level 20 on: a gold plate celebrating the champion.
void draw_champion(cairo_t* cr) {
    rounded(cr, 2, 2, 372, 72, 14);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 76);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.36, 0.25, 0.02);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.18, 0.11, 0.01);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    cairo_set_line_width(cr, 3);
    set(cr, gold);
    cairo_stroke(cr);
    for (int side = -1; side <= 1; side += 2) {
        const double cx = 188 + side * 140, cy = 38;
        cairo_move_to(cr, cx, cy - 16);
        for (int k = 1; k < 10; ++k) {
            const double r = (k % 2) ? 7 : 16;
            const double a = -pi / 2 + k * pi / 5;
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        }
        cairo_close_path(cr);
        set(cr, gold);
        cairo_fill(cr);
    }
    outlined_text(cr, "Mistrz!", 34, 188, 31, gold, rgb{0.25, 0.12, 0.0}, 4);
    set(cr, rgb{1.0, 0.93, 0.70});
    centred_text(cr, "Dotarles do poziomu 20", 13, 188, 60);
}

// The "Koniec gry" heading, blended onto the board.
void draw_game_over(cairo_t* cr) {
    outlined_text(cr, "Koniec gry", 30, 115, 20, white, rgb{0.55, 0.08, 0.06}, 5);
}

// One end button: an outline open to the left, a black ring (the part the game lights up by
// filling it from the image's left column) and a label plate. Edges are crisp so the ring is
// exactly black.
void draw_end_button(cairo_t* cr, int top, int bottom, const char* label) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    set(cr, rgb{0.0, 0.55, 0.50});
    cairo_rectangle(cr, 0, top, 126, bottom - top + 1);
    cairo_fill(cr);
    set(cr, rgb{0, 0, 0});
    cairo_rectangle(cr, 0, top + 1, 125, bottom - top - 1);
    cairo_fill(cr);
    set(cr, rgb{0.07, 0.20, 0.22});
    cairo_rectangle(cr, 4, top + 4, 118, bottom - top - 7);
    cairo_fill(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    set(cr, white);
    centred_text(cr, label, 12, 63, (top + bottom + 1) / 2.0);
}

// Continue in image rows 0 to 23, quit in rows 26 to 49; columns 126 to 129 stay board.
void draw_end_buttons(cairo_t* cr) {
    draw_end_button(cr, 0, 23, "Kontynuuj");
    draw_end_button(cr, 26, 49, "Wyjscie");
}

} // namespace

// Every region drawn in its place; everything else stays the mask colour.
picture draw_sheet() {
    picture sheet;
    sheet.w = sheet_min_w;
    sheet.h = sheet_min_h;
    sheet.rgb.resize(static_cast<size_t>(sheet.w) * sheet.h * 3);
    for (int y = 0; y < sheet.h; ++y) {
        for (int x = 0; x < sheet.w; ++x) {
            put565(sheet, x, y, mask565);
        }
    }
    const rgb board = from565(board565);
    const rgb black{0, 0, 0};
    struct masked_picture {
        region where;
        unsigned under;
        std::function<void(cairo_t*)> draw;
    };
    // Each picture is drawn over the colour the game shows it on; the banners' plates are 28
    // rows high, the level banner's two rows below its shared top.
    const masked_picture masked[] = {
        {start_marker, board565, draw_start},
        {finish_marker, board565, draw_finish},
        {waypoint_marker, board565, draw_waypoint},
        {blink_marker, board565, draw_blink},
        {life_icon, backdrop565, draw_heart},
        {miss_banner, board565,
         [](cairo_t* cr) {
             draw_banner(cr, miss_banner.w, 0, 28, rgb{0.42, 0.06, 0.05}, finish_red, "Pomylka!");
         }},
        {level_banner, board565,
         [](cairo_t* cr) {
             draw_banner(cr, level_banner.w, 2, 28, rgb{0.05, 0.32, 0.16}, start_green,
                         "Poziom zaliczony!");
         }},
        {game_over_banner, board565, draw_game_over},
    };
    for (const masked_picture& m : masked) {
        const place part = unshared(m.where);
        place_on_sheet(sheet, part, paint(m.where, part, nullptr, m.draw), true, m.under);
    }
    place_on_sheet(sheet, title_panel, paint(title_panel, title_panel, &black, draw_title), false,
                   black565);
    place_on_sheet(sheet, champion_panel,
                   paint(champion_panel, champion_panel, &board, draw_champion), false, board565);
    place_on_sheet(sheet, end_buttons, paint(end_buttons, end_buttons, &board, draw_end_buttons),
                   false, board565);
    return sheet;
}
