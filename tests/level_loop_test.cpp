// The level loop: presses judged by the pixel under the pointer, the hit, miss and completion
// sequences with their timing and sounds, lives, Escape and the close request.
#include "sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// The design's timings, as the player meets them, in milliseconds.
const std::vector<int> blinking(10, 150); // five blinks of two frames
// This and the two below are plain numbers, not the game's own constants, so a change to one of
// those constants makes the comparison of rests fail.
constexpr int banner_after_a_miss = 1500;
constexpr int wait_before_a_route = 200;
constexpr int game_over_pass = 11;

// Where the player can aim, found in buffer once a route is drawn.
enum class target { board, line, start, waypoint, finish };

// A board pixel in a cell that the route does not use.
spot board_pixel() {
    // Cells are numbered from 1. One on the route is passed over, since a marker covers it.
    for (int cell = 1; cell <= cell_count; ++cell) {
        if (std::find(route, route + route_length, cell) != route + route_length) {
            continue;
        }
        // A route line may still cross an unused cell, so the search steps diagonally down and
        // right from the cell's own point, up to 19 pixels, until it meets bare board. If it finds
        // none, the next cell is tried.
        for (int d = 0; d < 20; ++d) {
            if (getpixel(buffer, cell_x[cell] + d, cell_y[cell] + d) == color_board) {
                return {cell_x[cell] + d, cell_y[cell] + d};
            }
        }
    }
    // No pixel found, for example when the route fills the whole board. The caller has to test x
    // for -1 before pressing.
    return {-1, -1};
}

// A pixel of the first segment, clear of every marker square.
spot line_pixel() {
    const int x0 = cell_x[route[0]], y0 = cell_y[route[0]];
    const int x1 = cell_x[route[1]], y1 = cell_y[route[1]];
    // Steps along the segment in hundredths. Whole-number division can put a point just off the
    // drawn line, so the rows above and below are tried too.
    for (int t = 0; t <= 100; ++t) {
        const int x = x0 + (x1 - x0) * t / 100, y = y0 + (y1 - y0) * t / 100;
        for (int dy = -1; dy <= 1; ++dy) {
            bool clear = true;
            for (int i = 0; i < route_length; ++i) {
                // A point is clear of a marker when it is more than 18 pixels away on either axis.
                // With markers 70 pixels apart in a row, t = 27 gives 18 pixels, still too close,
                // and t = 28 gives 19, the first to pass.
                clear = clear && (std::abs(x - cell_x[route[i]]) > 18 ||
                                  std::abs(y + dy - cell_y[route[i]]) > 18);
            }
            if (clear && getpixel(buffer, x, y + dy) == color_backdrop) {
                return {x, y + dy};
            }
        }
    }
    return {-1, -1};
}

// Reads the route as it stands at the call, so it must be asked again for each press. On a route
// of two cells the waypoint and the finish are the same marker; from three cells on they differ.
spot aim(target t) {
    switch (t) {
    case target::board:
        return board_pixel();
    case target::line:
        return line_pixel();
    case target::start:
        return sim::marker_pixel(route[0]);
    case target::waypoint:
        return sim::marker_pixel(route[1]);
    case target::finish:
        return sim::marker_pixel(route[route_length - 1]);
    }
    return {-1, -1};
}

// True when the square of `cell`'s marker is the same in both bitmaps.
bool same_square(BITMAP* a, BITMAP* b, int cell) {
    // The square starts at the end marker's top-left corner and is cell_size wide and high, and
    // the same square serves for a waypoint's cell.
    const int x0 = cell_x[cell] - end_marker_offset, y0 = cell_y[cell] - end_marker_offset;
    for (int y = y0; y < y0 + cell_size; ++y) {
        for (int x = x0; x < x0 + cell_size; ++x) {
            if (getpixel(a, x, y) != getpixel(b, x, y)) {
                return false;
            }
        }
    }
    return true;
}

// The life icon with index i is in the status bar of `bmp`.
bool icon_in(BITMAP* bmp, int i) {
    // Icons count from 0, so index 2 is the third life, the one that goes when 3 lives become 2,
    // and index 3 is a fourth life won as a bonus.
    return sim::shows(bmp, life_icon, life_icons_at.x + life_icon_pitch * i, life_icons_at.y);
}

// The buttons are Allegro's mouse bits: 1 is left, 2 is right, 3 is both, and 0 moves the pointer
// with nothing pressed.
struct press_step {
    target where;
    int buttons; // or `clicked`: pressed and released again before the next poll
};
// Negative, so it cannot be mistaken for a set of button bits in the same field.
constexpr int clicked = -1;

struct press_case {
    const char* name;
    std::vector<press_step> steps; // one a tracing pass; the last is held
    std::vector<int> sounds;
    int lives_after;
};

// Each case is played at level 2 with 3 lives. The route then has three cells, so the start,
// waypoint and finish are three different markers.
const press_case press_cases[] = {
    {"bare board", {{target::board, 1}}, {}, 3},
    {"route line", {{target::line, 1}}, {}, 3},
    {"expected marker", {{target::start, 1}}, {sound_hit}, 3},
    {"a later marker", {{target::waypoint, 1}}, {sound_miss}, 2},
    {"the finish marker", {{target::finish, 1}}, {sound_miss}, 2},
    {"left and right together", {{target::start, 3}}, {}, 3},
    {"right button", {{target::start, 2}}, {}, 3},
    {"held from a scored marker to the next",
     {{target::start, 1}, {target::waypoint, 1}},
     {sound_hit, sound_hit},
     3},
    {"held from a scored marker to a wrong one",
     {{target::start, 1}, {target::finish, 1}},
     {sound_hit, sound_miss},
     2},
    {"released over the next marker, then pressed",
     {{target::start, 1}, {target::waypoint, 0}, {target::waypoint, 1}},
     {sound_hit, sound_hit},
     3},
    {"zero-length click on the expected marker", {{target::start, clicked}}, {sound_hit}, 3},
    {"zero-length click on a later marker", {{target::finish, clicked}}, {sound_miss}, 2},
    {"zero-length click on a route line", {{target::line, clicked}}, {}, 3},
    {"zero-length clicks from marker to marker",
     {{target::start, clicked}, {target::waypoint, clicked}},
     {sound_hit, sound_hit},
     3},
};

// The hook gets the length of each rest the game takes, and that length tells where the game is.
// One step is played per tracing rest; throwing sim::stop ends the run, and the sounds, lives and
// bitmaps are then compared with the case.
TEST(presses, are_judged_by_the_pixel_and_the_cell) {
    for (const press_case& c : press_cases) {
        sim::fresh_game(2, 3, 11);
        size_t step = 0;
        int passes = 0;
        sim::run(run_levels, [&](int ms) {
            if (ms != trace_poll_ms) {
                if (ms == miss_blink_frame_ms) {
                    throw sim::stop{}; // a miss: see where it left things
                }
                return;
            }
            ++passes;
            // Once the steps run out the mouse is left as it is and tracing goes on to the 51st
            // pass, so a button held on a scored marker has time to show that it does not score or
            // miss again.
            if (step < c.steps.size()) {
                const spot s = aim(c.steps[step].where);
                // Without this check the press would land outside the board, and the cases that
                // expect no sound would pass without having tested anything.
                if (s.x == -1) {
                    ADD_FAILURE() << c.name << ": nothing to aim at";
                    throw sim::stop{};
                }
                if (c.steps[step].buttons == clicked) {
                    sim::click(s.x, s.y);
                } else {
                    sim::mouse(s.x, s.y, c.steps[step].buttons);
                }
                ++step;
            } else if (passes > 50) {
                throw sim::stop{};
            }
        });
        EXPECT_EQ(sim::sound_objects(), c.sounds) << c.name;
        EXPECT_EQ(lives, c.lives_after) << c.name;
        // The first sound tells whether the start marker was scored, even when a miss follows. The
        // snapshot holds the route without its markers, so a matching square means that the marker
        // is gone from buffer.
        const bool hit_start = !c.sounds.empty() && c.sounds[0] == sound_hit;
        EXPECT_EQ(same_square(buffer, route_snapshot, route[0]), hit_start)
            << c.name << ": the start marker is erased from buffer exactly on a hit";
        if (hit_start && c.sounds.back() == sound_hit) {
            EXPECT_TRUE(same_square(screen, buffer, route[0])) << c.name << ": and shown";
        }
        // The run stopped at the first blink frame, when the life is already gone from buffer but
        // the status bar on the screen has not been redrawn.
        if (c.lives_after < 3) {
            EXPECT_FALSE(icon_in(buffer, 2)) << c.name << ": the lost life leaves buffer";
            EXPECT_TRUE(icon_in(screen, 2)) << c.name << ": the screen keeps it for now";
        }
        // Full volume, the middle of the pan range, the recorded pitch and no loop: each sound is
        // played once, unaltered.
        for (const sim::sound_play& s : sim::sounds) {
            EXPECT_EQ(s.volume, 255);
            EXPECT_EQ(s.pan, 127);
            EXPECT_EQ(s.frequency, 1000);
            EXPECT_EQ(s.loop, 0);
        }
    }
}

// The rests from the first one at or after `from_ms`, as lengths.
std::vector<int> rests_from(long from_ms, size_t count) {
    // A rest that starts in the same millisecond as from_ms counts, as playing a sound takes no
    // virtual time. With too few rests in the log the result is shorter than count, and the
    // comparison with the expected list fails.
    std::vector<int> out;
    for (const sim::wait& w : sim::waits) {
        if (w.at_ms >= from_ms && out.size() < count) {
            out.push_back(w.ms);
        }
    }
    return out;
}

// Presses the finish marker once at level 2, checks the screen at each stage of the miss, and
// stops at the rest before the second route.
TEST(sequences, miss_blinks_then_shows_the_banner_then_deals_again) {
    sim::fresh_game(2, 3, 5);
    bool pressed = false;
    int blink_frames = 0;
    int expected_cell = 0;
    sim::run(run_levels, [&](int ms) {
        if (ms == trace_poll_ms && !pressed) {
            // Noted before the press, because the blinking happens at the marker that was due, not
            // at the one that was pressed.
            expected_cell = route[0];
            sim::press_finish_marker();
            pressed = true;
        } else if (ms == miss_blink_frame_ms) {
            // Counted up before it is used, so the first frame is number 1, an odd one.
            ++blink_frames;
            const int x = cell_x[expected_cell] - waypoint_marker_offset;
            const int y = cell_y[expected_cell] - waypoint_marker_offset;
            // Odd frames show the waypoint's top-left, even ones the blink marker.
            EXPECT_TRUE(sim::shows(screen, blink_frames % 2 ? blink_waypoint : blink_marker, x, y));
            EXPECT_TRUE(icon_in(screen, 2)) << "the lost icon stays on the screen meanwhile";
        } else if (ms == miss_banner_ms) {
            EXPECT_TRUE(sim::shows(screen, miss_banner, miss_banner_at.x, miss_banner_at.y));
            EXPECT_TRUE(sim::playfield_clean(buffer));
            sim::mouse(0, 0, 0);
        } else if (ms == route_draw_delay_ms && pressed) {
            // The first route has this same rest, so only one that comes after the press ends the
            // run.
            throw sim::stop{};
        }
    });
    // An assertion rather than an expectation, as the lines below index the first sound.
    ASSERT_EQ(sim::sounds.size(), 1u);
    EXPECT_EQ(sim::sounds[0].object, sound_miss);
    // Ten frames of 150 ms, 1500 for the banner and 200 before the route make 3200 ms from the
    // miss sound. The last rest, on which the hook throws, is already in the log.
    std::vector<int> expected = blinking;
    expected.push_back(banner_after_a_miss);
    expected.push_back(wait_before_a_route);
    EXPECT_EQ(rests_from(sim::sounds[0].at_ms, expected.size()), expected);
    // The miss costs one life but neither the level nor the length of the route, which is one more
    // than the level.
    EXPECT_EQ(lives, 2);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(route_length, 3);
}

// Level 1 has a route of two cells, so one press on the start and one on the finish complete it.
// The button is never let go between them.
TEST(sequences, completed_route_banner_clear_and_a_longer_route) {
    sim::fresh_game(1, 3, 9);
    int hits_aimed = 0;
    long banner_from = -1;
    sim::run(run_levels, [&](int ms) {
        if (ms == trace_poll_ms) {
            const spot s = aim(hits_aimed == 0 ? target::start : target::finish);
            sim::mouse(s.x, s.y, 1);
            ++hits_aimed;
        } else if (ms == level_done_pause_ms && banner_from < 0) {
            // The pause before the banner and the one after the clearing both last 500 ms, so
            // length alone cannot tell them apart. Setting banner_from here sends the second one
            // to its own branch below.
            banner_from = sim::clock_ms;
            for (int i = 0; i < route_length; ++i) {
                EXPECT_TRUE(same_square(screen, route_snapshot, route[i]))
                    << "every marker is gone from the screen before the banner";
            }
        } else if (ms == level_banner_ms) {
            EXPECT_TRUE(sim::shows(screen, level_banner, level_banner_at.x, level_banner_at.y));
        } else if (ms == level_clear_pause_ms) {
            EXPECT_TRUE(sim::playfield_clean(screen));
            // One pixel inside the level number stands for the whole of it. The present after the
            // banner starts below the status bar, so the number is checked separately from the
            // playfield.
            EXPECT_EQ(getpixel(screen, level_number_at.x + 8, level_number_at.y + 8),
                      getpixel(buffer, level_number_at.x + 8, level_number_at.y + 8));
        } else if (ms == route_draw_delay_ms && banner_from >= 0) {
            throw sim::stop{};
        }
    });
    ASSERT_EQ(sim::sound_objects(), (std::vector<int>{sound_hit, sound_hit, sound_level_done}));
    EXPECT_EQ(sim::sounds[1].at_ms, sim::sounds[2].at_ms) << "last hit and fanfare together";
    // The route shown complete, the banner, the cleared board, the next route's wait.
    const std::vector<int> expected{500, 1500, 500, wait_before_a_route};
    // 500 + 1500 + 500 + 200: the next route's wait begins 2500 ms after the fanfare.
    EXPECT_EQ(rests_from(sim::sounds[2].at_ms, expected.size()), expected);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(route_length, 3);
    // Presents: the whole board, a hit (rows 0-579) twice, then rows 25-599 after the banner.
    ASSERT_GE(sim::presents.size(), 4u);
    EXPECT_EQ(sim::presents[0].top, 0);
    EXPECT_EQ(sim::presents[0].rows, screen_h);
    EXPECT_EQ(sim::presents[1].rows, 580);
    EXPECT_EQ(sim::presents[2].rows, 580);
    EXPECT_EQ(sim::presents[3].top, 25) << "not the status bar";
    // Rows 25 to 599: 25 + 575 is the full height of 600.
    EXPECT_EQ(sim::presents[3].rows, 575);
}

// Plays every route perfectly; `at_top` runs at each set-up, before the route is drawn.
void play_perfectly(int until_level, const std::function<void()>& at_top) {
    // The limit is tested before at_top is called, so the run ends while level until_level + 1 is
    // being set up, and at_top does not see that level. An ASSERT inside at_top only leaves
    // at_top; the play goes on.
    sim::run(run_levels, [&](int ms) {
        if (ms == route_draw_delay_ms) {
            if (level > until_level) {
                throw sim::stop{};
            }
            at_top();
        }
        sim::press_next_marker(ms);
    });
}

// Thirty levels are played from level 1, with the board, route length and lives checked at each
// set-up.
TEST(levels, a_perfect_player_climbs_with_a_bonus_life_every_five_levels) {
    sim::fresh_game(1, 3, 21);
    play_perfectly(30, [] {
        ASSERT_TRUE(sim::playfield_clean(buffer)) << "level " << level;
        ASSERT_EQ(route_length, level + 1);
        // Whole-number division counts the bonuses so far: with a step of 5, level 10 gives 9 / 5
        // = 1, level 11 gives 10 / 5 = 2 and level 30 gives 5, so 8 lives.
        const int bonuses = level >= 6 ? (level - 1) / bonus_level_step : 0;
        ASSERT_EQ(lives, 3 + bonuses) << "level " << level;
    });
    EXPECT_EQ(level, 31);
    const std::vector<int> played = sim::sound_objects();
    // The sixth bonus is that of level 31: it has sounded by the rest at which the run stops,
    // although at_top was not called there.
    EXPECT_EQ(std::count(played.begin(), played.end(), sound_bonus), 6); // 6, 11, ... 31
    EXPECT_EQ(std::count(played.begin(), played.end(), sound_level_done), 30);
}

// Starts at level 80, with 81 cells, so that the limit is met soon: level 87 is the first to reach
// 88, and levels 88 to 90 must stay there.
TEST(levels, routes_stop_growing_at_the_whole_board) {
    sim::fresh_game(80, 3, 4);
    std::set<int> lengths;
    play_perfectly(90, [&] {
        lengths.insert(route_length);
        ASSERT_LE(route_length, 88);
        if (level >= 88) {
            ASSERT_EQ(route_length, 88) << "every cell of the board";
        }
    });
    EXPECT_EQ(level, 91);
    // The set is sorted, so its last element is the longest route met. This also fails if the
    // limit was never reached.
    EXPECT_EQ(*lengths.rbegin(), 88);
}

// A miss: the first pass presses a marker that is not the expected one.
void miss_once(int ms, bool& done) {
    // The caller keeps `done`, so a hook that runs at every rest still makes a single miss.
    if (ms == trace_poll_ms && !done) {
        sim::press_finish_marker();
        done = true;
    } else if (ms == miss_banner_ms) {
        sim::mouse(0, 0, 0);
    }
}

// Level 5 is completed, level 6 is missed once and then dealt again: lives go 3, 4 with the bonus,
// 3 after the miss, and the second set-up of level 6 must not add another.
TEST(lives, bonus_on_entering_level_six_and_not_again_after_a_miss) {
    sim::fresh_game(5, 3, 8);
    int tops = 0;
    bool missed = false;
    sim::run(run_levels, [&](int ms) {
        if (ms == route_draw_delay_ms) {
            ++tops;
            // A press held from before a route appears does not count. If the button were still
            // down from level 5, miss_once would use up its only press without causing a miss.
            sim::mouse(0, 0, 0); // let go while the route is drawn
            if (tops == 2) {
                EXPECT_EQ(level, 6);
                EXPECT_EQ(lives, 4);
                EXPECT_TRUE(icon_in(buffer, 3));
            }
            if (tops == 3) {
                EXPECT_EQ(level, 6);
                EXPECT_EQ(lives, 3);
                throw sim::stop{};
            }
        }
        if (tops == 1) {
            sim::press_next_marker(ms);
        }
        if (tops == 2) {
            miss_once(ms, missed);
        }
    });
    const std::vector<int> played = sim::sound_objects();
    EXPECT_EQ(std::count(played.begin(), played.end(), sound_bonus), 1);
}

// Starts with 0 lives, so the first miss ends the game. The count must stay at 0 and not go below
// it.
TEST(lives, a_miss_with_none_left_goes_to_game_over_at_once) {
    sim::fresh_game(3, 0, 2);
    bool missed = false;
    sim::run(run_levels, [&](int ms) {
        miss_once(ms, missed);
        if (ms == game_over_poll_ms) {
            throw sim::stop{};
        }
    });
    EXPECT_EQ(lives, 0);
    ASSERT_EQ(sim::sound_objects(), std::vector<int>{sound_miss});
    std::vector<int> expected = blinking;
    // The game-over screen's first rest comes straight after the tenth blink frame.
    expected.push_back(game_over_pass);
    EXPECT_EQ(rests_from(sim::sounds[0].at_ms, expected.size()), expected)
        << "no banner pause before the game-over screen";
    EXPECT_TRUE(sim::shows(screen, game_over_banner, game_over_banner_at.x, game_over_banner_at.y));
}

// Escape is held from three different moments on. Each time the game must reach its game-over
// screen with lives, level and route length as they were.
TEST(leaving, escape_at_each_test_hands_over_to_game_over) {
    const struct {
        const char* when;
        int press_at_rest;      // the rest after which Escape goes down
        bool route_shown_first; // a route was presented before the game-over screen
    } cases[] = {
        {"before the first set-up", 0, false},
        {"while the route is drawn", route_draw_delay_ms, true},
        {"during tracing", trace_poll_ms, true},
    };
    for (const auto& c : cases) {
        sim::fresh_game(4, 2, 6);
        // 0 stands for no rest at all: the key is already down when the level loop starts.
        if (c.press_at_rest == 0) {
            sim::escape(true);
        }
        int trace_poll_mses = 0;
        sim::run(run_levels, [&](int ms) {
            // Adds 1 for each tracing rest. Escape pressed while the route is drawn must be
            // noticed before the first of these, so only the last case has one.
            trace_poll_mses += ms == trace_poll_ms;
            if (ms == c.press_at_rest) {
                sim::escape(true);
            }
            if (ms == game_over_poll_ms) {
                throw sim::stop{};
            }
        });
        // The game-over screen makes one present of its own, so a second one means that a route
        // was shown.
        EXPECT_EQ(sim::presents.size() > 1, c.route_shown_first) << c.when;
        EXPECT_EQ(trace_poll_mses, c.press_at_rest == trace_poll_ms ? 1 : 0) << c.when;
        EXPECT_EQ(lives, 2) << c.when;
        EXPECT_EQ(level, 4) << c.when;
        EXPECT_EQ(route_length, 5) << c.when;
    }
}

// The button is down before the loop starts and stays down over the start marker for passes 1 to
// 19, which must not score. Pass 20 lets go, pass 21 presses again, and pass 22 ends the run.
TEST(presses, one_held_from_before_the_route_appeared_counts_after_a_release) {
    sim::fresh_game(2, 3, 11);
    sim::mouse(400, 410, 1); // the Start click, still held
    int passes = 0;
    long pressed_again_at = -1;
    sim::run(run_levels, [&](int ms) {
        if (ms != trace_poll_ms) {
            return;
        }
        ++passes;
        const spot s = sim::marker_pixel(route[0]);
        if (passes < 20) {
            sim::mouse(s.x, s.y, 1); // dragged onto the start marker, and further on it
        } else if (passes == 20) {
            sim::mouse(s.x, s.y, 0);
        } else if (passes == 21) {
            sim::mouse(s.x, s.y, 1);
            pressed_again_at = sim::clock_ms;
        } else {
            throw sim::stop{};
        }
    });
    ASSERT_EQ(sim::sound_objects(), std::vector<int>{sound_hit});
    // The press is judged in the same virtual millisecond in which it is made, before another rest
    // passes.
    EXPECT_EQ(sim::sounds[0].at_ms, pressed_again_at)
        << "the hit comes with the press made after letting go";
}

// Escape is down for exactly one read of the key. That one read must be enough to drop the current
// route, and the key being up at the next must be enough to carry on with a new one.
TEST(leaving, escape_let_go_between_two_tests_leaves_a_clean_board_for_the_next_route) {
    const struct {
        const char* when;
        int down_for_read; // Escape goes down just before this read of the key, and is up again
                           // at the next one
    } cases[] = {
        {"between the set-up's two tests", 2},
        {"between the tracing loop's test and the set-up's", 3},
    };
    for (const auto& c : cases) {
        sim::fresh_game(4, 2, 6);
        int reads = 0;
        int routes = 0;
        sim::before_escape_test = [&] {
            ++reads;
            // Set afresh before every read: with down_for_read at 2, read 1 finds the key up, read
            // 2 down and read 3 up again.
            sim::escape(reads == c.down_for_read);
        };
        sim::run(run_levels, [&](int ms) {
            // The count goes up only at this rest, as && skips the rest of the condition
            // otherwise. The second route must start on a board with nothing left of the first.
            if (ms == route_draw_delay_ms && ++routes == 2) {
                EXPECT_TRUE(sim::playfield_clean(buffer)) << c.when;
                throw sim::stop{};
            }
        });
        EXPECT_EQ(routes, 2) << c.when << ": a new route follows, no game-over screen";
        // The new route comes right after the read that finds the key up: 3 reads in the first
        // case, 4 in the second.
        EXPECT_EQ(reads, c.down_for_read + 1) << c.when;
    }
}

TEST(leaving, a_close_request_during_a_miss_acts_after_the_next_route_is_shown) {
    sim::fresh_game(2, 3, 12);
    bool missed = false;
    sim::run(run_levels, [&](int ms) {
        miss_once(ms, missed);
        // Only the first blink frame gets here, as the request is then pending. The button is
        // pressed twice, and close_requested must still be 1 at the end.
        if (ms == miss_blink_frame_ms && close_requested == 0) {
            on_close_button();
            on_close_button();
        }
        if (ms == game_over_poll_ms) {
            throw sim::stop{};
        }
    });
    // The blinking and banner ran out, a new route was drawn and shown, then game over.
    std::vector<int> expected = blinking;
    expected.push_back(banner_after_a_miss);
    expected.push_back(wait_before_a_route);
    expected.push_back(game_over_pass);
    EXPECT_EQ(rests_from(sim::sounds[0].at_ms, expected.size()), expected);
    EXPECT_EQ(close_requested, 1);
    // Only the miss costs a life; closing does not take another.
    EXPECT_EQ(lives, 2);
}

// Presses at random, right and wrong, and goes on from each game-over screen, checking at every
// set-up that lives are not negative, the board is clean and the route fits it.
TEST(soak, random_play_keeps_every_invariant) {
    sim::fresh_game(1, 3, 2024);
    std::srand(2024);
    long tops = 0;
    const long soak_ms = 20'000'000; // 20,000 virtual seconds of play
    sim::run(
        run_levels,
        [&](int ms) {
            // Tested at every rest, whatever its kind, so the run ends wherever the game happens
            // to be.
            if (sim::clock_ms > soak_ms) {
                throw sim::stop{};
            }
            if (ms == route_draw_delay_ms) {
                ++tops;
                sim::waits.clear(); // the logs would grow for the whole soak
                sim::presents.clear();
                sim::sounds.clear();
                ASSERT_GE(lives, 0);
                ASSERT_TRUE(sim::playfield_clean(buffer));
                ASSERT_LE(route_length, cell_count);
                // A set keeps one of each, so a size equal to the route's length means that no
                // cell is used twice.
                std::set<int> cells(route, route + route_length);
                ASSERT_EQ(cells.size(), static_cast<size_t>(route_length));
            } else if (ms == trace_poll_ms && std::rand() % 8 == 0) {
                // Now and then a press on some route marker, or a move anywhere.
                if (std::rand() % 3 == 0) {
                    // Buttons 0 to 3: none, left, right or both, anywhere on the screen, the
                    // status bar included.
                    sim::mouse(std::rand() % screen_w, std::rand() % screen_h, std::rand() % 4);
                } else {
                    const spot s = sim::marker_pixel(route[std::rand() % route_length]);
                    sim::mouse(s.x, s.y, 1);
                }
            } else if (ms == game_over_poll_ms) {
                // Play on: continue when it is offered, otherwise a fresh start on Escape's
                // screen is left through continue after losing the remaining lives.
                lives = 0;
                // Pressed and let go at alternate polls, so that a button still down on arrival is
                // released first and a new press follows.
                sim::mouse(continue_zone.x1 + 5, continue_zone.y1 + 5, mouse_b == 1 ? 0 : 1);
            }
        },
        soak_ms + 100'000);
    // Shows that play kept moving: over 20,000 virtual seconds, 1000 routes is one every 20
    // seconds. A game stuck on one screen would pass the checks above but not this one.
    EXPECT_GT(tops, 1000);
}

} // namespace
