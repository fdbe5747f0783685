// Route choice, the status bar of each attempt, and the drawing of a route.
#include "sim.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// The route's cells in slots 0 to route_length - 1.
std::vector<int> current_route() {
    return std::vector<int>(route, route + route_length);
}

TEST(route_rule, holds_over_many_seeds_and_lengths) {
    // Cells run from 1 to 88, so 88 is a route over every cell and 2 is just a start and an end.
    for (const int length : {2, 3, 7, 20, 44, 87, 88}) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            sim::reset(seed);
            set_up_board();
            route_length = length;
            prepare_level();
            // reset zeroed the slots, so a nonzero value here would have been written by
            // prepare_level.
            for (int slot = length; slot < route_slots; ++slot) {
                ASSERT_EQ(route[slot], 0) << "a first route leaves later slots empty";
            }
            for (int attempt = 0; attempt < 3; ++attempt) {
                // A copy is needed because prepare_level overwrites route in place.
                const std::vector<int> before = current_route();
                prepare_level();
                const std::vector<int> now = current_route();
                // The set drops duplicates, so equal sizes mean that no cell occurs twice in the
                // route.
                ASSERT_EQ(std::set<int>(now.begin(), now.end()).size(), now.size())
                    << "length " << length << " seed " << seed;
                for (int i = 0; i < length; ++i) {
                    ASSERT_GE(now[i], 1);
                    ASSERT_LE(now[i], 88);
                    // Starting at i + 1 leaves slot i free to take the old cell of its own slot or
                    // of an earlier one. After 5, 9, 2, slot 0 may not take 9 or 2, slot 1 may not
                    // take 2, and slot 2 is free. At length 88 this and the distinct cells force
                    // the same route again.
                    for (int j = i + 1; j < length; ++j) {
                        ASSERT_NE(now[i], before[j]) << "slot " << i << " took a cell the old "
                                                     << "route held further along";
                    }
                }
            }
        }
    }
}

TEST(route_rule, a_longer_route_may_reuse_only_its_new_empty_slot_freely) {
    sim::reset(7);
    set_up_board();
    route_length = 88;
    prepare_level();
    const std::vector<int> full = current_route();
    EXPECT_EQ(std::set<int>(full.begin(), full.end()).size(), 88u);
    // Only the length shrinks here; the cells of the full route are still in the slots when the
    // next route is chosen.
    route_length = 2;
    prepare_level();
    EXPECT_NE(route[0], full[1]) << "slot 0 refuses the cell slot 1 still holds";
}

// The status bar's level number, drawn into a scratch bitmap as the legend's font would.
std::vector<int> drawn_text(const char* text) {
    // Room for two characters of 8 by 16 pixels, so text must be two characters long, padded with
    // a space where needed.
    BITMAP* scratch = create_bitmap(2 * 8, 16);
    clear_to_color(scratch, color_backdrop);
    // Painting the background too makes blank parts of a character count in the comparison.
    textprintf_ex(scratch, hud_font, 0, 0, color_level, color_backdrop, "%s", text);
    std::vector<int> pixels;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            pixels.push_back(getpixel(scratch, x, y));
        }
    }
    destroy_bitmap(scratch);
    return pixels;
}

// Reads in the same row-by-row order and the same 16 by 16 size as drawn_text, so the two vectors
// can be compared directly.
std::vector<int> level_number_pixels() {
    std::vector<int> pixels;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            pixels.push_back(getpixel(buffer, level_number_at.x + x, level_number_at.y + y));
        }
    }
    return pixels;
}

TEST(status_bar, level_number_takes_two_cells_and_covers_the_last) {
    const struct {
        int level;
        const char* shown;
    } cases[] = {{1, " 1"}, {9, " 9"}, {10, "10"}, {87, "87"}};
    sim::reset();
    set_up_board();
    for (const auto& c : cases) {
        // This gives 98, 90, 89 and 12, all of two digits. For level 1 the 9 of 98 must vanish
        // under the leading space.
        level = 99 - c.level; // something else first, to see it covered
        prepare_level();
        level = c.level;
        prepare_level();
        EXPECT_EQ(level_number_pixels(), drawn_text(c.shown)) << c.shown;
    }
}

// True when the status bar of buffer holds a life icon at icon place i.
bool icon_at(int i) {
    // sim::shows skips the masked pixels of the icon, so the background behind it plays no part.
    return sim::shows(buffer, life_icon, life_icons_at.x + life_icon_pitch * i, life_icons_at.y);
}

TEST(status_bar, one_icon_a_life) {
    for (const int count : {0, 3, 9}) {
        sim::reset();
        set_up_board();
        lives = count;
        prepare_level();
        // Looking at 12 places, more than the highest count of 9, also catches icons too many:
        // with 3 lives, places 3 to 11 must be empty.
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(icon_at(i), i < count) << count << " lives, icon " << i;
        }
    }
}

TEST(draw_route, waits_then_lines_snapshot_and_markers) {
    sim::reset(3);
    set_up_board();
    route_length = 3;
    prepare_level();
    // Starts false so that the test also fails if draw_route never waits.
    bool clean_while_waiting = false;
    sim::run(draw_route, [&](int ms) {
        EXPECT_EQ(ms, 200) << "a route appears 200 ms after its set-up";
        clean_while_waiting = sim::playfield_clean(buffer);
    });
    EXPECT_TRUE(clean_while_waiting) << "nothing is drawn before the wait";
    // The snapshot has the lines and no marker; buffer differs from it only in marker squares.
    for (int i = 0; i < route_length; ++i) {
        const int cell = route[i];
        EXPECT_NE(sim::marker_pixel(cell).x, -1) << "marker on route cell " << i;
    }
    for (int y = 0; y < screen_h; ++y) {
        for (int x = 0; x < screen_w; ++x) {
            if (getpixel(buffer, x, y) == getpixel(route_snapshot, x, y)) {
                continue;
            }
            bool in_a_marker = false;
            for (int i = 0; i < route_length; ++i) {
                const int off =
                    (i == 0 || i == route_length - 1) ? end_marker_offset : waypoint_marker_offset;
                // The first and last cells carry a larger marker than those between, with its own
                // offset from the cell centre.
                const int size = (i == 0 || i == route_length - 1) ? 33 : 30;
                // The far corner is the last pixel inside, hence size - 1: a 33-pixel square
                // starting at 100 ends at 132.
                const zone square{cell_x[route[i]] - off, cell_y[route[i]] - off,
                                  cell_x[route[i]] - off + size - 1,
                                  cell_y[route[i]] - off + size - 1};
                in_a_marker = in_a_marker || in_zone(square, x, y);
            }
            ASSERT_TRUE(in_a_marker) << x << "," << y;
        }
    }
    // Each segment runs centre to centre in the line colour: its midpoint shows in the snapshot.
    for (int i = 1; i < route_length; ++i) {
        const int mx = (cell_x[route[i - 1]] + cell_x[route[i]]) / 2;
        const int my = (cell_y[route[i - 1]] + cell_y[route[i]]) / 2;
        bool line_near = false;
        // The halved sums above drop a half pixel, so a cross of five pixels around the midpoint
        // is searched instead of one point.
        for (int d = -1; d <= 1; ++d) {
            line_near = line_near || getpixel(route_snapshot, mx + d, my) == color_backdrop ||
                        getpixel(route_snapshot, mx, my + d) == color_backdrop;
        }
        EXPECT_TRUE(line_near) << "segment " << i;
    }
}

} // namespace
