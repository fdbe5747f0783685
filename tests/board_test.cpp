// The board picture, the cell tables, the pointer's cell and the presses the pointer reports.
#include "sim.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct pointer_case {
    int x, y;
    int cell; // expected hovered_cell; 77 (the value before the poll) means unchanged
};

// Corners of the grid, the column and row borders, and the places that name no cell.
const pointer_case pointer_cases[] = {
    {16, 26, 1},    {784, 26, 11},  {16, 574, 78},  {784, 574, 88}, {84, 100, 12},  {85, 100, 13},
    {714, 100, 21}, {715, 100, 22}, {100, 94, 2},   {100, 95, 13},  {100, 514, 68}, {100, 515, 79},
    {15, 300, 77},  {785, 300, 77}, {300, 25, 77},  {300, 585, 77}, {300, 10, 77},  {5, 5, 77},
    {300, 575, 77}, {300, 584, 77}, {795, 595, 77},
};

TEST(pointer, maps_positions_to_cells) {
    for (const pointer_case& c : pointer_cases) {
        sim::reset();
        hovered_cell = 77;
        sim::mouse(c.x, c.y, 0);
        poll_pointer();
        EXPECT_EQ(hovered_cell, c.cell) << "pointer at " << c.x << "," << c.y;
    }
}

TEST(pointer, copies_all_three_together_and_recomputes_the_cell_every_poll) {
    sim::reset();
    sim::mouse(100, 100, 0);
    poll_pointer();
    EXPECT_EQ(pointer_x, 100);
    EXPECT_EQ(hovered_cell, 13);
    // A press without movement is taken at the next poll, with the position.
    sim::mouse(100, 100, 1);
    poll_pointer();
    EXPECT_EQ(pointer_buttons, 1);
    // An unmoved pointer still has its cell worked out again.
    hovered_cell = 5;
    poll_pointer();
    EXPECT_EQ(hovered_cell, 13);
    // The game works on its copy: the library's state is read only at a poll.
    sim::mouse(700, 500, 0);
    EXPECT_EQ(pointer_x, 100);
    EXPECT_EQ(pointer_buttons, 1);
}

// What one poll must show, after the input that came before it.
struct poll_step {
    std::function<void()> input; // the player and the game between the last poll and this one
    int x, y, buttons;           // pointer_x, pointer_y, pointer_buttons after the poll
};

struct press_carry_case {
    const char* name;
    std::vector<poll_step> polls;
};

const press_carry_case press_carry_cases[] = {
    {"a click between two polls counts once, where it went down",
     {{[] { sim::click(100, 100); }, 100, 100, 1}, {nullptr, 100, 100, 0}}},
    {"a click, then the pointer moved on",
     {{[] {
           sim::click(100, 100);
           sim::mouse(300, 200, 0);
       },
       100, 100, 1},
      {nullptr, 300, 200, 0}}},
    {"two clicks between two polls count once",
     {{[] {
           sim::click(100, 100);
           sim::click(200, 200);
       },
       200, 200, 1},
      {nullptr, 200, 200, 0}}},
    {"a held press counts as the button's state",
     {{[] { sim::mouse(100, 100, 1); }, 100, 100, 1},
      {nullptr, 100, 100, 1},
      {[] { sim::mouse(100, 100, 0); }, 100, 100, 0}}},
    {"a click with the right button held keeps both buttons",
     {{[] {
           sim::mouse(100, 100, 2);
           sim::mouse(100, 100, 3);
           sim::mouse(100, 100, 2);
       },
       100, 100, 3},
      {nullptr, 100, 100, 2}}},
    {"a right-button click is not carried",
     {{[] {
           sim::mouse(100, 100, 2);
           sim::mouse(100, 100, 0);
       },
       100, 100, 0}}},
    {"a press held when the picture changes counts after a release",
     {{[] {
           sim::mouse(100, 100, 1);
           ignore_held_press();
       },
       100, 100, 0},
      {[] { sim::mouse(150, 100, 1); }, 150, 100, 0},
      {[] { sim::mouse(150, 100, 0); }, 150, 100, 0},
      {[] { sim::mouse(150, 100, 1); }, 150, 100, 1}}},
    {"let go and pressed again between two polls after the change",
     {{[] {
           sim::mouse(100, 100, 1);
           ignore_held_press();
           sim::mouse(100, 100, 0);
           sim::mouse(100, 100, 1);
       },
       100, 100, 1}}},
    {"a click before the picture changed counts nowhere",
     {{[] {
           sim::click(100, 100);
           ignore_held_press();
       },
       100, 100, 0}}},
    {"a click before a button appeared counts nowhere, a held one still does",
     {{[] {
           sim::click(100, 100);
           forget_earlier_clicks();
       },
       100, 100, 0},
      {[] {
           sim::mouse(100, 100, 1);
           forget_earlier_clicks();
       },
       100, 100, 1}}},
};

TEST(pointer, presses_between_polls_and_across_a_new_picture) {
    for (const press_carry_case& c : press_carry_cases) {
        sim::reset();
        sim::mouse(10, 10, 0);
        poll_pointer();
        for (size_t i = 0; i < c.polls.size(); ++i) {
            const poll_step& step = c.polls[i];
            if (step.input) {
                step.input();
            }
            poll_pointer();
            EXPECT_EQ(pointer_x, step.x) << c.name << ", poll " << i + 1;
            EXPECT_EQ(pointer_y, step.y) << c.name << ", poll " << i + 1;
            EXPECT_EQ(pointer_buttons, step.buttons) << c.name << ", poll " << i + 1;
        }
    }
}

// The rectangle a text covers when drawn at `at` (its shadow one pixel further).
zone text_box(spot at, const char* text, FONT* f) {
    const int w = text_length(f, text);
    const int h = text_height(f);
    return {at.x, at.y, at.x + w, at.y + h};
}

TEST(board, picture_after_set_up) {
    const zone board_interior{16, 26, 784, 584}; // inside the frame, as the design gives it
    sim::reset();
    set_up_board();
    const zone legend = text_box(legend_at, legend_text, hud_font);
    const zone tag = text_box(maker_tag_at, maker_tag_text, font);
    EXPECT_GE(tag.x1, 632);
    EXPECT_LE(tag.x2, 784);
    int legend_ink = 0, tag_ink = 0;
    for (int y = 0; y < screen_h; ++y) {
        for (int x = 0; x < screen_w; ++x) {
            const int p = getpixel(buffer, x, y);
            const bool on_frame = in_zone(board_frame, x, y) && !in_zone(board_interior, x, y);
            if (on_frame) {
                ASSERT_EQ(p, color_frame) << x << "," << y;
            } else if (in_zone(board_interior, x, y)) {
                ASSERT_EQ(p, color_board) << x << "," << y;
            } else if (in_zone(legend, x, y) && p != color_backdrop) {
                ASSERT_TRUE(p == color_text || p == color_black) << x << "," << y;
                legend_ink += p == color_text;
            } else if (in_zone(tag, x, y) && p != color_backdrop) {
                ASSERT_TRUE(p == color_accent || p == color_black) << x << "," << y;
                tag_ink += p == color_accent;
            } else {
                ASSERT_EQ(p, color_backdrop) << x << "," << y;
            }
        }
    }
    EXPECT_GT(legend_ink, 300);
    EXPECT_GT(tag_ink, 60);
    // "Poziom:" and "Zycia:" end three pixels before the level number and the first life.
    EXPECT_EQ(legend_at.x + text_length(hud_font, "Esc=Wyjscie   S=Start   F=Finisz       Poziom:"),
              level_number_at.x - 3);
    EXPECT_EQ(legend_at.x + text_length(hud_font, "Esc=Wyjscie   S=Start   F=Finisz       Poziom:"
                                                  "        Zycia:"),
              life_icons_at.x - 3);
}

TEST(board, cell_centres) {
    sim::reset();
    set_up_board();
    EXPECT_EQ(cell_x[1], 50);
    EXPECT_EQ(cell_y[1], 60);
    EXPECT_EQ(cell_x[11], 750);
    EXPECT_EQ(cell_x[12], 50);
    EXPECT_EQ(cell_y[12], 130);
    EXPECT_EQ(cell_x[88], 750);
    EXPECT_EQ(cell_y[88], 550);
    // Every centre lies in its own cell as the pointer names it.
    for (int n = 1; n <= cell_count; ++n) {
        sim::mouse(cell_x[n], cell_y[n], 0);
        poll_pointer();
        EXPECT_EQ(hovered_cell, n);
    }
}

} // namespace
