// The title screen's Start button and the game-over screen's panel, buttons and highlights.
#include "sim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// One pass's pointer: where, and which buttons; `clicked` is a press and release of the left
// button between two passes.
struct pointer_step {
    int x, y, buttons;
};
constexpr int clicked = -1;

// Take one step of a path, as the library's input thread would report it.
void take(const pointer_step& s) {
    if (s.buttons == clicked) {
        sim::click(s.x, s.y);
    } else {
        sim::mouse(s.x, s.y, s.buttons);
    }
}

// A player that takes one step of the path at each rest of `pass_ms` (one pass of a button
// loop), holds the last one for `extra_passes` more, then ends the scenario.
sim::script follow(const std::vector<pointer_step>& steps, int pass_ms, int extra_passes) {
    auto next = std::make_shared<size_t>(0);
    auto passes = std::make_shared<int>(0);
    return [=](int ms) {
        if (ms != pass_ms) {
            return;
        }
        if (*next < steps.size()) {
            take(steps[*next]);
            ++*next;
        } else if (++*passes > extra_passes) {
            throw sim::stop{};
        }
    };
}

// Run the title screen along a pointer path that starts when the button appears. True if it
// returned, that is, the game started.
bool run_title(const std::vector<pointer_step>& steps, int extra_passes = 10) {
    return !sim::run(title_screen, follow(steps, title_poll_ms, extra_passes));
}

// The Start button's inner frame as the screen shows it.
int inner_frame_color() {
    return getpixel(screen, start_inner_frame.x1, start_inner_frame.y1 + 5);
}

// Start-button paths: whether the game starts and how the inner frame looks afterwards.
struct title_case {
    const char* name;
    std::vector<pointer_step> steps;
    bool starts;
    int frame;
};

const title_case title_cases[] = {
    {"left click on the button", {{400, 410, 1}}, true, color_accent},
    {"pointer over the button", {{400, 410, 0}}, false, color_accent},
    {"pointer leaves the button box", {{400, 410, 0}, {500, 500, 0}}, false, color_board},
    {"click on the ring at rest", {{368, 410, 1}}, false, color_board},
    {"ring keeps the lit look", {{400, 410, 0}, {440, 410, 1}}, false, color_accent},
    {"ring top and bottom", {{400, 410, 0}, {400, 398, 1}, {400, 421, 1}}, false, color_accent},
    {"right button", {{400, 410, 2}}, false, color_accent},
    {"left and right", {{400, 410, 3}}, false, color_accent},
    {"held button moved onto it",
     {{300, 300, 1}, {500, 500, 1}, {400, 410, 1}},
     true,
     color_accent},
    {"button box corner", {{369, 399, 1}}, true, color_accent},
    {"zero-length click on the button", {{400, 410, clicked}}, true, color_accent},
    {"zero-length click on the ring", {{440, 410, clicked}}, false, color_board},
};

// Whether the player sees the pointer move where the game places it, by each platform's own
// rule, the library's build saying which platform this is: never on a page; on an X desktop
// unless a Wayland display is named; always on Windows.
bool placed_pointer_seen(const char* wayland_display) {
    const std::string platform = ALLEGRO_PLATFORM_STR;
    if (platform == "Web") {
        return false;
    }
    if (platform == "Unix") {
        return wayland_display == nullptr || wayland_display[0] == '\0';
    }
    return true;
}

TEST(title, start_button_paths) {
    for (const title_case& c : title_cases) {
        sim::reset();
        EXPECT_EQ(run_title(c.steps), c.starts) << c.name;
        if (!c.starts) {
            EXPECT_EQ(inner_frame_color(), c.frame) << c.name;
        }
    }
}

TEST(title, shows_the_panel_then_the_button_and_starts_on_a_click) {
    sim::reset();
    // Once lit, the frame is not drawn again while the pointer moves about on the button: a
    // mark put on it after the first pass stays until the click.
    const spot mark{start_inner_frame.x1, start_inner_frame.y1 + 5};
    constexpr int mark_color = 0x1234;
    const std::vector<pointer_step> path{
        {400, 410, 0}, {401, 405, 0}, {430, 415, 0}, {439, 420, 0}, {400, 410, 1}};
    size_t next = 0;
    bool mark_kept = false;
    const bool stopped = sim::run(title_screen, [&](int ms) {
        if (ms != title_poll_ms || next >= path.size()) {
            return;
        }
        if (next == 1) {
            putpixel(screen, mark.x, mark.y, mark_color);
        }
        mark_kept = getpixel(screen, mark.x, mark.y) == mark_color;
        sim::mouse(path[next].x, path[next].y, path[next].buttons);
        ++next;
    });
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(mark_kept);
    // 1.5 s of title, 50 ms passes, 50 ms more after the click.
    EXPECT_EQ(sim::waits.front().ms, 1500);
    EXPECT_EQ(sim::waits.size(), 1 + path.size() + 1);
    EXPECT_EQ(sim::waits.back().ms, 50);
    // The board is composed in buffer; the screen still shows the title and the lit button.
    EXPECT_EQ(getpixel(buffer, board_frame.x1, board_frame.y1), color_frame);
    EXPECT_TRUE(sim::shows(screen, title_panel, title_panel_at.x, title_panel_at.y));
    EXPECT_EQ(getpixel(screen, start_inner_frame.x2, start_inner_frame.y2), color_accent);
}

TEST(title, a_click_before_the_button_shows_does_nothing) {
    sim::reset();
    sim::mouse(400, 410, 1);
    int passes = 0;
    bool button_on_screen_only = false;
    bool credit_on_screen = false;
    const bool stopped = sim::run(title_screen, [&](int ms) {
        if (ms == title_pause_ms) {
            // What the title shows before the button: the panel on black, the credit line.
            EXPECT_TRUE(sim::shows(screen, title_panel, title_panel_at.x, title_panel_at.y));
            int accent = 0;
            for (int y = credit_at.y; y < credit_at.y + 16; ++y) {
                for (int x = credit_at.x; x < credit_at.x + 8 * 36; ++x) {
                    accent += getpixel(screen, x, y) == color_accent;
                }
            }
            credit_on_screen = accent > 100;
            EXPECT_EQ(getpixel(screen, 5, 5), color_black) << "the title stands on black";
            sim::mouse(400, 410, 0); // released before the button appears
        } else if (ms == title_poll_ms && ++passes == 3) {
            button_on_screen_only = getpixel(screen, start_outer_frame.x1, 410) == color_backdrop &&
                                    getpixel(buffer, start_outer_frame.x1, 410) == color_black;
            throw sim::stop{};
        }
    });
    EXPECT_TRUE(stopped) << "the early click did not start the game";
    EXPECT_TRUE(credit_on_screen);
    EXPECT_TRUE(button_on_screen_only);
    EXPECT_EQ(mouse_x, placed_pointer_seen(nullptr) ? title_pointer_at.x : 400) // none named
        << "the pointer is put beside the button where the game can place it";
}

TEST(title, the_pointer_is_placed_beside_the_button_only_where_the_player_sees_it_move) {
    // A Wayland desktop names its display to the programs it starts, by name or as a socket
    // handed down; its X server moves only its own pointer, not the cursor the player sees,
    // and a page moves none: the platform says where the game may place it, in each setting.
    constexpr spot resting = {400, 410}; // where the player's cursor rests when the button appears
    const struct {
        const char* variable;
        const char* value; // null: not set
    } settings[] = {{"WAYLAND_DISPLAY", nullptr},
                    {"WAYLAND_DISPLAY", ""},
                    {"WAYLAND_DISPLAY", "wayland-0"},
                    {"WAYLAND_SOCKET", ""},
                    {"WAYLAND_SOCKET", "7"}};
    for (const auto& setting : settings) {
        sim::reset(); // no Wayland display named
        sim::set_environment(setting.variable, setting.value);
        const spot pointer = placed_pointer_seen(setting.value) ? title_pointer_at : resting;
        sim::mouse(resting.x, resting.y, 0);
        sim::run(title_screen, [](int ms) {
            if (ms == title_poll_ms) {
                throw sim::stop{};
            }
        });
        sim::set_environment(setting.variable, nullptr);
        const std::string named =
            std::string(setting.variable) + "=" + (setting.value ? setting.value : "(not set)");
        EXPECT_EQ(mouse_x, pointer.x) << named;
        EXPECT_EQ(mouse_y, pointer.y) << named;
        EXPECT_EQ(inner_frame_color(), pointer.x == resting.x ? color_accent : color_board)
            << named << ": Start lights under the cursor resting on it";
    }
}

TEST(title, a_zero_length_click_before_the_button_shows_does_nothing) {
    sim::reset();
    int passes = 0;
    const bool stopped = sim::run(title_screen, [&](int ms) {
        if (ms == title_pause_ms) {
            sim::click(400, 410); // the pointer is put beside the button when it appears
        } else if (ms == title_poll_ms && ++passes == 5) {
            throw sim::stop{};
        }
    });
    EXPECT_TRUE(stopped) << "the early click did not start the game";
}

// ---------------------------------------------------------------------------------------------
// Game over
// ---------------------------------------------------------------------------------------------

// What the highlights look like on the screen.
bool continue_lit() {
    return getpixel(screen, continue_seed.x, continue_seed.y) == color_highlight;
}
bool quit_lit() {
    return getpixel(screen, quit_seed.x, quit_seed.y) == color_highlight;
}

// Run the game-over screen over a fresh board, one pointer step a pass; the last is held for
// `extra_passes`. The result: the choice made, or nothing when the loop was still running.
struct game_over_run {
    bool chose;
    game_over_choice choice;
};

game_over_run run_game_over(const std::vector<pointer_step>& steps, int extra_passes = 5) {
    game_over_run result{false, game_over_choice::quit};
    // The pointer already rests at the first step when the screen comes up; the step itself,
    // buttons and all, is taken in the first pass.
    sim::mouse(steps[0].x, steps[0].y, 0);
    const bool stopped = sim::run([&] { result.choice = game_over_screen(); },
                                  follow(steps, game_over_poll_ms, extra_passes));
    result.chose = !stopped;
    return result;
}

struct highlight_case {
    const char* name;
    int lives;
    std::vector<pointer_step> path;
    bool continue_lit, quit_lit;
};

const highlight_case highlight_cases[] = {
    {"on continue", 0, {{400, 360, 0}}, true, false},
    {"continue, then up", 0, {{400, 360, 0}, {400, 340, 0}}, true, false},
    {"continue, then left", 0, {{400, 360, 0}, {300, 360, 0}}, true, false},
    {"continue, then right", 0, {{400, 360, 0}, {500, 360, 0}}, true, false},
    {"continue, then quit", 0, {{400, 360, 0}, {400, 390, 0}}, false, true},
    {"quit, then down", 0, {{400, 390, 0}, {400, 420, 0}}, false, true},
    {"quit, down, then left", 0, {{400, 390, 0}, {400, 420, 0}, {329, 420, 0}}, false, false},
    {"quit, then the gap above", 0, {{400, 390, 0}, {400, 376, 0}}, false, false},
    {"quit, then continue", 0, {{400, 390, 0}, {400, 360, 0}}, true, false},
    {"rim of the continue zone", 0, {{330, 360, 0}, {455, 360, 0}, {400, 350, 0}}, false, false},
    {"quit with lives", 2, {{400, 390, 0}}, false, true},
    {"quit, then row 404, with lives", 2, {{400, 390, 0}, {400, 404, 0}}, false, true},
    {"quit, then row 405, with lives", 2, {{400, 390, 0}, {400, 405, 0}}, false, false},
    {"quit, then right, with lives", 2, {{400, 390, 0}, {456, 390, 0}}, false, false},
    {"covered continue, with lives", 2, {{400, 360, 0}}, false, false},
};

TEST(game_over, highlight_paths) {
    for (const highlight_case& c : highlight_cases) {
        sim::fresh_game(7, c.lives);
        const game_over_run r = run_game_over(c.path);
        EXPECT_FALSE(r.chose) << c.name;
        EXPECT_EQ(continue_lit(), c.continue_lit) << c.name;
        EXPECT_EQ(quit_lit(), c.quit_lit) << c.name;
        EXPECT_EQ(sim::presents.size(), 1u) << c.name << ": the panel is shown once";
    }
}

struct click_case {
    const char* name;
    int lives;
    pointer_step click;
    bool chose;
    game_over_choice choice;
};

const click_case click_cases[] = {
    {"continue", 0, {400, 360, 1}, true, game_over_choice::continue_play},
    {"quit", 0, {400, 390, 1}, true, game_over_choice::quit},
    {"quit with lives", 1, {400, 390, 1}, true, game_over_choice::quit},
    {"covered continue with lives", 1, {400, 360, 1}, false, game_over_choice::quit},
    {"continue rim", 0, {330, 360, 1}, false, game_over_choice::quit},
    {"quit with the right button", 0, {400, 390, 2}, false, game_over_choice::quit},
    {"continue with two buttons", 0, {400, 360, 3}, false, game_over_choice::quit},
    {"below quit", 0, {400, 404, 1}, false, game_over_choice::quit},
    {"zero-length click on continue",
     0,
     {400, 360, clicked},
     true,
     game_over_choice::continue_play},
    {"zero-length click on quit", 2, {400, 390, clicked}, true, game_over_choice::quit},
    {"zero-length click on the covered continue",
     2,
     {400, 360, clicked},
     false,
     game_over_choice::quit},
};

TEST(game_over, clicks) {
    for (const click_case& c : click_cases) {
        sim::fresh_game(7, c.lives);
        const game_over_run r = run_game_over({c.click});
        EXPECT_EQ(r.chose, c.chose) << c.name;
        if (c.chose) {
            EXPECT_EQ(r.choice, c.choice) << c.name;
        }
        if (c.chose && c.choice == game_over_choice::quit) {
            EXPECT_EQ(sim::waits.back().ms, 11) << c.name << ": 11 ms before the end";
        }
        if (c.chose && c.choice == game_over_choice::continue_play) {
            EXPECT_TRUE(sim::playfield_clean(buffer)) << c.name;
        }
    }
}

// The message as the font draws it on the bare board.
bool message_shows(int at_level) {
    const std::string text = "Gra zakonczona na poziomie " + std::to_string(at_level) + " ";
    const int w = text_length(hud_font, text.c_str()), h = text_height(hud_font);
    BITMAP* expected = create_bitmap(w, h);
    clear_to_color(expected, color_board);
    textprintf_ex(expected, hud_font, 0, 0, color_text, -1, "%s", text.c_str());
    bool same = true;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            same = same && getpixel(buffer, game_over_message_at.x + x,
                                    game_over_message_at.y + y) == getpixel(expected, x, y);
        }
    }
    destroy_bitmap(expected);
    return same;
}

// The region is on `bmp` pixel for pixel (an opaque picture).
bool shows_opaque(BITMAP* bmp, const region& r, int x, int y, int columns) {
    for (int dy = 0; dy < r.h; ++dy) {
        for (int dx = 0; dx < columns; ++dx) {
            if (getpixel(bmp, x + dx, y + dy) != getpixel(sprites, r.x + dx, r.y + dy)) {
                return false;
            }
        }
    }
    return true;
}

TEST(game_over, panel_at_levels_19_and_20_with_and_without_lives) {
    const struct {
        int level, lives;
        bool champion;
    } cases[] = {{19, 0, false}, {20, 0, true}, {19, 2, false}, {123, 1, true}};
    for (const auto& c : cases) {
        sim::fresh_game(c.level, c.lives);
        run_game_over({{700, 500, 0}});
        EXPECT_EQ(
            sim::shows(buffer, game_over_banner, game_over_banner_at.x, game_over_banner_at.y),
            !c.champion)
            << c.level;
        EXPECT_EQ(shows_opaque(buffer, champion_panel, champion_panel_at.x, champion_panel_at.y,
                               champion_panel.w),
                  c.champion)
            << c.level;
        EXPECT_TRUE(message_shows(c.level)) << c.level;
        const bool continue_shown =
            shows_opaque(buffer, end_buttons, end_buttons_at.x, end_buttons_at.y, end_buttons.w);
        EXPECT_EQ(continue_shown, c.lives == 0) << c.level;
        if (c.lives > 0) {
            for (int y = continue_cover.y1; y <= continue_cover.y2; ++y) {
                for (int x = continue_cover.x1; x <= continue_cover.x2; ++x) {
                    ASSERT_EQ(getpixel(buffer, x, y), color_board);
                }
            }
        }
        EXPECT_EQ(lives, c.lives);
        // The screen shows what buffer holds, and the status bar is left as it was.
        EXPECT_EQ(getpixel(screen, 400, 330), getpixel(buffer, 400, 330));
    }
}

TEST(game_over, a_press_held_from_before_the_screen_counts_after_a_release) {
    sim::fresh_game(7, 0);
    sim::mouse(400, 300, 1); // the press that missed the last marker, still held
    game_over_choice choice = game_over_choice::quit;
    int passes = 0;
    const bool stopped = sim::run([&] { choice = game_over_screen(); },
                                  [&](int ms) {
                                      if (ms != game_over_poll_ms) {
                                          return;
                                      }
                                      ++passes;
                                      if (passes == 2) {
                                          sim::mouse(400, 360, 1); // dragged onto continue
                                      } else if (passes == 20) {
                                          sim::mouse(400, 360, 0);
                                      } else if (passes == 21) {
                                          sim::mouse(400, 360, 1);
                                      } else if (passes > 21) {
                                          throw sim::stop{};
                                      }
                                  });
    EXPECT_FALSE(stopped) << "continue counts once pressed anew";
    EXPECT_EQ(choice, game_over_choice::continue_play);
    EXPECT_EQ(passes, 21) << "and not a pass earlier";
    EXPECT_TRUE(continue_lit()) << "the held pointer still lights the button";
}

TEST(game_over, escape_held_with_the_button_held_on_continue_waits_for_the_player) {
    sim::fresh_game(7, 0, 3);
    sim::escape(true);
    sim::mouse(400, 360, 1);
    int presses = 0;
    sim::run(run_levels, [&](int ms) {
        if (sim::clock_ms >= 3000) {
            throw sim::stop{};
        }
        // Once a second the player lets go and presses continue again.
        if (ms == game_over_poll_ms && sim::clock_ms % 1000 < game_over_poll_ms) {
            sim::mouse(400, 360, 0);
            sim::mouse(400, 360, 1);
            ++presses;
        }
    });
    EXPECT_EQ(presses, 2);
    // One panel at the start and one after each new press: play goes at the player's pace.
    EXPECT_EQ(sim::presents.size(), 3u);
    for (const sim::screen_blit& p : sim::presents) {
        EXPECT_EQ(p.rows, screen_h);
    }
}

TEST(game_over, escape_and_close_requests_are_not_read_here) {
    sim::fresh_game(7, 0);
    sim::escape(true);
    on_close_button();
    const game_over_run r = run_game_over({{700, 500, 0}}, 200);
    EXPECT_FALSE(r.chose);
    EXPECT_EQ(sim::presents.size(), 1u);
}

TEST(game_over, continue_resumes_on_a_clean_board_with_no_life) {
    sim::fresh_game(7, 0, 31);
    int tops = 0;
    bool missed = false;
    sim::run(run_levels, [&](int ms) {
        if (ms == route_draw_delay_ms) {
            ++tops;
            EXPECT_TRUE(sim::playfield_clean(buffer)) << "top " << tops;
            EXPECT_EQ(lives, 0);
            EXPECT_EQ(level, 7);
            EXPECT_EQ(route_length, 8);
            if (tops == 2) {
                sim::mouse(0, 0, 0);
            }
        } else if (ms == trace_poll_ms && tops == 1 && !missed) {
            sim::press_finish_marker();
            missed = true;
        } else if (ms == miss_blink_frame_ms) {
            sim::mouse(0, 0, 0); // let go of the missed marker
        } else if (ms == game_over_poll_ms) {
            sim::mouse(400, 360, 1);
        } else if (ms == trace_poll_ms && tops == 2) {
            // Nothing of the panel is left to be taken for a marker.
            for (int y = playfield.y1; y <= playfield.y2; ++y) {
                for (int x = playfield.x1; x <= playfield.x2; ++x) {
                    const int p = getpixel(route_snapshot, x, y);
                    ASSERT_TRUE(p == color_board || p == color_backdrop) << x << "," << y;
                }
            }
            throw sim::stop{};
        }
    });
    EXPECT_EQ(tops, 2);
}

TEST(game_over, after_a_close_request_every_continue_comes_back_after_its_route) {
    sim::fresh_game(3, 0, 17);
    on_close_button();
    int entries = 0;
    std::vector<size_t> presents_at_entry;
    sim::run(run_levels, [&](int ms) {
        if (ms == trace_poll_ms) {
            ADD_FAILURE() << "play resumed after a close request";
            throw sim::stop{};
        }
        if (ms == route_draw_delay_ms) {
            sim::mouse(0, 0, 0);
        }
        if (ms == game_over_poll_ms) {
            if (sim::waits.size() < 2 ||
                sim::waits[sim::waits.size() - 2].ms != game_over_poll_ms) {
                ++entries;
                presents_at_entry.push_back(sim::presents.size());
                if (entries == 3) {
                    throw sim::stop{};
                }
            }
            sim::mouse(400, 360, 1);
        }
    });
    EXPECT_EQ(entries, 3);
    // Each entry follows one present of a new route and the panel's own present.
    ASSERT_EQ(presents_at_entry.size(), 3u);
    EXPECT_EQ(presents_at_entry[0], 2u);
    EXPECT_EQ(presents_at_entry[1], 4u);
    EXPECT_EQ(presents_at_entry[2], 6u);
}

} // namespace
