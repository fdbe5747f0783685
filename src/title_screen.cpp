// The title screen: the panel, the credit line and the Start button that begins play.
#include "globals.h"
#include "routines.h"

namespace {

// The Start button's inner frame, lit or at rest.
void draw_start_inner_frame(int color) {
    begin_screen_draw();
    rect(window_picture, start_inner_frame.x1, start_inner_frame.y1, start_inner_frame.x2,
         start_inner_frame.y2, color);
    end_screen_draw(start_inner_frame);
}

// The whole Start button at rest, straight onto the window.
void draw_start_button() {
    begin_screen_draw();
    rect(window_picture, start_outer_frame.x1, start_outer_frame.y1, start_outer_frame.x2,
         start_outer_frame.y2, color_backdrop);
    rect(window_picture, start_inner_frame.x1, start_inner_frame.y1, start_inner_frame.x2,
         start_inner_frame.y2, color_board);
    textprintf_ex(window_picture, hud_font, start_label_at.x, start_label_at.y, color_text, -1,
                  "%s", start_label);
    end_screen_draw(start_outer_frame);
}

} // namespace

// Show the title, wait for a left click on Start, then compose the board for the first level.
void title_screen() {
    offer_close_control(false);
    blit(sprites, buffer, title_panel.x, title_panel.y, title_panel_at.x, title_panel_at.y,
         title_panel.w, title_panel.h);
    textprintf_ex(buffer, hud_font, credit_at.x, credit_at.y, color_accent, color_black, "%s",
                  credit_text);
    present(0, screen_h);
    rest(title_pause_ms);
    show_pointer();
    if (pointer_can_be_placed()) {
        place_pointer(title_pointer_at);
    }
    draw_start_button();
    forget_earlier_clicks();
    pointer_targets = {false, &start_hover_zone, 1};
    int hover = 0;
    for (;;) {
        poll_pointer();
        const bool on_button = in_zone(start_hover_zone, pointer_x, pointer_y);
        if (on_button) {
            if (hover == 0) {
                draw_start_inner_frame(color_accent);
            }
            hover = 1;
        }
        if (!in_zone(start_outer_frame, pointer_x, pointer_y)) {
            if (hover != 0) { // at rest it is already drawn so: drawing it again costs alone
                draw_start_inner_frame(color_board);
            }
            hover = 0;
        }
        if (on_button && pointer_buttons == 1) {
            break;
        }
        rest(title_poll_ms);
    }
    rest(title_leave_ms);
    set_up_board();
}
