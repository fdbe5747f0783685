// The board and the player's input: its picture, the cell centres, the pointer, the cell under
// it and the Escape key.
#include "globals.h"
#include "routines.h"

#include <atomic>
#include <cstdint>

namespace {

// A press of the left button as the library's input thread saw it go down.
struct press {
    int x, y;       // pointer position, window pixels
    int buttons;    // mouse button bits at that moment, left included
    uint32_t count; // presses so far, wrapping; a new value means a new press
};

// Position, buttons and count in one word, so the game thread never reads half of a press.
constexpr uint64_t pack(const press& p) {
    return static_cast<uint64_t>(p.count & 0xFFFFFF) << 40 |
           static_cast<uint64_t>(p.buttons & 0xFF) << 32 |
           static_cast<uint64_t>(static_cast<uint16_t>(p.y)) << 16 | static_cast<uint16_t>(p.x);
}

// The press back out of its word.
constexpr press unpack(uint64_t word) {
    return {static_cast<int16_t>(word & 0xFFFF), static_cast<int16_t>(word >> 16 & 0xFFFF),
            static_cast<int>(word >> 32 & 0xFF), static_cast<uint32_t>(word >> 40)};
}

std::atomic<uint64_t> last_press{0}; // written by on_mouse_change only, read by the game thread
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the press must cross without locks");

uint32_t presses_taken = 0; // last_press's count when the game thread last took it
bool held_over = false;     // the left button may still be down from before the screen changed

// The cell (1 to 88) a point of grid_zone lies in, or 0 outside it.
int cell_at(int x, int y) {
    if (!in_zone(grid_zone, x, y)) {
        return 0;
    }
    return grid_columns * ((y - grid_top) / cell_size) + (x - grid_left) / cell_size + 1;
}

// The marker pixel nearest to `at` within `reach`, in whichever cell it lies: a finger that
// lands over a cell's edge is still meant for the marker it nearly covers. Where none is near,
// the press stays where it is.
spot aim_at_markers(spot at, int reach) {
    spot nearest = at;
    long best = static_cast<long>(reach) * reach + 1;
    for (int y = at.y - reach; y <= at.y + reach; ++y) {
        for (int x = at.x - reach; x <= at.x + reach; ++x) {
            const long d =
                static_cast<long>(x - at.x) * (x - at.x) + static_cast<long>(y - at.y) * (y - at.y);
            if (d < best && marker_pixel_at(x, y)) {
                best = d;
                nearest = {x, y};
            }
        }
    }
    return nearest;
}

// The point of the nearest button within `reach`; where none is so near, `at` itself.
spot aim_at_buttons(spot at, int reach) {
    spot aimed = at;
    long best = static_cast<long>(reach) * reach + 1;
    for (int i = 0; i < pointer_targets.button_count; ++i) {
        const zone& z = pointer_targets.buttons[i];
        const spot p = {at.x < z.x1   ? z.x1
                        : at.x > z.x2 ? z.x2
                                      : at.x,
                        at.y < z.y1   ? z.y1
                        : at.y > z.y2 ? z.y2
                                      : at.y};
        const long d = static_cast<long>(p.x - at.x) * (p.x - at.x) +
                       static_cast<long>(p.y - at.y) * (p.y - at.y);
        if (d < best) {
            best = d;
            aimed = p;
        }
    }
    return aimed;
}

} // namespace

// The one rule of what a press is judged on, which a finger's aim follows too: a pixel of
// buffer that belongs to a marker still on the board.
bool marker_pixel_at(int x, int y) {
    if (!in_zone(click_zone, x, y)) {
        return false;
    }
    const int pixel = getpixel(buffer, x, y);
    return pixel != color_board && pixel != color_backdrop;
}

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

// Called by the library on its input thread at each change of the mouse: a press of the left
// button is kept, so that one released again before the next poll still counts there.
void on_mouse_change(int flags) {
    if ((flags & MOUSE_FLAG_LEFT_DOWN) == 0) {
        return;
    }
    const int x = mouse_x, y = mouse_y, buttons = mouse_b;
    uint64_t before = last_press.load(std::memory_order_relaxed);
    while (
        !last_press.compare_exchange_weak(before, pack({x, y, buttons, unpack(before).count + 1}),
                                          std::memory_order_release, std::memory_order_relaxed)) {
    }
}

// The only reader of the library's mouse state: every pass of a waiting loop judges this copy,
// in picture pixels. A press that came and went since the last poll counts now, once, where it
// went down, on the picture as the window showed it then. The window follows its size last.
void poll_pointer() {
    const press latest = unpack(last_press.load(std::memory_order_acquire));
    const spot at = picture_pixel(mouse_x, mouse_y);
    int x = at.x;
    int y = at.y;
    int b = mouse_b;
    if (latest.count != presses_taken) {
        presses_taken = latest.count;
        held_over = false; // pressed anew since the screen changed
        if ((b & 1) == 0) {
            const spot pressed = picture_pixel(latest.x, latest.y);
            x = pressed.x;
            y = pressed.y;
            b = latest.buttons;
        }
    } else if ((b & 1) == 0) {
        held_over = false;
    }
    if (held_over) {
        b &= ~1;
    }
    const int reach = (b & 1) != 0 ? pointer_reach() : 0;
    if (reach > 0) {
        const spot aimed = finger_aim({x, y}, reach);
        x = aimed.x;
        y = aimed.y;
    }
    if (pointer_x != x || pointer_y != y || pointer_buttons != b) {
        pointer_x = x;
        pointer_y = y;
        pointer_buttons = b;
    }
    if (const int cell = cell_at(pointer_x, pointer_y)) {
        hovered_cell = cell;
    }
    follow_window();
}

// A finger covers more than the pixel its press reports, and lands beside what the player aimed
// at: the press is taken at the nearest point it may have been meant for, within its reach.
spot finger_aim(spot at, int reach) {
    reach = reach < finger_reach_limit ? reach : finger_reach_limit;
    const spot aimed = pointer_targets.markers ? aim_at_markers(at, reach) : at;
    return pointer_targets.button_count > 0 ? aim_at_buttons(aimed, reach) : aimed;
}

// Clicks made before a button appeared were not aimed at it: they count nowhere.
void forget_earlier_clicks() {
    presses_taken = unpack(last_press.load(std::memory_order_acquire)).count;
}

// A new picture is up: a press made before it, or still held from before it, counts only once
// the button has been let go.
void ignore_held_press() {
    forget_earlier_clicks();
    held_over = true;
}

// The Escape key as the library has it at this moment, for the level loop's three tests.
bool escape_down() {
    return key[KEY_ESC] != 0;
}
