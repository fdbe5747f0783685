// The board: its picture, the table of cell centres and the pointer's cell.
#include "globals.h"
#include "routines.h"

// Compose the empty board, the status-bar legend and the maker tag; runs once, after the title.
void set_up_board() {
    clear_to_color(buffer, color_backdrop);
    rect(buffer, board_frame.x1, board_frame.y1, board_frame.x2, board_frame.y2, color_frame);
    floodfill(buffer, board_fill_seed.x, board_fill_seed.y, color_board);
    build_cell_tables();
    textprintf_ex(buffer, hud_font, legend_at.x + 1, legend_at.y + 1, color_black, -1, "%s",
                  legend_text);
    textprintf_ex(buffer, hud_font, legend_at.x, legend_at.y, color_text, -1, "%s", legend_text);
    textprintf_ex(buffer, font, maker_tag_at.x + 1, maker_tag_at.y + 1, color_black, -1, "%s",
                  maker_tag_text);
    textprintf_ex(buffer, font, maker_tag_at.x, maker_tag_at.y, color_accent, -1, "%s",
                  maker_tag_text);
}

// Cell n (1 to 88, row by row from the top left) gets the centre the route is drawn through.
void build_cell_tables() {
    for (int row = 0; row < grid_rows; ++row) {
        for (int column = 0; column < grid_columns; ++column) {
            const int n = grid_columns * row + column + 1;
            cell_x[n] = cell_x0 + column * cell_size;
            cell_y[n] = cell_y0 + row * cell_size;
        }
    }
}

// The only reader of the library's mouse state: every pass of a waiting loop judges this copy.
void poll_pointer() {
    const int x = mouse_x;
    const int y = mouse_y;
    const int b = mouse_b;
    if (pointer_x != x || pointer_y != y || pointer_buttons != b) {
        pointer_x = x;
        pointer_y = y;
        pointer_buttons = b;
    }
    if (in_zone(grid_zone, pointer_x, pointer_y)) {
        hovered_cell = grid_columns * ((pointer_y - grid_top) / cell_size) +
                       (pointer_x - grid_left) / cell_size + 1;
    }
}
