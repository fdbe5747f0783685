// The level loop: deal a route, judge every press on it, and play hits, misses and completions.
#include "globals.h"
#include "routines.h"

namespace {

// How a route attempt ended: the loop deals a new route, or the game-over screen takes over.
enum class trace_end { new_route, game_over };

// A correct press: erase its marker from buffer (the lines beneath come back) and show it.
void score_hit(int& progress) {
    const int cell = route[progress];
    play_sound(sound_hit);
    const int x = cell_x[cell] - end_marker_offset;
    const int y = cell_y[cell] - end_marker_offset;
    blit(route_snapshot, buffer, x, y, x, y, cell_size, cell_size);
    ++progress;
    present(0, hit_present_rows);
}

// A wrong press: a life, the expected cell blinked, the banner. True when no life was left.
bool take_miss(int expected_cell) {
    --lives;
    if (lives >= 0) {
        const int shift = life_icon_pitch * lives;
        rectfill(buffer, lost_life_box.x1 + shift, lost_life_box.y1, lost_life_box.x2 + shift,
                 lost_life_box.y2, color_backdrop);
    }
    play_sound(sound_miss);
    const int x = cell_x[expected_cell] - waypoint_marker_offset;
    const int y = cell_y[expected_cell] - waypoint_marker_offset;
    for (int blink = 0; blink < miss_blinks; ++blink) {
        masked_to_screen(blink_waypoint, x, y);
        rest(miss_blink_frame_ms);
        masked_to_screen(blink_marker, x, y);
        rest(miss_blink_frame_ms);
    }
    clear_playfield();
    masked_to_screen(miss_banner, miss_banner_at.x, miss_banner_at.y);
    if (lives < 0) {
        lives = 0;
        return true;
    }
    rest(miss_banner_ms);
    return false;
}

// The last marker was hit: the banner, a cleared board, and the next level's longer route.
void complete_route() {
    play_sound(sound_level_done);
    rest(level_done_pause_ms);
    masked_to_screen(level_banner, level_banner_at.x, level_banner_at.y);
    rest(level_banner_ms);
    clear_playfield();
    present(level_present_top, screen_h - level_present_top);
    rest(level_clear_pause_ms);
    // No route can hold a cell twice, so from level 88 on every route covers the whole board.
    if (route_length < cell_count) {
        ++route_length;
    }
    ++level;
}

// Follow the pointer once a millisecond until the route is done, missed, or play is left (where
// the platform can, asleep while nothing is done).
trace_end trace_route(bool& bonus_given) {
    int progress = 0;
    pointer_targets = {true, nullptr, 0};
    offer_close_control(true);
    poll_pointer();
    if (close_requested) {
        return trace_end::game_over;
    }
    for (;;) {
        if (pointer_buttons == 1 && marker_pixel_at(pointer_x, pointer_y)) {
            if (hovered_cell != route[progress]) {
                return take_miss(route[progress]) ? trace_end::game_over : trace_end::new_route;
            }
            score_hit(progress);
        }
        if (progress == route_length) {
            complete_route();
            bonus_given = false;
            return trace_end::new_route;
        }
        rest_until_input(trace_poll_ms);
        if (escape_down()) {
            clear_playfield(); // Escape may be up again by the next test, and a route follows
            return trace_end::new_route;
        }
        poll_pointer();
        if (close_requested) {
            return trace_end::game_over;
        }
    }
}

} // namespace

// Level set-up and tracing, over and over, until the game-over screen's quit button.
int run_levels() {
    // False from a completed route until the level it leads to has given its bonus life, so that
    // a level gives it once however many routes it deals; level 1 gives none.
    bool bonus_given = true;
    for (;;) {
        if (escape_down()) {
            if (game_over_screen() == game_over_choice::quit) {
                return 0;
            }
            continue;
        }
        if (level % bonus_level_step == 1 && !bonus_given) {
            ++lives;
            play_sound(sound_bonus);
            bonus_given = true;
        }
        prepare_level();
        draw_route();
        present(0, screen_h);
        ignore_held_press();
        if (escape_down()) {
            clear_playfield();
            continue;
        }
        if (trace_route(bonus_given) == trace_end::game_over &&
            game_over_screen() == game_over_choice::quit) {
            return 0;
        }
    }
}
