// Shared pieces of the programs that make "elementy.dat": pixels, files and the sheet layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An RGB picture, 8 bits a channel, row by row from the top.
struct picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb; // 3 bytes a pixel
};

// 16-bit mono sound.
struct sound {
    int rate = 22050;
    std::vector<int16_t> frames;
};

// 8-bit indexed picture for the font grid.
struct indexed_picture {
    int w = 0, h = 0;
    std::vector<uint8_t> index;
    std::vector<uint32_t> palette; // 0xRRGGBB, up to 256
};

// Writers of the file formats the library's dat tool grabs.
bool write_bmp24(const std::string& path, const picture& p);
bool write_bmp8(const std::string& path, const indexed_picture& p);
bool write_wav(const std::string& path, const sound& s);
bool write_text(const std::string& path, const std::string& text); // a list for the scripts

// The sprite sheet, drawn.
picture draw_sheet();

// A picture of the sheet with every region outlined and named, as PNG.
bool write_sheet_map(const std::string& path, const picture& sheet);

constexpr int icon_size = 64; // the desktop icon's side, pixels; the drawing's own scale

// The icon as PNG, `size` pixels square.
bool write_icon(const std::string& path, int size);

// The same icon for the game's window, as a C++ header holding an XPM and the ARGB sizes.
bool write_window_icon(const std::string& path);

// The same icon for the Windows program's resources, as an icon file.
bool write_windows_icon(const std::string& path);

// The game's sounds, synthesised.
sound make_hit_sound();
sound make_miss_sound();
sound make_bonus_sound();
sound make_level_done_sound();

// The font grid (the game's characters, in glyphs of its size) from a PSF1 console font; empty on
// failure.
indexed_picture font_grid_from_psf(const std::string& psf_path, std::string& error);
