// check-data: checks a data file against everything the game needs of it and prints a report.
// usage: check-data FILE.dat   (exit status 0 when the file suits the game, 1 when it does not)
#include "data_contract.h"
#include "globals.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int violations = 0;

// One line of the report; a violation makes the exit status 1.
void report(bool ok, const std::string& text) {
    std::printf("  %s %s\n", ok ? "ok  " : "FAIL", text.c_str());
    violations += ok ? 0 : 1;
}

// printf into a std::string, for the report.
template <typename... Args> std::string format(const char* pattern, Args... args) {
    char text[400];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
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
    int opaque = 0;
    for (int y = 0; y < blink_marker.h; ++y) {
        opaque += getpixel(sheet, blink_marker.x, y) != color_mask;
    }
    report(opaque == 0, format("column 95, rows 0-27 (waypoint and blink): %d opaque", opaque));
    opaque = 0;
    for (int y = level_banner.y; y < miss_banner.y + miss_banner.h; ++y) {
        for (int x = 0; x < level_banner.w; ++x) {
            opaque += getpixel(sheet, x, y) != color_mask;
        }
    }
    report(opaque == 0, format("rows 168-169, columns 0-219 (both banners): %d opaque", opaque));
}

// Light each end button as the game does and see where the fill goes.
void check_button_fills(BITMAP* sheet) {
    std::printf("game-over buttons\n");
    BITMAP* view = create_bitmap_ex(screen_depth, screen_w, screen_h);
    const struct {
        const char* name;
        spot seed;
        int first_row, last_row; // of the image, where this button's fill may go
    } buttons[] = {{"continue", continue_seed, 0, 23}, {"quit", quit_seed, 24, 49}};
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
    for (int ch = 32; ch <= 126; ++ch) {
        const char text[2] = {static_cast<char>(ch), 0};
        wrong += text_length(f, text) != 8;
    }
    report(wrong == 0, format("ASCII 32-126 advance 8 pixels each: %d do not", wrong));
    report(text_height(f) <= 16, format("height %d pixels (at most 16)", text_height(f)));
}

// Length, rate and format of each sound.
void check_sounds(const DATAFILE* data) {
    std::printf("sounds\n");
    const char* names[] = {"", "sound_hit", "sound_miss", "sound_bonus", "sound_level_done"};
    for (int i = sound_hit; i <= sound_level_done; ++i) {
        const SAMPLE* s = static_cast<const SAMPLE*>(data[i].dat);
        report(true, format("%-17s %5lu ms, %d Hz, %d bits, %s", names[i],
                            s->len * 1000ul / static_cast<unsigned long>(s->freq), s->freq, s->bits,
                            s->stereo ? "stereo" : "mono"));
    }
}

} // namespace

// Container, loaded objects, then each part of the contract in turn.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: check-data FILE.dat\n");
        return 2;
    }
    const char* path = argv[1];
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) {
        std::fprintf(stderr, "check-data: cannot start the Allegro library\n");
        return 2;
    }
    set_color_depth(screen_depth);
    use_window_pixel_layout();
    std::printf("%s\ncontainer\n", path);
    const std::string damage = data_file_problem(path);
    report(damage.empty(),
           damage.empty() ? "every count and size agrees with the bytes" : "damaged: " + damage);
    if (!damage.empty()) {
        return 1;
    }
    DATAFILE* data = load_datafile(path);
    const std::string unsuitable = data ? loaded_data_problem(data) : "the loader refused it";
    report(unsuitable.empty(), unsuitable.empty()
                                   ? "six objects: picture, four sounds, font; sheet 16 bpp"
                                   : unsuitable);
    if (!unsuitable.empty()) {
        return 1;
    }
    BITMAP* sheet = static_cast<BITMAP*>(data[object_sprites].dat);
    std::printf("sheet: %d x %d pixels at %d bpp\n", sheet->w, sheet->h, bitmap_color_depth(sheet));
    check_masked_regions(sheet);
    check_shared_pixels(sheet);
    check_button_fills(sheet);
    check_font(static_cast<FONT*>(data[object_font].dat));
    check_sounds(data);
    std::printf("%s\n", violations == 0 ? "the file suits the game"
                                        : format("%d violations", violations).c_str());
    return violations == 0 ? 0 : 1;
}
