// check-data: checks a data file against everything the game needs of it and prints a report.
// usage: check-data FILE.dat   (exit status 0 when the file suits the game, 1 when it does not,
//                              2 when it cannot be read or checked at all)
//        check-data --layout  (the regions, places, zones and palette the game uses, as JSON)
#include "globals.h"
#include "routines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int violations = 0;

// One line of the report; a violation makes the exit status 1.
void report(bool ok, const std::string& text) {
    std::printf("  %s %s\n", ok ? "ok  " : "FAIL", text.c_str());
    violations += ok ? 0 : 1;
}

struct masked_region {
    const char* name;
    region where;
    bool clicked;      // a marker: every opaque pixel must count for a click
    int min_clickable; // pixels
};

const masked_region masked_regions[] = {
    {"start_marker", start_marker, true, 300},
    {"finish_marker", finish_marker, true, 300},
    {"waypoint_marker", waypoint_marker, true, 200},
    {"blink_marker", blink_marker, false, 0},
    {"life_icon", life_icon, false, 0},
    {"miss_banner", miss_banner, false, 0},
    {"level_banner", level_banner, false, 0},
    {"game_over_banner", game_over_banner, false, 0},
};

// Opaque, clickable and look-alike pixels of each masked picture.
void check_masked_regions(BITMAP* sheet) {
    std::printf("masked pictures\n");
    for (const masked_region& m : masked_regions) {
        int opaque = 0, clickable = 0, look_alike = 0;
        for (int y = m.where.y; y < m.where.y + m.where.h; ++y) {
            for (int x = m.where.x; x < m.where.x + m.where.w; ++x) {
                const int p = getpixel(sheet, x, y);
                if (p == color_mask) {
                    continue;
                }
                ++opaque;
                if (p == color_board || p == color_backdrop) {
                    ++look_alike;
                } else {
                    ++clickable;
                }
            }
        }
        std::string line = format("%-17s %4d opaque, %4d clickable", m.name, opaque, clickable);
        if (m.clicked) {
            report(look_alike == 0 && clickable >= m.min_clickable,
                   line + format(", %d like the board or the lines (need none, and at least %d "
                                 "clickable)",
                                 look_alike, m.min_clickable));
        } else {
            report(opaque > 0, line + (opaque > 0 ? "" : " (nothing to see)"));
        }
    }
}

// The pixels two regions share must be transparent, or one picture shows a piece of the other.
void check_shared_pixels(BITMAP* sheet) {
    std::printf("shared pixels\n");
    const struct {
        const char* name;
        zone strip;
    } strips[] = {{"waypoint and blink", shared_marker_column},
                  {"both banners", shared_banner_rows}};
    for (const auto& s : strips) {
        int opaque = 0;
        for (int y = s.strip.y1; y <= s.strip.y2; ++y) {
            for (int x = s.strip.x1; x <= s.strip.x2; ++x) {
                opaque += getpixel(sheet, x, y) != color_mask;
            }
        }
        const std::string where =
            s.strip.x1 == s.strip.x2
                ? format("column %d, rows %d-%d", s.strip.x1, s.strip.y1, s.strip.y2)
                : format("rows %d-%d, columns %d-%d", s.strip.y1, s.strip.y2, s.strip.x1,
                         s.strip.x2);
        report(opaque == 0, format("%s (%s): %d opaque", where.c_str(), s.name, opaque));
    }
}

// Light each end button as the game does and see where the fill goes.
void check_button_fills(BITMAP* sheet) {
    std::printf("game-over buttons\n");
    BITMAP* view = create_bitmap_ex(screen_depth, screen_w, screen_h);
    const struct {
        const char* name;
        spot seed;
        int first_row, last_row; // of the image, where this button's fill may go
    } buttons[] = {
        // Continue is the part the game covers while lives remain; quit is the rest below it.
        {"continue", continue_seed, continue_cover.y1 - end_buttons_at.y,
         continue_cover.y2 - end_buttons_at.y},
        {"quit", quit_seed, continue_cover.y2 + 1 - end_buttons_at.y, end_buttons.h - 1}};
    for (const auto& b : buttons) {
        clear_to_color(view, color_board);
        blit(sheet, view, end_buttons.x, end_buttons.y, end_buttons_at.x, end_buttons_at.y,
             end_buttons.w, end_buttons.h);
        const int seed_pixel = getpixel(view, b.seed.x, b.seed.y);
        if (seed_pixel != color_black) {
            report(false, format("%s seed (%d,%d) is 0x%04X, the game lights only black", b.name,
                                 b.seed.x, b.seed.y, seed_pixel));
            continue;
        }
        floodfill(view, b.seed.x, b.seed.y, color_highlight);
        int lit = 0, astray = 0;
        for (int y = 0; y < screen_h; ++y) {
            for (int x = 0; x < screen_w; ++x) {
                if (getpixel(view, x, y) != color_highlight) {
                    continue;
                }
                ++lit;
                const int ix = x - end_buttons_at.x, iy = y - end_buttons_at.y;
                astray += ix < 0 || ix >= end_buttons.w || iy < b.first_row || iy > b.last_row;
            }
        }
        report(astray == 0 && lit >= 50,
               format("%s fill lights %d pixels, %d outside its own button", b.name, lit, astray));
    }
    destroy_bitmap(view);
}

// The status bar's places assume 8 pixels a character and a font that fits its 25 rows.
void check_font(FONT* f) {
    std::printf("font\n");
    int wrong = 0;
    for (int ch = font_first_char; ch <= font_last_char; ++ch) {
        const char text[2] = {static_cast<char>(ch), 0};
        wrong += text_length(f, text) != glyph_width;
    }
    report(wrong == 0, format("ASCII %d-%d advance %d pixels each: %d do not", font_first_char,
                              font_last_char, glyph_width, wrong));
    // The legend at row 6 keeps within the 25 rows of the status bar.
    report(text_height(f) <= glyph_height,
           format("height %d pixels (at most %d)", text_height(f), glyph_height));
}

// Length, rate and format of each sound.
void check_sounds(const DATAFILE* data) {
    std::printf("sounds\n");
    for (int i = 0; i < data_object_count; ++i) {
        if (data_objects[i].kind != DAT_SAMPLE) {
            continue;
        }
        const SAMPLE* s = static_cast<const SAMPLE*>(data[i].dat);
        report(true, format("%-17s %5lu ms, %d Hz, %d bits, %s", data_objects[i].name,
                            s->len * 1000ul / static_cast<unsigned long>(s->freq), s->freq, s->bits,
                            s->stereo ? "stereo" : "mono"));
    }
}

// The game's objects as the report lists them, runs of one kind counted: "6 objects: picture,
// 4 sounds, font".
std::string objects_listed() {
    std::string listed = format("%d objects:", data_object_count);
    for (int i = 0; i < data_object_count;) {
        const int kind = data_objects[i].kind;
        int run = 0;
        for (; i < data_object_count && data_objects[i].kind == kind; ++i) {
            ++run;
        }
        const char* word = kind == DAT_BITMAP ? "picture" : kind == DAT_SAMPLE ? "sound" : "font";
        listed += run == 1 ? format(" %s,", word) : format(" %d %ss,", run, word);
    }
    listed.pop_back();
    return listed;
}

// The layout as JSON, for the scripts and tests that look for the game's pictures on the
// screen: the one copy of it is the game's header, and this prints what it holds.
void print_layout() {
    const auto pair = [](int a, int b) { return format("[%d, %d]", a, b); };
    const auto quad = [](int a, int b, int c, int d) {
        return format("[%d, %d, %d, %d]", a, b, c, d);
    };
    const auto triple = [](const rgb8& c) { return format("[%d, %d, %d]", c.r, c.g, c.b); };
    const auto section = [](const char* name, const std::vector<std::string>& entries,
                            bool last = false) {
        std::printf("  \"%s\": {\n", name);
        for (size_t i = 0; i < entries.size(); ++i) {
            std::printf("    %s%s\n", entries[i].c_str(), i + 1 < entries.size() ? "," : "");
        }
        std::printf("  }%s\n", last ? "" : ",");
    };
#define NAMED(name, value) ("\"" #name "\": " + (value))
#define REGION(r) NAMED(r, quad(r.x, r.y, r.w, r.h))
#define ZONE(z) NAMED(z, quad(z.x1, z.y1, z.x2, z.y2))
#define SPOT(s) NAMED(s, pair(s.x, s.y))
#define NUMBER(n) NAMED(n, std::to_string(n))
#define COLOR(c) NAMED(c, triple(shown_color(c)))
#define TEXT(t) NAMED(t, "\"" + std::string(t) + "\"")
    std::printf("{\n");
    section("palette", {NUMBER(color_level), NUMBER(color_text), NUMBER(color_accent),
                        NUMBER(color_backdrop), NUMBER(color_board), NUMBER(color_frame),
                        NUMBER(color_highlight), NUMBER(color_black), NUMBER(color_mask)});
    section("regions", {REGION(start_marker), REGION(finish_marker), REGION(waypoint_marker),
                        REGION(blink_waypoint), REGION(blink_marker), REGION(life_icon),
                        REGION(title_panel), REGION(miss_banner), REGION(level_banner),
                        REGION(game_over_banner), REGION(champion_panel), REGION(end_buttons)});
    section("places",
            {SPOT(title_panel_at), SPOT(credit_at), SPOT(title_pointer_at), SPOT(start_label_at),
             SPOT(legend_at), SPOT(maker_tag_at), SPOT(level_number_at), SPOT(life_icons_at),
             SPOT(miss_banner_at), SPOT(level_banner_at), SPOT(game_over_banner_at),
             SPOT(champion_panel_at), SPOT(game_over_message_at), SPOT(end_buttons_at),
             SPOT(continue_seed), SPOT(quit_seed)});
    section("zones", {ZONE(board_frame), ZONE(playfield), ZONE(grid_zone), ZONE(click_zone),
                      ZONE(start_outer_frame), ZONE(start_inner_frame), ZONE(start_hover_zone),
                      ZONE(continue_zone), ZONE(quit_zone), ZONE(continue_outer_zone),
                      ZONE(quit_outer_zone)});
    section("numbers", {NUMBER(screen_w), NUMBER(screen_h), NUMBER(cell_size), NUMBER(grid_columns),
                        NUMBER(grid_rows), NUMBER(cell_count), NUMBER(cell_x0), NUMBER(cell_y0),
                        NUMBER(end_marker_offset), NUMBER(waypoint_marker_offset),
                        NUMBER(life_icon_pitch), NUMBER(sheet_min_w), NUMBER(sheet_min_h),
                        NUMBER(data_object_count), NUMBER(data_stream_max_bytes),
                        NUMBER(data_file_max_bytes), NUMBER(page_folder_shown),
                        NUMBER(desktop_base_dpi), NUMBER(sound_quiet_spell_ms)});
    section("palette_rgb", {COLOR(color_level), COLOR(color_text), COLOR(color_accent),
                            COLOR(color_backdrop), COLOR(color_board), COLOR(color_frame),
                            COLOR(color_highlight), COLOR(color_black), COLOR(color_mask)});
    build_cell_tables();
    std::vector<std::string> cells;
    for (int n = 1; n <= cell_count; ++n) {
        cells.push_back(format("\"%d\": [%d, %d]", n, cell_x[n], cell_y[n]));
    }
    section("cell_centres", cells);
    section("texts",
            {TEXT(data_file_name), TEXT(window_title), TEXT(game_version), TEXT(maker_tag_text),
             TEXT(refusal_heading)},
            true);
    std::printf("}\n");
#undef NAMED
#undef REGION
#undef ZONE
#undef SPOT
#undef NUMBER
#undef COLOR
#undef TEXT
}

} // namespace

constexpr const char* usage = "usage: check-data FILE.dat   check a data file for the game\n"
                              "       check-data --layout  the game's layout, as JSON\n";

// Container, loaded objects, then each part of the contract in turn; or the layout.
int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && first == "--layout") {
        print_layout();
        return 0;
    }
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 2 || (first.size() > 1 && first[0] == '-')) {
        std::fputs(usage, stderr);
        return 2;
    }
    const char* path = argv[1];
    // Only a file is opened here; the walk refuses anything else, a named pipe before its
    // opening waits for a writer.
    if (not_a_file_problem(path).empty()) {
        std::FILE* probe = std::fopen(path, "rb");
        if (probe == nullptr) {
            std::fprintf(stderr, "check-data: cannot open %s: %s\n", path, std::strerror(errno));
            return 2;
        }
        std::fclose(probe);
    }
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) {
        std::fprintf(stderr, "check-data: cannot start the Allegro library\n");
        return 2;
    }
    set_color_depth(screen_depth);
    use_window_pixel_layout();
    std::printf("%s\ncontainer\n", path);
    DATAFILE* data = nullptr;
    const std::string damage = load_data_file(path, data);
    if (damage.empty() && data == nullptr) {
        // The walk ended for want of memory, before it could say whether the file is sound.
        report(false, "there is not enough memory to check it");
        return 2;
    }
    report(damage.empty(),
           damage.empty() ? "every count and size agrees with the bytes" : "damaged: " + damage);
    if (!damage.empty()) {
        return 1;
    }
    const std::string unsuitable = loaded_data_problem(data);
    report(unsuitable.empty(), unsuitable.empty()
                                   ? objects_listed() + format("; sheet %d bpp", screen_depth)
                                   : unsuitable);
    if (!unsuitable.empty()) {
        unload_datafile(data);
        return 1;
    }
    BITMAP* sheet = static_cast<BITMAP*>(data[object_sprites].dat);
    std::printf("sheet: %d x %d pixels at %d bpp\n", sheet->w, sheet->h, bitmap_color_depth(sheet));
    check_masked_regions(sheet);
    check_shared_pixels(sheet);
    check_button_fills(sheet);
    check_font(static_cast<FONT*>(data[object_font].dat));
    check_sounds(data);
    unload_datafile(data);
    std::printf("%s\n", violations == 0 ? "the file suits the game"
                                        : format("%d violations", violations).c_str());
    return violations == 0 ? 0 : 1;
}
