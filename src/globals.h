// Everything the game's routines share: constants of the board, palette and sprite sheet, and
// the global game state (defined once, in globals.cpp).
#pragma once

#include <allegro.h>

#include <atomic>
#include <cstddef>
#include <iterator>

// ---------------------------------------------------------------------------------------------
// Small geometry types
// ---------------------------------------------------------------------------------------------

// A rectangle of the sprite sheet: top-left corner and size in pixels.
struct region {
    int x, y, w, h;
};

// A screen rectangle, both corners inclusive.
struct zone {
    int x1, y1, x2, y2;
};

// A screen position in pixels.
struct spot {
    int x, y;
};

// What a finger's press on the screen shown may be meant for: the marker pixels of buffer, or
// the screen's buttons.
struct finger_targets {
    bool markers;        // the markers drawn in buffer, in any cell within the finger's reach
    const zone* buttons; // the zones where a press counts, `button_count` of them
    int button_count;
};

// True when (x, y) lies in the zone, rim included.
constexpr bool in_zone(const zone& z, int x, int y) {
    return x >= z.x1 && x <= z.x2 && y >= z.y1 && y <= z.y2;
}

// The zone one pixel inside another's rim.
constexpr zone inside(const zone& z) {
    return {z.x1 + 1, z.y1 + 1, z.x2 - 1, z.y2 - 1};
}

// The pixels two sheet regions have in common (an empty zone, x2 < x1, when none).
constexpr zone overlap(const region& a, const region& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y,
            (a.x + a.w < b.x + b.w ? a.x + a.w : b.x + b.w) - 1,
            (a.y + a.h < b.y + b.h ? a.y + a.h : b.y + b.h) - 1};
}

// ---------------------------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------------------------

constexpr int screen_w = 800;                          // window and off-screen bitmaps, pixels
constexpr int screen_h = 600;                          // likewise
constexpr int screen_depth = 16;                       // bits per pixel, 5-6-5
constexpr const char* data_file_name = "elementy.dat"; // opened relative to the working directory
constexpr const char* window_title = "Trasa";          // the window's title bar
constexpr const char* window_instance = "trasa";       // WM_CLASS, as docks and task switchers
constexpr const char* window_class = "Trasa";          // ... and the desktop entry know the game
// A start-up refusal's characters at most: the library's message box holds no more. The folder
// the data file was looked for in takes at most folder_shown of them (page_folder_shown on a
// page, whose note must show the reason after it on a phone's screen), its middle left out, so
// that the reason after it is always there to read.
constexpr size_t refusal_room = 4096;
constexpr const char* refusal_heading = "Trasa cannot start:"; // above the reason, box and page
constexpr size_t folder_shown = 1024;
constexpr size_t page_folder_shown = 120;
// The desktop's scale as X programs read it: Xft.dpi over the dots per inch of a desktop at
// 100 %, each whole multiple of them one more window pixel to a picture pixel's side.
constexpr int desktop_base_dpi = 96;
constexpr int window_scale_limit = 8;  // the largest multiple a desktop setting is taken at
constexpr int enlarged_band_rows = 25; // picture rows enlarged onto the window at a time
constexpr int window_look_ms = 100;    // how often the window's size is looked at, at most

// ---------------------------------------------------------------------------------------------
// Palette: raw 16-bit pixel values, 5-6-5
// ---------------------------------------------------------------------------------------------

constexpr int color_level = 0xFFFF;     // white: level number digits
constexpr int color_text = 0x8410;      // mid grey: legend, "start" label, game-over message
constexpr int color_accent = 0x0410;    // teal: credit line, lit Start frame, maker tag
constexpr int color_backdrop = 0x0228;  // dark teal: status bar, margins, route lines
constexpr int color_board = 0x0104;     // very dark teal: board interior and playfield clears
constexpr int color_frame = 0x3646;     // green: board frame
constexpr int color_highlight = 0x030C; // mid teal: lit game-over button
constexpr int color_black = 0x0000;     // first clear, shadows, credit background, button unlight
constexpr int color_mask = 0xF81F;      // the library's transparent pixel at 16 bpp (magenta)

// An 8-bit colour: red, green and blue, 0 to 255.
struct rgb8 {
    int r, g, b;
};

// The colour a screen of more bits shows a 16-bit pixel in, each part's high bits repeated into
// its low ones: the data tools draw the sheet in it, and the layout hands it to the page and the
// tests.
constexpr rgb8 shown_color(int pixel) {
    const int r = pixel >> 11 & 31, g = pixel >> 5 & 63, b = pixel & 31;
    return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

// ---------------------------------------------------------------------------------------------
// Data file objects, by position
// ---------------------------------------------------------------------------------------------

// An object of the data file that the game addresses by its position.
struct data_object {
    int kind;         // DAT_BITMAP, DAT_SAMPLE or DAT_FONT
    const char* name; // what the checker's report calls it
    const char* part; // the file the build makes it from (tools/make_data), in the parts folder
};
// The game's objects in the order it addresses them: the game, the walk, the checker, the build
// of the data file and the tests all read this table. A new sound is a row here, a constant
// below, its maker in tools/make_data.cpp and the call that plays it; every data file must then
// hold the new object, players' own files too (docs/data-file.md).
constexpr data_object data_objects[] = {{DAT_BITMAP, "sprite sheet", "sheet.bmp"},
                                        {DAT_SAMPLE, "sound_hit", "hit.wav"},
                                        {DAT_SAMPLE, "sound_miss", "miss.wav"},
                                        {DAT_SAMPLE, "sound_bonus", "bonus.wav"},
                                        {DAT_SAMPLE, "sound_level_done", "level_done.wav"},
                                        {DAT_FONT, "font", "font.bmp"}};
constexpr int data_object_count = static_cast<int>(std::size(data_objects)); // the game needs
constexpr int object_sprites = 0;   // bitmap: the sprite sheet
constexpr int sound_hit = 1;        // sample: a marker clicked in order
constexpr int sound_miss = 2;       // sample: a wrong cell clicked
constexpr int sound_bonus = 3;      // sample: a bonus life awarded
constexpr int sound_level_done = 4; // sample: the route completed
constexpr int object_font = 5;      // font: every text but the maker tag
// The most a data file may hold, unpacked, and so the largest file the game opens: a stream at
// that bound packed whole, a byte of flags coming with every eight, after the magic. The page
// refuses a larger one before it arrives.
constexpr size_t data_stream_max_bytes = size_t{16} << 20;
constexpr size_t data_file_max_bytes = data_stream_max_bytes / 8 * 9 + 8;
// The font's glyphs: the characters of the game's texts, ASCII 32 to 126, each of one size.
constexpr int font_first_char = 32;
constexpr int font_last_char = 126;
constexpr int glyph_width = 8;   // pixels: every place after the legend assumes the font so
constexpr int glyph_height = 16; // pixels
constexpr int sheet_min_w = 608; // the regions below reach column 607
constexpr int sheet_min_h = 280; // ... and row 279

// Every sample plays once at full volume, centred, at its own speed.
constexpr int sound_volume = 255;
constexpr int sound_pan = 127;
constexpr int sound_frequency = 1000; // per mille of the sample's own rate
constexpr int sound_loop = 0;         // play once
constexpr int mixer_volume = 255;     // digital and MIDI output, both at maximum
// The sound output's queue on ALSA: two periods of 64 frames at 44.1 kHz (1.5 ms each, at
// whatever rate the output runs), each written as soon as the device has room for it by the
// game's own writer; each time the device runs dry the periods double, up to 1,024 frames
// (23 ms), and after a quiet spell they halve again. The library's own output holds every
// sound back 116 ms.
constexpr int sound_periods = 2;
constexpr int sound_period_frames = 64;        // the first queue's, and each mixed period's
constexpr int sound_period_most_frames = 1024; // the longest queue's
// A queue made longer by the device running dry is halved again after this long with no
// underrun, once only silence is queued; each halving the device then does not keep doubles it.
constexpr int sound_quiet_spell_ms = 10000;
constexpr int sound_quiet_spell_most_ms = 160000;
constexpr size_t sound_writer_stack_bytes = 256 * 1024; // the writer's stack: it only mixes
constexpr int sound_writer_priority = 10; // real-time (SCHED_FIFO) at most, where it is granted
// A device that has taken this long of sound without once making the writer wait keeps no time
// of its own (ALSA's null device, a file). There the writer sleeps once for this many mixed
// periods and then mixes them in a row: each sound lands within 5.8 ms of its moment at
// 44.1 kHz, for a quarter of the writer's wakes.
constexpr int sound_timeless_after_ms = 100;
constexpr int sound_timeless_burst_periods = 4;
constexpr int sound_period_rate = 44100;  // Hz, the rate the frames are counted at
constexpr int sound_default_rate = 44100; // Hz, the library's ALSA output unless set otherwise
// Sounds the ALSA output keeps a copy of at its own rate, where the mixer cannot step through
// them exactly at it (22,050 Hz at 48 kHz); longer ones play as they are.
constexpr int sound_fitted_most = 8;
constexpr unsigned long sound_fitted_longest_frames = 10UL * 1024 * 1024;

// ---------------------------------------------------------------------------------------------
// Sprite sheet regions
// ---------------------------------------------------------------------------------------------

constexpr region start_marker{0, 0, 33, 33};        // masked, first route cell
constexpr region finish_marker{33, 0, 33, 33};      // masked, last route cell
constexpr region waypoint_marker{66, 0, 30, 30};    // masked, every other route cell
constexpr region blink_waypoint{66, 0, 28, 28};     // masked, first frame of the miss blink
constexpr region blink_marker{95, 0, 28, 28};       // masked, second frame of the miss blink
constexpr region life_icon{95, 33, 16, 14};         // masked, one per life in the status bar
constexpr region title_panel{235, 0, 335, 120};     // opaque, title screen
constexpr region miss_banner{0, 140, 230, 30};      // masked, after a wrong click
constexpr region level_banner{0, 168, 220, 30};     // masked, after a completed route
constexpr region game_over_banner{2, 240, 230, 40}; // masked, game-over heading
constexpr region champion_panel{232, 132, 376, 76}; // opaque, game-over heading from level 20
constexpr region end_buttons{233, 210, 130, 50};    // opaque, continue above quit

// Two pairs of regions share pixels, which every picture leaves transparent, so that neither
// shows a piece of the other: a column of the waypoint and the blink frame, two rows of the
// banners.
constexpr zone shared_marker_column = overlap(waypoint_marker, blink_marker); // 95, rows 0-27
constexpr zone shared_banner_rows = overlap(miss_banner, level_banner);       // 168-169, 0-219

// Markers are drawn this far left of and above their cell's centre.
constexpr int end_marker_offset = 17;      // start and finish markers
constexpr int waypoint_marker_offset = 15; // waypoints and both blink frames

// ---------------------------------------------------------------------------------------------
// Board and cell grid
// ---------------------------------------------------------------------------------------------

constexpr int cell_size = 70;    // grid pitch; also the side of the square restored on a hit
constexpr int grid_columns = 11; // cells per row
constexpr int grid_rows = 8;     // rows of cells
constexpr int cell_count = grid_columns * grid_rows; // cells 1 to 88; 0 names no cell
constexpr int route_slots = cell_count; // a route holds a cell once at most, so 88 at most
constexpr int cell_x0 = 50;             // centre of column 0 (fixed, not from cell_size)
constexpr int cell_y0 = 60;             // centre of row 0 (likewise)

constexpr zone board_frame{15, 25, 785, 585}; // one-pixel outline in color_frame
constexpr zone playfield{17, 27, 783, 583};   // wiped before every new route
constexpr spot board_fill_seed{50, 50};       // any point of the interior
constexpr zone grid_zone{16, 26, 784, 574};   // where the pointer names a cell
constexpr zone click_zone{21, 31, 779, 579};  // where a press can count at all
constexpr int grid_left = board_frame.x1;     // columns are counted from the frame's left
constexpr int grid_top = board_frame.y1;      // ... and rows from its top

// Status bar
constexpr const char* legend_text =
    "Esc=Wyjscie   S=Start   F=Finisz       Poziom:        Zycia:     ";
constexpr spot legend_at{19, 6}; // text; its shadow one pixel right and down
// The release, as the build hands it in from the one record of releases (debian/changelog).
constexpr const char* game_version = TRASA_VERSION;
constexpr const char* maker_tag_text = "Trasa - wersja " TRASA_VERSION;
constexpr spot maker_tag_at{632, 8};    // built-in 8 x 8 font, shadowed likewise
constexpr spot level_number_at{390, 6}; // two character cells, opaque background
constexpr int widest_padded_level = 9;  // levels up to this get a leading blank
constexpr spot life_icons_at{502, 7};   // first icon; the rest follow to the right
constexpr int life_icon_pitch = 16;     // neighbouring icons touch
// Erased when icon 0 is lost (shifted by the pitch for the others): the icon and one pixel more
// to its right and below.
constexpr zone lost_life_box{life_icons_at.x, life_icons_at.y, life_icons_at.x + life_icon.w,
                             life_icons_at.y + life_icon.h};

// ---------------------------------------------------------------------------------------------
// Level loop
// ---------------------------------------------------------------------------------------------

constexpr int lives_at_start = 3;
constexpr int route_length_at_start = 2;
constexpr int bonus_level_step = 5;           // a bonus life on levels 1 + 5k (6, 11, 16, ...)
constexpr int route_draw_delay_ms = 200;      // pause before a route appears
constexpr int trace_poll_ms = 1;              // one tracing pass
constexpr int miss_blinks = 5;                // two frames each
constexpr int miss_blink_frame_ms = 150;      // each blink frame
constexpr int miss_banner_ms = 1500;          // banner shown before the retry
constexpr int level_done_pause_ms = 500;      // route shown complete before the banner
constexpr int level_banner_ms = 1500;         // banner shown
constexpr int level_clear_pause_ms = 500;     // cleared board shown before the next route
constexpr int hit_present_rows = 580;         // rows 0 to 579 presented after a hit
constexpr int finger_reach_limit = cell_size; // pixels: no finger's press is taken further
// After a completed route, everything from the board frame down is presented: the status bar
// keeps the old level number until the next route.
constexpr int level_present_top = board_frame.y1;
constexpr spot miss_banner_at{290, 290};
constexpr spot level_banner_at{290, 220};

// ---------------------------------------------------------------------------------------------
// Title screen
// ---------------------------------------------------------------------------------------------

constexpr spot title_panel_at{230, 180};
constexpr const char* credit_text = "Klikaj znaczniki po kolei, od S do F";
constexpr spot credit_at{254, 342};                   // centred under the panel, above the button
constexpr int title_pause_ms = 1500;                  // title shown before the button appears
constexpr int title_poll_ms = 50;                     // one pass of the Start-button loop
constexpr int title_leave_ms = 50;                    // pause after the Start click
constexpr spot title_pointer_at{500, 400};            // pointer placed right of the button
constexpr zone start_outer_frame{368, 398, 440, 421}; // drawn; leaving it puts Start to rest
constexpr zone start_inner_frame{370, 400, 438, 419}; // drawn: at rest or lit
constexpr const char* start_label = "start";
constexpr spot start_label_at{385, 403};
constexpr zone start_hover_zone = inside(start_outer_frame); // lights Start; the only click place

// ---------------------------------------------------------------------------------------------
// Game-over screen
// ---------------------------------------------------------------------------------------------

constexpr spot game_over_banner_at{290, 250};
constexpr int champion_level = 20; // from this level on the champion panel shows
constexpr spot champion_panel_at{210, 220};
constexpr const char* game_over_format = "Gra zakonczona na poziomie %d ";
constexpr spot game_over_message_at{286, 320};
constexpr spot end_buttons_at{330, 350};
constexpr zone continue_outer_zone{330, 350, 455, 372};     // the quit light goes out here
constexpr zone quit_outer_zone{330, 377, 455, 404};         // the quit light stays here
constexpr zone continue_zone = inside(continue_outer_zone); // lights and clicks continue
constexpr zone quit_zone = inside(quit_outer_zone);         // lights and clicks quit
// Where a finger's press is taken for a button with no life left; quit_zone alone otherwise.
constexpr zone end_button_zones[] = {continue_zone, quit_zone};
// Hides continue while lives remain: its outer zone and the row below it.
constexpr zone continue_cover{continue_outer_zone.x1, continue_outer_zone.y1,
                              continue_outer_zone.x2, continue_outer_zone.y2 + 1};
constexpr spot continue_seed{330, 360}; // flood-fill seeds of the two buttons
constexpr spot quit_seed{330, 380};
constexpr int game_over_poll_ms = 11; // one pass of the button loop
constexpr int quit_delay_ms = 11;     // pause before the program ends

// ---------------------------------------------------------------------------------------------
// Shared game state
// ---------------------------------------------------------------------------------------------

// Lives left, 0 or more in play (below 0 only between a miss and the game-over screen's clamp);
// play_game sets 3, the level loop adds a bonus life and takes one per miss.
extern int lives;
// The current level, from 1; play_game sets 1, the level loop adds 1 per completed route.
extern int level;
// Cells in the current route, 2 to cell_count; play_game sets 2, the level loop adds 1 per
// completed route up to cell_count.
extern int route_length;
// The route's cells in click order, slots 0 to route_length - 1; prepare_level deals them.
extern int route[route_slots];
extern int cell_x[cell_count + 1]; // centre x of cells 1 to 88 (slot 0 unused); set_up_board
extern int cell_y[cell_count + 1]; // centre y of cells 1 to 88 (slot 0 unused); set_up_board
extern int pointer_x;       // pointer x in picture pixels at the last poll; poll_pointer only
extern int pointer_y;       // pointer y in picture pixels at the last poll; poll_pointer only
extern int pointer_buttons; // mouse button bits at the last poll, 1 = left alone; poll_pointer
// The cell (1 to 88) under the pointer at the last poll that found it in grid_zone: it keeps
// that value while the pointer is elsewhere, and is 0 until the pointer first enters the grid.
extern int hovered_cell;
extern std::atomic<int> close_requested; // 1 once the close button was pressed; on_close_button
extern DATAFILE* game_data;              // the loaded data file; init_game
extern BITMAP* buffer;         // 800 x 600 picture where all drawing is composed; init_game
extern BITMAP* route_snapshot; // buffer with the route's lines and no markers; draw_route
extern BITMAP* sprites;        // the sprite sheet, object 0 of game_data; init_game
extern FONT* hud_font;         // font of every text but the maker tag, object 5; init_game
// Window pixels along each side of one picture pixel, from 1: the desktop's scale where the
// window fits the screen at it, else the largest that fits (init_game); while the window
// manager has made the window larger (full screen), the largest multiple that fits it
// (follow_window).
extern int window_scale;
// Where the picture's top-left corner is in the window, window pixels: (0, 0), or centred in a
// window made larger than the picture; follow_window.
extern spot picture_at;
// The picture as the window shows it, 800 x 600, which every draw onto the window goes to: the
// window itself at scale 1, else a copy that is shown enlarged (init_game; follow_window while
// the window is larger than the picture).
extern BITMAP* window_picture;
// What a finger's press is taken for on the screen now shown; each screen as it begins.
extern finger_targets pointer_targets;
