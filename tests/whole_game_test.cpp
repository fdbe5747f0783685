// One whole game through the game's real entry routine, on the virtual clock.
#include "sim.h"

#include <gtest/gtest.h>

namespace {

// Plays one game from title to quit as a stage machine advanced by the script, which recognises
// where the game is by the length of the rest just made. It needs a process where no earlier
// scenario has created the bitmaps, so it does not call reset().
TEST(whole_game, title_levels_misses_continue_escape_and_quit) {
    // Program-load state, as the real entry finds it: no cell named before the pointer first
    // enters the grid.
    ASSERT_EQ(buffer, nullptr);
    ASSERT_EQ(hovered_cell, 0);
    enum stage { title, perfect, missing, after_continue, leaving } now = title;
    int tops = 0;
    int game_overs = 0;
    // Starts at -1 so that the final check for 0 proves play_game really returned; the script
    // never throws sim::stop.
    int result = -1;
    bool buffer_black_first = false;
    sim::run([&] { result = play_game(); },
             [&](int ms) {
                 if (sim::waits.size() == 1) {
                     // The title is up: buffer was black before it drew the panel on it.
                     buffer_black_first = getpixel(buffer, 5, 5) == color_black &&
                                          getpixel(buffer, 790, 590) == color_black;
                 }
                 switch (now) {
                 case title:
                     if (ms == title_poll_ms) {
                         sim::mouse(400, 410, 1);
                         now = perfect;
                     }
                     break;
                 case perfect:
                     sim::press_next_marker(ms);
                     // The short circuit counts only route-drawing rests. The first two open
                     // levels 1 and 2, so the third means level 3 has begun.
                     if (ms == route_draw_delay_ms && ++tops == 3) {
                         now = missing; // levels 1 and 2 done
                     }
                     break;
                 case missing:
                     if (ms == trace_poll_ms) {
                         sim::press_finish_marker();
                     } else if (ms == miss_blink_frame_ms || ms == miss_banner_ms ||
                                ms == route_draw_delay_ms) {
                         // Lets the button go between misses, since mouse() reports only changes
                         // and a button still held would not make a new press.
                         sim::mouse(0, 0, 0);
                     } else if (ms == game_over_poll_ms) {
                         ++game_overs;
                         EXPECT_EQ(lives, 0);
                         EXPECT_EQ(level, 3);
                         sim::mouse(400, 360, 1); // continue
                         now = after_continue;
                     }
                     break;
                 case after_continue:
                     if (ms == trace_poll_ms) {
                         // Releases the button still down from the click on continue before Escape
                         // ends the game.
                         sim::mouse(0, 0, 0);
                         sim::escape(true);
                         now = leaving;
                     }
                     break;
                 case leaving:
                     if (ms == game_over_poll_ms) {
                         sim::mouse(400, 390, 1); // quit
                     }
                     break;
                 }
             });
    EXPECT_TRUE(buffer_black_first);
    EXPECT_EQ(result, 0);
    // Counted only in the missing stage, so the end screen reached through Escape does not add to
    // it.
    EXPECT_EQ(game_overs, 1);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(route_length, 4);
    EXPECT_EQ(sim::waits.back().ms, 11) << "11 ms before the end";
    int misses = 0;
    for (const sim::sound_play& s : sim::sounds) {
        misses += s.object == sound_miss;
    }
    // The count is exact, so it also shows that leaving by Escape plays no miss sound.
    EXPECT_EQ(misses, 4) << "three lives and the last miss";
}

} // namespace
