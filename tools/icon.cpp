// The game's icon: a small board with a route from S to F, 64 x 64, for the desktop (PNG), for
// the game's own window (XPM, and ARGB at the sizes panels and task switchers show, compiled
// into the game), and for the Windows program (ICO, made into its resources).
#include "data_tools.h"

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int opaque_from_alpha = 128; // the window icon's mask is one bit deep
// The sizes a desktop's panels, docks and task switchers ask a window's icon for.
constexpr int desktop_icon_sizes[] = {16, 24, 32, 48, 64, 128};
// The sizes Windows shows a program's icon at, from the title bar to the largest view of its
// Explorer; 256 is the most an icon file holds.
constexpr int windows_icon_sizes[] = {16, 24, 32, 48, 64, 128, 256};

// The board, a short route and its two end markers, `size` pixels square; with `smooth`
// edges, or with none, which leaves the picture a handful of colours.
cairo_surface_t* draw_icon(bool smooth, int size = icon_size) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, static_cast<double>(size) / icon_size, static_cast<double>(size) / icon_size);
    if (!smooth) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_font_options_t* crisp = cairo_font_options_create();
        cairo_font_options_set_antialias(crisp, CAIRO_ANTIALIAS_NONE);
        cairo_set_font_options(cr, crisp);
        cairo_font_options_destroy(crisp);
    }
    const double r = 10;
    cairo_new_sub_path(cr);
    cairo_arc(cr, icon_size - r - 2, r + 2, r, -pi / 2, 0);
    cairo_arc(cr, icon_size - r - 2, icon_size - r - 2, r, 0, pi / 2);
    cairo_arc(cr, r + 2, icon_size - r - 2, r, pi / 2, pi);
    cairo_arc(cr, r + 2, r + 2, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.0, 0.13, 0.13);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgb(cr, 0.21, 0.78, 0.19);
    cairo_stroke(cr);
    const double xs[] = {16, 34, 48};
    const double ys[] = {46, 22, 44};
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgb(cr, 0.0, 0.6, 0.55);
    cairo_move_to(cr, xs[0], ys[0]);
    cairo_line_to(cr, xs[1], ys[1]);
    cairo_line_to(cr, xs[2], ys[2]);
    cairo_stroke(cr);
    cairo_arc(cr, xs[1], ys[1], 6, 0, 2 * pi);
    cairo_set_source_rgb(cr, 0.98, 0.78, 0.22);
    cairo_fill(cr);
    cairo_arc(cr, xs[0], ys[0], 9, 0, 2 * pi);
    cairo_set_source_rgb(cr, 0.16, 0.74, 0.40);
    cairo_fill(cr);
    cairo_rectangle(cr, xs[2] - 8, ys[2] - 8, 16, 16);
    cairo_set_source_rgb(cr, 0.93, 0.33, 0.24);
    cairo_fill(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 11);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, xs[0] - 3.5, ys[0] + 4);
    cairo_show_text(cr, "S");
    cairo_move_to(cr, xs[2] - 3.5, ys[2] + 4);
    cairo_show_text(cr, "F");
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

// Two characters name each colour of the XPM; none is a quote or a backslash.
std::string colour_code(size_t n) {
    static const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+#";
    constexpr size_t base = sizeof digits - 1;
    return {digits[n / base % base], digits[n % base]};
}

} // namespace

// The icon as PNG, `size` pixels square: for the desktop's icon theme, and for a phone's home
// screen, where the page is put.
bool write_icon(const std::string& path, int size) {
    cairo_surface_t* s = draw_icon(true, size);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// The icon as an XPM held in a C++ array named `window_icon_xpm`, with a one-bit mask, and
// smooth at every desktop size in `window_icon_argb`. The XPM is drawn without smoothing: the
// library's X port asks the X server for every colour of the icon one at a time while the window is
// made, and smooth edges would make that a hundred and more round trips before the game's first
// frame.
bool write_window_icon(const std::string& path) {
    cairo_surface_t* s = draw_icon(false);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::map<uint32_t, std::string> codes; // 0xRRGGBB, or 0xFF000000 for transparent
    std::vector<std::string> rows;
    for (int y = 0; y < icon_size; ++y) {
        std::string row;
        for (int x = 0; x < icon_size; ++x) {
            const uint32_t argb = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
            const uint32_t a = argb >> 24;
            uint32_t key = 0xFF000000;
            if (a >= opaque_from_alpha) {
                // Cairo keeps colours premultiplied by their alpha.
                const auto channel = [&](int shift) {
                    return ((argb >> shift & 0xFF) * 255 + a / 2) / a;
                };
                key = channel(16) << 16 | channel(8) << 8 | channel(0);
            }
            const auto found = codes.try_emplace(key, colour_code(codes.size())).first;
            row += found->second;
        }
        rows.push_back(row);
    }
    cairo_surface_destroy(s);
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        return false;
    }
    std::fprintf(f, "// The game's window icon, made by make_data from its drawing of the icon.\n");
    std::fprintf(f, "#pragma once\n\n#include <cstdint>\n\n");
    std::fprintf(f, "// For the library's X port: the icon it gives the window.\n");
    std::fprintf(f, "static const char* const window_icon_xpm[] = {\n");
    std::fprintf(f, "    \"%d %d %zu 2\",\n", icon_size, icon_size, codes.size());
    for (const auto& [key, code] : codes) {
        if (key == 0xFF000000) {
            std::fprintf(f, "    \"%s c None\",\n", code.c_str());
        } else {
            std::fprintf(f, "    \"%s c #%06X\",\n", code.c_str(), key);
        }
    }
    for (const std::string& row : rows) {
        std::fprintf(f, "    \"%s\",\n", row.c_str());
    }
    std::fprintf(f, "};\n\n");
    // The freedesktop icon property: for each size its width, its height, then its pixels row
    // by row as 0xAARRGGBB, not premultiplied.
    std::fprintf(
        f, "// For _NET_WM_ICON: width, height and ARGB pixels, at each size a desktop shows.\n");
    std::fprintf(f, "static const uint32_t window_icon_argb[] = {\n");
    for (const int size : desktop_icon_sizes) {
        cairo_surface_t* icon = draw_icon(true, size);
        const unsigned char* pixels = cairo_image_surface_get_data(icon);
        const int icon_stride = cairo_image_surface_get_stride(icon);
        std::fprintf(f, "    %d, %d,", size, size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const uint32_t argb =
                    reinterpret_cast<const uint32_t*>(pixels + y * icon_stride)[x];
                const uint32_t a = argb >> 24;
                const auto channel = [&](int shift) {
                    return a == 0 ? 0u : ((argb >> shift & 0xFF) * 255 + a / 2) / a;
                };
                std::fprintf(f, "%s0x%08X,", x % 8 == 0 ? "\n    " : " ",
                             a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0));
            }
        }
        std::fprintf(f, "\n");
        cairo_surface_destroy(icon);
    }
    std::fprintf(f, "};\n");
    return std::fclose(f) == 0;
}

namespace {

// Cairo hands a PNG over in pieces: each one added to the bytes.
cairo_status_t add_png_bytes(void* bytes, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<unsigned char>*>(bytes);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Little-endian, as an icon file stores its numbers.
void put_le(std::vector<unsigned char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

} // namespace

// The icon as a Windows icon file: each size a PNG of its own, smooth, as Windows Vista and later
// read them.
bool write_windows_icon(const std::string& path) {
    std::vector<std::vector<unsigned char>> images;
    for (const int size : windows_icon_sizes) {
        cairo_surface_t* icon = draw_icon(true, size);
        images.emplace_back();
        cairo_surface_write_to_png_stream(icon, add_png_bytes, &images.back());
        cairo_surface_destroy(icon);
    }
    std::vector<unsigned char> file;
    put_le(file, 0, 2); // reserved
    put_le(file, 1, 2); // an icon, not a cursor
    put_le(file, static_cast<uint32_t>(images.size()), 2);
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int size = windows_icon_sizes[i];
        file.push_back(static_cast<unsigned char>(size % 256)); // 256 is written as 0
        file.push_back(static_cast<unsigned char>(size % 256));
        put_le(file, 0, 2);  // no palette, reserved
        put_le(file, 1, 2);  // planes
        put_le(file, 32, 2); // bits per pixel
        put_le(file, static_cast<uint32_t>(images[i].size()), 4);
        put_le(file, offset, 4);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images) {
        file.insert(file.end(), image.begin(), image.end());
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && written;
}
