// Routes: the status bar of each attempt, the random choice of cells and their drawing.
#include "globals.h"
#include "routines.h"

#include <cstdlib>

namespace {

// A marker with its top-left corner `offset` pixels left of and above the cell's centre.
void draw_marker(const region& marker, int offset, int cell) {
    masked_blit(sprites, buffer, marker.x, marker.y, cell_x[cell] - offset, cell_y[cell] - offset,
                marker.w, marker.h);
}

} // namespace

// Bring the level number and life icons up to date, then deal a new route of route_length cells.
void prepare_level() {
    textprintf_ex(buffer, hud_font, level_number_at.x, level_number_at.y, color_level,
                  color_backdrop, level <= widest_padded_level ? " %d" : "%d", level);
    for (int i = 0; i < lives; ++i) {
        masked_blit(sprites, buffer, life_icon.x, life_icon.y,
                    life_icons_at.x + life_icon_pitch * i, life_icons_at.y, life_icon.w,
                    life_icon.h);
    }
    // A drawn cell goes into its slot at once and is refused while another slot holds it too.
    // Later slots still hold the previous route, so a cell is also refused where the old route
    // had it further along: the player never meets a cell where it was just expected. Counting
    // the slots that hold each cell keeps every draw to a few steps, even for 88 cells.
    int slots_holding[cell_count + 1] = {};
    for (int j = 0; j < route_length; ++j) {
        ++slots_holding[route[j]];
    }
    for (int i = 0; i < route_length; ++i) {
        do {
            --slots_holding[route[i]];
            route[i] = std::rand() % cell_count + 1;
            ++slots_holding[route[i]];
        } while (slots_holding[route[i]] > 1);
    }
}

// Lines first, then the snapshot that hits restore from, then the markers over the lines.
void draw_route() {
    rest(route_draw_delay_ms);
    for (int i = 1; i < route_length; ++i) {
        line(buffer, cell_x[route[i - 1]], cell_y[route[i - 1]], cell_x[route[i]], cell_y[route[i]],
             color_backdrop);
    }
    blit(buffer, route_snapshot, 0, 0, 0, 0, screen_w, screen_h);
    draw_marker(start_marker, end_marker_offset, route[0]);
    for (int i = 1; i < route_length - 1; ++i) {
        draw_marker(waypoint_marker, waypoint_marker_offset, route[i]);
    }
    draw_marker(finish_marker, end_marker_offset, route[route_length - 1]);
}
