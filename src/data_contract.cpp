// The contract between the game and "elementy.dat": its container walked byte by byte before
// the library's loader sees it (which trusts every count and size it reads), then the objects.
#include "data_contract.h"

#include "globals.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t max_data_bytes = 16u << 20;  // the whole file, uncompressed
constexpr long max_bitmap_side = 4096;        // pixels
constexpr long min_sample_rate = 4000;        // Hz
constexpr uint32_t max_property_bytes = 4096; // a name or note attached to an object
constexpr long max_font_ranges = 256;
constexpr long max_range_glyphs = 65536;
constexpr long max_code_point = 0x10FFFF;
constexpr long max_glyph_side = 256; // pixels
constexpr int font_first_char = 32;  // the game's texts are ASCII 32 to 126
constexpr int font_last_char = 126;
constexpr int grabber_info = DAT_ID('i', 'n', 'f', 'o'); // the dat tool's own trailing object

// The kind each object position must have.
constexpr int required_kinds[data_object_count] = {DAT_BITMAP, DAT_SAMPLE, DAT_SAMPLE,
                                                   DAT_SAMPLE, DAT_SAMPLE, DAT_FONT};

// printf into a std::string, for messages.
template <typename... Args> std::string format(const char* pattern, Args... args) {
    char text[320];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// A count as a player reads it: 6,615 rather than 6615.
std::string grouped(unsigned long long n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<size_t>(at), ",");
    }
    return digits;
}

// A kind's name as a player would read it in a message.
std::string kind_name(int type) {
    switch (type) {
    case DAT_BITMAP:
        return "picture";
    case DAT_SAMPLE:
        return "sound";
    case DAT_FONT:
        return "font";
    default:
        break;
    }
    std::string tag;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((type >> shift) & 0xFF);
        if (c < 32 || c > 126) {
            return format("object of unknown kind 0x%08X", static_cast<unsigned>(type));
        }
        tag += c;
    }
    while (!tag.empty() && tag.back() == ' ') {
        tag.pop_back();
    }
    return "\"" + tag + "\" object";
}

// Big-endian reads from the file's bytes, as the library reads them; each says if it fit.
struct cursor {
    const std::vector<uint8_t>& bytes;
    size_t at;
    size_t end;

    bool has(unsigned long long n) const { return n <= end - at; }
    uint32_t u32() {
        const uint32_t v = static_cast<uint32_t>(bytes[at]) << 24 |
                           static_cast<uint32_t>(bytes[at + 1]) << 16 |
                           static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        at += 4;
        return v;
    }
    int32_t s32() { return static_cast<int32_t>(u32()); }
    unsigned u16() {
        const unsigned v = static_cast<unsigned>(bytes[at]) << 8 | bytes[at + 1];
        at += 2;
        return v;
    }
    int s16() { return static_cast<int16_t>(u16()); }
    unsigned u8() { return bytes[at++]; }
};

// Bytes a stored pixel takes at a bitmap depth the library knows, or 0 for an unknown depth.
int stored_pixel_bytes(int bits) {
    switch (bits) {
    case 8:
        return 1;
    case 15:
    case 16:
        return 2;
    case 24:
    case 32:
        return 3;
    case -32:
        return 4;
    default:
        return 0;
    }
}

// A bitmap object: depth, size, and exactly its pixels.
std::string bitmap_problem(cursor c) {
    if (!c.has(6)) {
        return "its header is cut short";
    }
    const int bits = c.s16();
    const long w = c.u16(), h = c.u16();
    const int pixel_bytes = stored_pixel_bytes(bits);
    if (pixel_bytes == 0) {
        return format("its depth of %d bits per pixel is not one the library knows", bits);
    }
    if (w < 1 || h < 1 || w > max_bitmap_side || h > max_bitmap_side) {
        return format("its size of %ld x %ld pixels is outside 1 to %ld", w, h, max_bitmap_side);
    }
    const unsigned long long need = static_cast<unsigned long long>(w) * h * pixel_bytes;
    if (need != c.end - c.at) {
        return "its " + grouped(w) + " x " + grouped(h) + " pixels need " + grouped(need) +
               " bytes, it holds " + grouped(c.end - c.at);
    }
    return {};
}

// A sample object: 8 or 16 bits, mono or stereo, a plausible rate, exactly its frames.
std::string sample_problem(cursor c) {
    if (!c.has(8)) {
        return "its header is cut short";
    }
    const int bits = c.s16();
    const long rate = c.u16();
    const unsigned long long frames = c.u32();
    const int depth = bits < 0 ? -bits : bits;
    if (depth != 8 && depth != 16) {
        return format("it has %d bits a sample, the game plays 8 or 16", depth);
    }
    if (rate < min_sample_rate) {
        return format("its rate of %ld Hz is too low to be a sound", rate);
    }
    if (frames == 0) {
        return "it holds no sound";
    }
    const unsigned long long need = frames * (depth / 8) * (bits < 0 ? 2 : 1);
    if (need != c.end - c.at) {
        return "its " + grouped(frames) + " frames need " + grouped(need) + " bytes, it holds " +
               grouped(c.end - c.at);
    }
    return {};
}

// A font object in the library's current format: bounded ranges and glyphs, exactly their
// bytes, and every character the game prints.
std::string font_problem(cursor c) {
    if (!c.has(4)) {
        return "its header is cut short";
    }
    if (c.s16() != 0) {
        return "it is in an old font format";
    }
    const long ranges = c.u16();
    if (ranges < 1 || ranges > max_font_ranges) {
        return format("it has %ld character ranges, 1 to %ld make sense", ranges, max_font_ranges);
    }
    std::vector<bool> covered(font_last_char + 1, false);
    for (long r = 0; r < ranges; ++r) {
        if (!c.has(9)) {
            return format("range %ld is cut short", r + 1);
        }
        int depth = static_cast<int>(c.u8());
        const bool mono = depth == 1 || depth == 255;
        depth = depth == 0 ? 8 : depth;
        const int pixel_bytes = mono ? 0 : stored_pixel_bytes(depth);
        if (!mono && pixel_bytes == 0) {
            return format("range %ld has a depth of %d bits, not one the library knows", r + 1,
                          depth);
        }
        const long first = c.s32(), last = c.s32();
        if (first < 0 || last < first || last > max_code_point ||
            last - first + 1 > max_range_glyphs) {
            return format("range %ld runs from character %ld to %ld", r + 1, first, last);
        }
        for (long ch = first; ch <= last; ++ch) {
            if (!c.has(4)) {
                return format("character %ld is cut short", ch);
            }
            const long w = c.u16(), h = c.u16();
            const long low = mono ? 0 : 1; // the library cannot make a bitmap of no pixels
            if (w < low || h < low || w > max_glyph_side || h > max_glyph_side) {
                return format("character %ld is %ld x %ld pixels", ch, w, h);
            }
            const unsigned long long need =
                mono ? static_cast<unsigned long long>((w + 7) / 8) * h
                     : static_cast<unsigned long long>(w) * h * pixel_bytes;
            if (!c.has(need)) {
                return format("character %ld is cut short", ch);
            }
            c.at += need;
            if (ch <= font_last_char) {
                covered[static_cast<size_t>(ch)] = true;
            }
        }
    }
    if (c.at != c.end) {
        return "it holds " + grouped(c.end - c.at) + " bytes more than its characters";
    }
    for (int ch = font_first_char; ch <= font_last_char; ++ch) {
        if (!covered[static_cast<size_t>(ch)]) {
            return format("it has no character '%c', which the game prints", ch);
        }
    }
    return {};
}

// The whole uncompressed file through the library's packfile reader, or why not.
std::string read_whole(const char* path, std::vector<uint8_t>& bytes) {
    PACKFILE* f = pack_fopen(path, F_READ_PACKED);
    if (f == nullptr) {
        return "it is not a data file of the Allegro library";
    }
    std::vector<uint8_t> block(1 << 16);
    long got;
    while ((got = pack_fread(block.data(), static_cast<long>(block.size()), f)) > 0) {
        bytes.insert(bytes.end(), block.begin(), block.begin() + got);
        if (bytes.size() > max_data_bytes) {
            pack_fclose(f);
            return "it is larger than " + grouped(max_data_bytes >> 20) + " MB";
        }
    }
    pack_fclose(f);
    return {};
}

} // namespace

// The container as the loader will read it: the magic, the count, then every property and
// object with its size checked against the bytes that are really there.
std::string data_file_problem(const char* path) {
    std::vector<uint8_t> bytes;
    const std::string unreadable = read_whole(path, bytes);
    if (!unreadable.empty()) {
        return unreadable;
    }
    cursor c{bytes, 0, bytes.size()};
    if (!c.has(8) || c.s32() != DAT_MAGIC) {
        return "it is not a data file of the Allegro library";
    }
    const uint32_t count = c.u32();
    if (count < data_object_count || count > data_object_count + 1) {
        return "it holds " + grouped(count) + (count == 1 ? " object" : " objects") +
               ", the game needs " + grouped(data_object_count);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const int wanted = i < data_object_count ? required_kinds[i] : grabber_info;
        const std::string which = format("object %u (%s)", i, kind_name(wanted).c_str());
        int type;
        for (;;) {
            if (!c.has(4)) {
                return which + " is missing: the file ends early";
            }
            type = c.s32();
            if (type != DAT_PROPERTY) {
                break;
            }
            if (!c.has(8)) {
                return "a property of " + which + " is cut short";
            }
            c.at += 4;
            const uint32_t size = c.u32();
            if (size > max_property_bytes || !c.has(size)) {
                return "a property of " + which + " claims " + grouped(size) + " bytes";
            }
            c.at += size;
        }
        if (type != wanted) {
            if (i < data_object_count) {
                return format("object %u is a %s, the game needs a %s", i, kind_name(type).c_str(),
                              kind_name(wanted).c_str());
            }
            return format("object %u is a %s, after the game's six objects only the dat "
                          "tool's own information may follow",
                          i, kind_name(type).c_str());
        }
        if (!c.has(8)) {
            return which + " is cut short";
        }
        const uint32_t stored = c.u32();
        const int32_t size = c.s32();
        if (size < 0) {
            return which + " is compressed on its own, which the game does not read";
        }
        if (stored != static_cast<uint32_t>(size)) {
            return which + " gives two different sizes";
        }
        if (!c.has(stored)) {
            return which + " ends after " + grouped(c.end - c.at) + " of " + grouped(stored) +
                   " bytes";
        }
        const cursor body{bytes, c.at, c.at + stored};
        c.at += stored;
        std::string problem;
        if (type == DAT_BITMAP) {
            problem = bitmap_problem(body);
        } else if (type == DAT_SAMPLE) {
            problem = sample_problem(body);
        } else if (type == DAT_FONT) {
            problem = font_problem(body);
        }
        if (!problem.empty()) {
            return which + ": " + problem;
        }
    }
    return {};
}

// What the loader made of the file: the objects' kinds and the sheet's depth and size.
std::string loaded_data_problem(const DATAFILE* data) {
    int count = 0;
    while (count < data_object_count && data[count].type != DAT_END) {
        ++count;
    }
    if (count < data_object_count) {
        return format("it holds %d %s, the game needs %d", count, count == 1 ? "object" : "objects",
                      data_object_count);
    }
    for (int i = 0; i < data_object_count; ++i) {
        if (data[i].type != required_kinds[i]) {
            return format("object %d is a %s, the game needs a %s", i,
                          kind_name(data[i].type).c_str(), kind_name(required_kinds[i]).c_str());
        }
    }
    BITMAP* sheet = static_cast<BITMAP*>(data[object_sprites].dat);
    if (bitmap_color_depth(sheet) != screen_depth) {
        return format("the sprite sheet has %d bits per pixel, the game needs %d",
                      bitmap_color_depth(sheet), screen_depth);
    }
    if (sheet->w < sheet_min_w || sheet->h < sheet_min_h) {
        return format("the sprite sheet is %d x %d pixels, the game needs at least %d x %d",
                      sheet->w, sheet->h, sheet_min_w, sheet_min_h);
    }
    return {};
}

// Red in the top five bits, as the game's palette constants are written.
void use_window_pixel_layout() {
    _rgb_r_shift_16 = 11;
    _rgb_g_shift_16 = 5;
    _rgb_b_shift_16 = 0;
}
