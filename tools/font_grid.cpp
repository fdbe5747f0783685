// The status-bar font: the game's ASCII glyphs of a console font of its glyphs' size, laid out
// as the grabber's grid.
#include "data_tools.h"
#include "globals.h"

#include <cstdio>
#include <map>

namespace {

constexpr int font_grid_columns = 16; // glyphs a row of the grabber's grid
constexpr uint8_t border_index = 255; // separates the glyphs in the grabber's grid
constexpr uint8_t paper_index = 0;
constexpr uint8_t ink_index = 1;

// The whole file, or nothing.
std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        // An unopenable file comes back empty, so the size test in font_grid_from_psf reports it.
        return bytes;
    }
    uint8_t block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) {
        bytes.insert(bytes.end(), block, block + got);
    }
    std::fclose(f);
    return bytes;
}

} // namespace

// Glyphs found through the font's Unicode table, laid out 16 a row between border lines.
indexed_picture font_grid_from_psf(const std::string& psf_path, std::string& error) {
    const std::vector<uint8_t> psf = read_file(psf_path);
    if (psf.size() < 4 || psf[0] != 0x36 || psf[1] != 0x04) {
        error = psf_path + " is not a PSF1 console font";
        return {};
    }
    const int glyphs = (psf[2] & 1) ? 512 : 256;
    const int height = psf[3];
    if (height != glyph_height || psf.size() < 4 + static_cast<size_t>(glyphs) * height) {
        error = psf_path + " is not a " + std::to_string(glyph_width) + " x " +
                std::to_string(glyph_height) + " font";
        return {};
    }
    // Which glyph draws each code point: from the Unicode table when there is one.
    std::map<int, int> glyph_of;
    if (psf[2] & 2) {
        size_t at = 4 + static_cast<size_t>(glyphs) * height;
        for (int g = 0; g < glyphs && at + 1 < psf.size(); ++g) {
            for (;;) {
                const int code = psf[at] | (psf[at + 1] << 8);
                at += 2;
                if (code == 0xFFFF || at + 1 >= psf.size()) {
                    break;
                }
                if (code != 0xFFFE && glyph_of.count(code) == 0) {
                    glyph_of[code] = g;
                }
            }
        }
    }
    indexed_picture grid;
    const int rows = (font_last_char - font_first_char + font_grid_columns) / font_grid_columns;
    grid.w = 1 + font_grid_columns * (glyph_width + 1);
    grid.h = 1 + rows * (glyph_height + 1);
    grid.index.assign(static_cast<size_t>(grid.w) * grid.h, border_index);
    grid.palette.assign(256, 0x000000);
    grid.palette[ink_index] = 0xFFFFFF;
    grid.palette[border_index] = 0xFF00FF;
    for (int c = font_first_char; c <= font_last_char; ++c) {
        const auto found = glyph_of.find(c);
        const int g = found != glyph_of.end() ? found->second : c;
        const uint8_t* bits = &psf[4 + static_cast<size_t>(g) * height];
        const int i = c - font_first_char;
        const int left = 1 + (i % font_grid_columns) * (glyph_width + 1);
        const int top = 1 + (i / font_grid_columns) * (glyph_height + 1);
        for (int y = 0; y < glyph_height; ++y) {
            for (int x = 0; x < glyph_width; ++x) {
                const bool ink = (bits[y] >> (7 - x)) & 1;
                grid.index[static_cast<size_t>(top + y) * grid.w + left + x] =
                    ink ? ink_index : paper_index;
            }
        }
    }
    return grid;
}
