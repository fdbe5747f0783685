// Writes the pictures, sounds and font of "elementy.dat" into a folder, for the dat tool, and
// the game's icon for the desktop, for its window and for the Windows program.
#include "data_tools.h"

#include <cstdio>
#include <string>

// Every part into the folder, or a message and status 1.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_data OUTPUT_FOLDER CONSOLE_FONT.psf\n");
        return 2;
    }
    const std::string out = argv[1];
    std::string error;
    const indexed_picture font = font_grid_from_psf(argv[2], error);
    if (font.w == 0) {
        std::fprintf(stderr, "make_data: %s\n", error.c_str());
        return 1;
    }
    const picture sheet = draw_sheet();
    const bool ok =
        write_bmp24(out + "/sheet.bmp", sheet) && write_sheet_map(out + "/sheet_map.png", sheet) &&
        write_icon(out + "/icon.png", icon_size) && write_icon(out + "/icon-192.png", 192) &&
        write_icon(out + "/icon-512.png", 512) && write_window_icon(out + "/window_icon.h") &&
        write_windows_icon(out + "/icon.ico") && write_wav(out + "/hit.wav", make_hit_sound()) &&
        write_wav(out + "/miss.wav", make_miss_sound()) &&
        write_wav(out + "/bonus.wav", make_bonus_sound()) &&
        write_wav(out + "/level_done.wav", make_level_done_sound()) &&
        write_bmp8(out + "/font.bmp", font);
    if (!ok) {
        std::fprintf(stderr, "make_data: cannot write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
