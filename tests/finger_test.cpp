// A finger's press, which covers more than the pixel it reports: taken at the nearest point it
// may have been meant for within its reach, a marker in any cell or one of the screen's
// buttons; a mouse's press stays at its pixel.
#include "sim.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Marker pixels painted by hand on the bare board: squares, both corners inclusive, so that
// every distance below is known exactly. Cell 13 spans x 85-154 and y 95-164, cell 14 starts at
// x 155, cell 24 at y 165.
void paint(const std::vector<zone>& squares) {
    sim::fresh_game(1, 3);
    for (const zone& z : squares) {
        rectfill(buffer, z.x1, z.y1, z.x2, z.y2, color_level);
    }
    pointer_targets = {true, nullptr, 0};
}

struct aim_case {
    const char* name;
    std::vector<zone> markers;
    spot tap;
    int reach;
    spot taken;
};

const aim_case marker_cases[] = {
    {"beside a marker, within reach", {{100, 120, 110, 130}}, {95, 125}, 10, {100, 125}},
    {"beside a marker, out of reach", {{100, 120, 110, 130}}, {95, 125}, 4, {95, 125}},
    {"on a marker", {{100, 120, 110, 130}}, {105, 122}, 10, {105, 122}},
    {"diagonally off a corner", {{100, 120, 110, 130}}, {114, 134}, 10, {110, 130}},
    {"between two markers, nearer its own cell's",
     {{140, 120, 150, 130}, {160, 120, 170, 130}},
     {153, 125},
     10,
     {150, 125}},
    {"between two markers, nearer the next cell's",
     {{140, 120, 150, 130}, {160, 120, 170, 130}},
     {157, 125},
     10,
     {160, 125}},
    {"nearer another cell's marker than its own cell's: taken into that cell",
     {{120, 120, 130, 130}, {160, 120, 170, 130}},
     {152, 125},
     30,
     {160, 125}},
    {"a marker in the cell below, across the row's edge",
     {{120, 170, 130, 180}},
     {125, 162},
     30,
     {125, 170}},
    {"on the bare board, no marker near", {{100, 120, 110, 130}}, {400, 400}, 30, {400, 400}},
    {"outside the click zone, a marker within reach", {{20, 30, 30, 40}}, {10, 10}, 30, {21, 31}},
    {"outside the click zone, out of reach", {{20, 30, 30, 40}}, {10, 10}, 20, {10, 10}},
    // A start marker (35 pixels, centred on its cell) at the reach a phone 390 CSS pixels wide
    // gives a finger: 3.5 of its millimetres, 45 of the picture's pixels at 0.4875 CSS pixels
    // each and 160 CSS pixels an inch. 3 mm (39 pixels) off its centre toward an empty cell
    // counts for it; 2 mm (26 pixels) toward a marked neighbour counts for the nearer marker.
    {"3 mm off a marker toward an empty cell, a narrow phone's finger",
     {{103, 113, 137, 147}},
     {159, 130},
     45,
     {137, 130}},
    {"2 mm off a marker toward a marked cell, a narrow phone's finger",
     {{103, 113, 137, 147}, {173, 113, 207, 147}},
     {146, 130},
     45,
     {137, 130}},
    {"2 mm off the neighbour's marker, the same finger",
     {{103, 113, 137, 147}, {173, 113, 207, 147}},
     {164, 130},
     45,
     {173, 130}},
};

TEST(finger, is_taken_at_the_nearest_marker_pixel_within_reach_in_any_cell) {
    for (const aim_case& c : marker_cases) {
        paint(c.markers);
        const spot taken = finger_aim(c.tap, c.reach);
        EXPECT_EQ(taken.x, c.taken.x) << c.name;
        EXPECT_EQ(taken.y, c.taken.y) << c.name;
    }
}

struct button_case {
    const char* name;
    finger_targets targets;
    spot tap;
    int reach;
    spot taken;
};

const button_case button_cases[] = {
    {"left of Start, within reach", {false, &start_hover_zone, 1}, {360, 410}, 12, {369, 410}},
    {"left of Start, out of reach", {false, &start_hover_zone, 1}, {360, 410}, 5, {360, 410}},
    {"on Start", {false, &start_hover_zone, 1}, {400, 410}, 12, {400, 410}},
    {"between the end buttons, nearer continue",
     {false, end_button_zones, 2},
     {400, 374},
     10,
     {400, 371}},
    {"between the end buttons, nearer quit",
     {false, end_button_zones, 2},
     {400, 376},
     10,
     {400, 378}},
    {"where continue is hidden, quit alone", {false, &quit_zone, 1}, {400, 373}, 10, {400, 378}},
};

TEST(finger, is_taken_at_the_nearest_button_within_reach) {
    sim::reset();
    for (const button_case& c : button_cases) {
        pointer_targets = c.targets;
        const spot taken = finger_aim(c.tap, c.reach);
        EXPECT_EQ(taken.x, c.taken.x) << c.name;
        EXPECT_EQ(taken.y, c.taken.y) << c.name;
    }
}

// A pixel of the board beside the route's start marker, on its row, `gap` pixels out of its
// square on the side away from the finish, where no line runs.
spot beside_start(int gap) {
    const int x = cell_x[route[0]], y = cell_y[route[0]];
    return cell_x[route[route_length - 1]] < x
               ? spot{x + start_marker.w - end_marker_offset - 1 + gap, y}
               : spot{x - end_marker_offset - gap, y};
}

TEST(finger, a_press_beside_the_expected_marker_scores_where_a_mouse_press_does_not) {
    for (const int reach : {0, 12}) {
        sim::fresh_game(1, 3, 5);
        int passes = 0;
        sim::run(run_levels, [&](int ms) {
            if (ms != trace_poll_ms) {
                return;
            }
            if (++passes == 1) {
                sim::finger_reach = reach;
                const spot s = beside_start(6);
                ASSERT_EQ(getpixel(buffer, s.x, s.y), color_board) << "beside the marker";
                sim::mouse(s.x, s.y, 1);
            } else if (passes > 20) {
                throw sim::stop{};
            }
        });
        EXPECT_EQ(sim::sound_objects(),
                  reach > 0 ? std::vector<int>{sound_hit} : std::vector<int>{})
            << "reach " << reach;
        EXPECT_EQ(lives, 3);
    }
}

// The game-over screen offers a finger continue only while it is shown, with no life left;
// quit always.
TEST(finger, the_game_over_screen_offers_continue_only_with_no_life_left) {
    const struct {
        const char* name;
        int lives;
        spot tap;
        bool ends;               // the screen returns at the tap
        game_over_choice choice; // ... with this choice
    } cases[] = {
        {"no life: nearer continue", 0, {400, 373}, true, game_over_choice::continue_play},
        {"no life: nearer quit", 0, {400, 376}, true, game_over_choice::quit},
        {"lives left: quit alone", 3, {400, 373}, true, game_over_choice::quit},
        {"lives left: on the hidden continue", 3, {400, 360}, false, game_over_choice::quit},
    };
    for (const auto& c : cases) {
        sim::fresh_game(4, c.lives);
        sim::finger_reach = 10;
        int passes = 0;
        game_over_choice choice = game_over_choice::quit;
        const bool stopped = sim::run([&] { choice = game_over_screen(); },
                                      [&](int ms) {
                                          if (ms != game_over_poll_ms) {
                                              return;
                                          }
                                          if (++passes == 1) {
                                              sim::click(c.tap.x, c.tap.y);
                                          } else if (passes > 20) {
                                              throw sim::stop{};
                                          }
                                      });
        EXPECT_EQ(!stopped, c.ends) << c.name;
        if (c.ends) {
            EXPECT_EQ(choice, c.choice) << c.name;
        }
    }
}

TEST(finger, a_tap_beside_start_starts_the_game) {
    sim::reset();
    sim::finger_reach = 12;
    const bool stopped = sim::run(title_screen, [](int ms) {
        if (ms == title_poll_ms) {
            sim::click(start_hover_zone.x1 - 8, start_hover_zone.y1 + 5);
        }
    });
    EXPECT_FALSE(stopped) << "the title screen returns, the board set up";
    EXPECT_EQ(cell_x[1], cell_x0);
}

} // namespace
