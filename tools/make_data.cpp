// Writes the pictures, sounds and font of "elementy.dat" into a folder, for the dat tool, and
// the game's icon for the desktop, for its window and for the Windows program.
#include "data_tools.h"

#include "globals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The sounds the build makes, by the part each is written to: every sound of the game's table
// of objects (globals.h) must have its maker here.
struct sound_maker {
    const char* part;
    sound (*make)();
};
constexpr sound_maker sound_makers[] = {{"hit.wav", make_hit_sound},
                                        {"miss.wav", make_miss_sound},
                                        {"bonus.wav", make_bonus_sound},
                                        {"level_done.wav", make_level_done_sound}};

// An object of the game's table written as its part, or false (with `error` said) if it cannot be.
bool write_object(const data_object& o, const std::string& out, const picture& sheet,
                  const indexed_picture& font_grid, std::string& error) {
    const std::string path = out + "/" + o.part;
    if (o.kind == DAT_BITMAP) {
        return write_bmp24(path, sheet);
    }
    if (o.kind == DAT_FONT) {
        return write_bmp8(path, font_grid);
    }
    for (const sound_maker& m : sound_makers) {
        if (std::strcmp(m.part, o.part) == 0) {
            return write_wav(path, m.make());
        }
    }
    error = std::string("no maker for the sound ") + o.part;
    return false;
}

// The dat tool's name for an object's kind, as the assembly script hands it over.
const char* dat_kind(int kind) {
    return kind == DAT_BITMAP ? "BMP" : kind == DAT_SAMPLE ? "SAMP" : "FONT";
}

} // namespace

// Every part into the folder, the game's objects among them, and the order the assembly script
// puts those in (objects.txt, KIND=PART a line); or a message and status 1.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_data OUTPUT_FOLDER CONSOLE_FONT.psf DESKTOP_ICON_SIZE "
                             "[PAGE_ICON_SIZE...]\n");
        return 2;
    }
    const std::string out = argv[1];
    std::string error;
    const indexed_picture font_grid = font_grid_from_psf(argv[2], error);
    if (font_grid.w == 0) {
        std::fprintf(stderr, "make_data: %s\n", error.c_str());
        return 1;
    }
    const picture sheet = draw_sheet();
    bool ok = write_sheet_map(out + "/sheet_map.png", sheet) &&
              write_icon(out + "/icon.png", std::atoi(argv[3])) &&
              write_window_icon(out + "/window_icon.h") && write_windows_icon(out + "/icon.ico");
    for (int i = 4; i < argc; ++i) {
        ok = ok && write_icon(out + "/icon-" + argv[i] + ".png", std::atoi(argv[i]));
    }
    std::string order;
    for (const data_object& o : data_objects) {
        ok = ok && write_object(o, out, sheet, font_grid, error);
        order += std::string(dat_kind(o.kind)) + "=" + o.part + "\n";
    }
    ok = ok && write_text(out + "/objects.txt", order);
    if (!ok) {
        std::fprintf(stderr, "make_data: %s\n",
                     error.empty() ? ("cannot write into " + out).c_str() : error.c_str());
        return 1;
    }
    return 0;
}
