// The game-over screen: the level reached, the continue and quit buttons and their highlights.
#include "globals.h"
#include "routines.h"

namespace {

bool continue_lit = false; // the continue button's background is color_highlight on the window
bool quit_lit = false;     // the quit button's, likewise; both black as the panel is shown

// Light a button (color_highlight) or put it out (black) by filling its background on the window.
// A fill in the colour the background already has would change nothing on the window, and only
// cost the drawing (under Wine, most of a processor at every pass of the loop): it is not made.
void fill_button(const spot& seed, int color) {
    bool& lit = seed.x == quit_seed.x && seed.y == quit_seed.y ? quit_lit : continue_lit;
    if (lit == (color == color_highlight)) {
        return;
    }
    lit = color == color_highlight;
    begin_screen_draw();
    floodfill(window_picture, seed.x, seed.y, color);
    end_screen_draw({end_buttons_at.x, end_buttons_at.y, end_buttons_at.x + end_buttons.w - 1,
                     end_buttons_at.y + end_buttons.h - 1});
}

// Compose the panel in buffer and show it once; the button loop never copies buffer again.
void draw_game_over_panel() {
    clear_playfield();
    masked_blit(sprites, buffer, game_over_banner.x, game_over_banner.y, game_over_banner_at.x,
                game_over_banner_at.y, game_over_banner.w, game_over_banner.h);
    if (level >= champion_level) {
        blit(sprites, buffer, champion_panel.x, champion_panel.y, champion_panel_at.x,
             champion_panel_at.y, champion_panel.w, champion_panel.h);
    }
    textprintf_ex(buffer, hud_font, game_over_message_at.x, game_over_message_at.y, color_text, -1,
                  game_over_format, level);
    blit(sprites, buffer, end_buttons.x, end_buttons.y, end_buttons_at.x, end_buttons_at.y,
         end_buttons.w, end_buttons.h);
    if (lives > 0) {
        rectfill(buffer, continue_cover.x1, continue_cover.y1, continue_cover.x2, continue_cover.y2,
                 color_board);
    }
    present(0, screen_h);
    continue_lit = quit_lit = false;
}

// Put the highlights right for this pointer position; `hover` says a light was just made.
void update_highlights(bool& hover) {
    const int x = pointer_x;
    const int y = pointer_y;
    if (lives == 0 && in_zone(continue_zone, x, y)) {
        if (!hover) {
            fill_button(continue_seed, color_highlight);
        }
        hover = true;
    }
    if (in_zone(quit_zone, x, y)) {
        if (!hover) {
            fill_button(quit_seed, color_highlight);
        }
        hover = true;
    }
    if (in_zone(continue_outer_zone, x, y)) {
        fill_button(quit_seed, color_black);
        hover = false;
        return;
    }
    if (lives == 0) {
        if (hover) {
            fill_button(continue_seed, color_black);
        }
        hover = false;
    }
    const bool in_button_column = x >= quit_outer_zone.x1 && x <= quit_outer_zone.x2;
    if (!in_button_column || y < quit_outer_zone.y1) {
        fill_button(quit_seed, color_black);
        hover = false;
    } else if (y > quit_outer_zone.y2) {
        if (hover) {
            fill_button(quit_seed, color_black);
        }
        hover = false;
    }
}

} // namespace

// Entered on Escape, a close request or the last life lost; the two buttons are the only ways out.
game_over_choice game_over_screen() {
    offer_close_control(false);
    if (lives <= 0) {
        lives = 0;
    }
    draw_game_over_panel();
    ignore_held_press();
    pointer_targets = lives == 0 ? finger_targets{false, end_button_zones,
                                                  static_cast<int>(std::size(end_button_zones))}
                                 : finger_targets{false, &quit_zone, 1};
    bool hover = false;
    for (;;) {
        poll_pointer();
        update_highlights(hover);
        if (pointer_buttons == 1) {
            if (lives == 0 && in_zone(continue_zone, pointer_x, pointer_y)) {
                clear_playfield();
                return game_over_choice::continue_play;
            }
            if (in_zone(quit_zone, pointer_x, pointer_y)) {
                rest(quit_delay_ms);
                return game_over_choice::quit;
            }
        }
        rest(game_over_poll_ms);
    }
}
