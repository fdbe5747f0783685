// The walk of a data file before the library's loader sees it: the loader trusts every count and
// size it reads, so each is checked here against the bytes that are really there, read the way
// the loader will read them.
#include "globals.h"
#include "routines.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t max_data_bytes = 16u << 20;  // the whole file, and all it unpacks to
constexpr long max_bitmap_side = 4096;        // pixels
constexpr long min_sample_rate = 4000;        // Hz
constexpr uint32_t max_property_bytes = 4096; // a name or note attached to an object
constexpr long max_font_ranges = 256;
constexpr long max_range_glyphs = 65536;
constexpr long max_code_point = 0x10FFFF;
constexpr long max_glyph_side = 256; // pixels
constexpr int font_first_char = 32;  // the game's texts are ASCII 32 to 126
constexpr int font_last_char = 126;
constexpr int max_nesting = 16;         // data files inside data files
constexpr size_t min_object_bytes = 12; // its kind and two sizes, even with nothing in it
constexpr int midi_tracks = 32;         // the loader reads this many track lengths
constexpr int mono_depth = 1;           // a font range of one-bit glyphs, also written as 255
constexpr int old_mono_depth = 255;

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

// Big-endian reads from the file's bytes, as the library reads them; `has` says if they fit.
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
// bytes, all of one kind, and (for the game's own font) every character the game prints.
std::string font_problem(cursor c, bool prints_the_games_texts) {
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
    bool first_mono = false;
    for (long r = 0; r < ranges; ++r) {
        if (!c.has(9)) {
            return format("range %ld is cut short", r + 1);
        }
        int depth = static_cast<int>(c.u8());
        const bool mono = depth == mono_depth || depth == old_mono_depth;
        // The library takes the whole font's kind from its last range and reads every range
        // as that kind when it draws.
        if (r == 0) {
            first_mono = mono;
        } else if (mono != first_mono) {
            return format("range %ld has %s glyphs after %s ones, and the library draws a font "
                          "of one kind only",
                          r + 1, mono ? "one-bit" : "colour", mono ? "colour" : "one-bit");
        }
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
    for (int ch = font_first_char; prints_the_games_texts && ch <= font_last_char; ++ch) {
        if (!covered[static_cast<size_t>(ch)]) {
            return format("it has no character '%c', which the game prints", ch);
        }
    }
    return {};
}

// A MIDI object as the library stores it: the divisions, then 32 tracks, each its length and
// its bytes.
std::string midi_problem(cursor c) {
    if (!c.has(2)) {
        return "its header is cut short";
    }
    c.at += 2;
    for (int track = 0; track < midi_tracks; ++track) {
        if (!c.has(4)) {
            return format("track %d is cut short", track + 1);
        }
        const int32_t length = c.s32();
        if (length > 0 && !c.has(static_cast<uint32_t>(length))) {
            return format("track %d claims %s bytes", track + 1,
                          grouped(static_cast<uint32_t>(length)).c_str());
        }
        c.at += length > 0 ? static_cast<size_t>(length) : 0;
    }
    if (c.at != c.end) {
        return "it holds " + grouped(c.end - c.at) + " bytes more than its tracks";
    }
    return {};
}

// The loader's unpacker reads an object compressed on its own from this stretch of the file's
// bytes; the count of bytes it takes tells where the object ends.
struct byte_source {
    const uint8_t* at;
    const uint8_t* end;
    size_t taken;
};

// The next byte for the unpacker, counted, or the end.
int source_getc(void* user) {
    byte_source* s = static_cast<byte_source*>(user);
    if (s->at == s->end) {
        return EOF;
    }
    ++s->taken;
    return *s->at++;
}
// The unpacker reads byte by byte only; every other way in or out of the stretch is refused.
int source_ungetc(int, void*) {
    return EOF;
}
// Refused, as above.
long source_fread(void*, long, void*) {
    return 0;
}
// Refused, as above.
int source_putc(int, void*) {
    return EOF;
}
// Refused, as above.
long source_fwrite(const void*, long, void*) {
    return 0;
}
// Refused, as above.
int source_fseek(void*, int) {
    return -1;
}
// The stretch is used up.
int source_feof(void* user) {
    const byte_source* s = static_cast<const byte_source*>(user);
    return s->at == s->end;
}
// Reading memory cannot fail.
int source_ferror(void*) {
    return 0;
}
// Nothing to close: the bytes belong to the walk.
int source_fclose(void*) {
    return 0;
}

const PACKFILE_VTABLE byte_source_vtable = {source_fclose, source_getc, source_ungetc,
                                            source_fread,  source_putc, source_fwrite,
                                            source_fseek,  source_feof, source_ferror};

// Unpack `size` bytes with the library's own unpacker from the bytes at the cursor, which must
// take exactly `stored` of them; the result, or why not.
std::string unpack(const cursor& c, uint32_t stored, size_t size, std::vector<uint8_t>& out) {
    byte_source source{c.bytes.data() + c.at, c.bytes.data() + c.end, 0};
    PACKFILE* f = pack_fopen_vtable(&byte_source_vtable, &source);
    LZSS_UNPACK_DATA* state = f != nullptr ? create_lzss_unpack_data() : nullptr;
    if (state == nullptr) {
        if (f != nullptr) {
            pack_fclose(f);
        }
        return "there is no memory to unpack it";
    }
    out.assign(size, 0);
    const int got = lzss_read(f, state, static_cast<int>(size), out.data());
    free_lzss_unpack_data(state);
    pack_fclose(f);
    if (static_cast<size_t>(got) != size) {
        return "it unpacks to " + grouped(static_cast<size_t>(got)) + " of its " + grouped(size) +
               " bytes";
    }
    if (source.taken != stored) {
        return "its " + grouped(size) + " bytes unpack from " + grouped(source.taken) +
               " packed bytes, it claims " + grouped(stored);
    }
    return {};
}

// Everything the walk of one container needs to carry along.
struct walk {
    size_t unpacked = 0; // bytes that objects compressed on their own unpack to, so far
    int depth = 0;       // data files this one is nested in
};

std::string container_problem(cursor& c, uint32_t count, bool games_own, walk& w);

// One object's contents, checked as the loader of its kind will read them. Kinds the library
// loads as plain bytes need nothing more than their size.
std::string contents_problem(int type, const cursor& body, bool games_own, walk& w) {
    switch (type) {
    case DAT_BITMAP:
        return bitmap_problem(body);
    case DAT_SAMPLE:
        return sample_problem(body);
    case DAT_FONT:
        return font_problem(body, games_own);
    case DAT_MIDI:
        return midi_problem(body);
    case DAT_FILE: {
        if (w.depth == max_nesting) {
            return format("data files are nested deeper than %d", max_nesting);
        }
        cursor inner = body;
        if (!inner.has(4)) {
            return "its count is cut short";
        }
        ++w.depth;
        const std::string problem = container_problem(inner, inner.u32(), false, w);
        --w.depth;
        return problem;
    }
    case DAT_RLE_SPRITE:
    case DAT_C_SPRITE:
    case DAT_XC_SPRITE:
        return "the library loads sprites of this kind without checking them";
    case DAT_END: // the id the library's table of loaders keeps for its empty places
        return "the library has no loader for this kind and would call none";
    default:
        return {};
    }
}

// `count` objects with their properties, each checked against the bytes that are there; in the
// game's own file the first six must be the kinds the game addresses.
std::string container_problem(cursor& c, uint32_t count, bool games_own, walk& w) {
    const std::string within =
        w.depth > 0 ? format(" of a data file nested %d deep", w.depth) : std::string();
    if (count > (c.end - c.at) / min_object_bytes) {
        return "it claims " + grouped(count) + " objects" + within + " in the " +
               grouped(c.end - c.at) + " bytes that follow";
    }
    for (uint32_t i = 0; i < count; ++i) {
        const bool addressed = games_own && i < data_object_count;
        const std::string which =
            format("object %u", i) +
            (addressed ? " (" + data_kind_name(required_kinds[i]).substr(2) + ")" : "") + within;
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
        if (addressed && type != required_kinds[i]) {
            return format("object %u is %s, the game needs %s", i, data_kind_name(type).c_str(),
                          data_kind_name(required_kinds[i]).c_str());
        }
        if (!c.has(8)) {
            return which + " is cut short";
        }
        const uint32_t stored = c.u32();
        const int32_t size = c.s32();
        std::vector<uint8_t> unpacked;
        const bool packed = size < 0;
        if (packed) {
            const size_t wanted = static_cast<size_t>(-static_cast<int64_t>(size));
            if (wanted > max_data_bytes - w.unpacked) {
                return which + " unpacks to more than " + grouped(max_data_bytes >> 20) +
                       " MB, with the rest of the file";
            }
            const std::string damage = unpack(c, stored, wanted, unpacked);
            if (!damage.empty()) {
                return which + " is compressed on its own, and " + damage;
            }
            w.unpacked += wanted;
        } else if (stored != static_cast<uint32_t>(size)) {
            return which + " gives two different sizes";
        } else if (!c.has(stored)) {
            return which + " ends after " + grouped(c.end - c.at) + " of " + grouped(stored) +
                   " bytes";
        }
        const cursor body =
            packed ? cursor{unpacked, 0, unpacked.size()} : cursor{c.bytes, c.at, c.at + stored};
        c.at += stored;
        const std::string problem = contents_problem(type, body, addressed, w);
        if (!problem.empty()) {
            return which + (addressed ? ": " : " (" + data_kind_name(type) + "): ") + problem;
        }
    }
    return {};
}

// The whole file as the library's packfile reader hands it over (the whole-file compression
// undone), or why not.
std::string read_whole(const char* path, std::vector<uint8_t>& bytes) {
    PACKFILE* f = pack_fopen(path, F_READ_PACKED);
    if (f == nullptr) {
        return "it is not a data file of the Allegro library";
    }
    // Room for what a file packed as a whole usually unpacks to, read straight into place:
    // growing the vector step by step would copy the file over and over into fresh memory.
    constexpr uint64_t usual_unpacked_ratio = 4;
    constexpr size_t block = 1 << 16;
    bytes.reserve(static_cast<size_t>(
        std::min<uint64_t>(max_data_bytes + block, file_size_ex(path) * usual_unpacked_ratio)));
    for (;;) {
        const size_t have = bytes.size();
        bytes.resize(have + block);
        const long got = pack_fread(bytes.data() + have, static_cast<long>(block), f);
        bytes.resize(have + static_cast<size_t>(std::max(got, 0L)));
        if (got <= 0) {
            break;
        }
        if (bytes.size() > max_data_bytes) {
            pack_fclose(f);
            return "it is larger than " + grouped(max_data_bytes >> 20) + " MB";
        }
    }
    pack_fclose(f);
    return {};
}

} // namespace

// A kind's name with its article, as a player reads it in a message: "a picture", or "an
// object of kind "RLE"" for kinds the game does not use.
std::string data_kind_name(int type) {
    switch (type) {
    case DAT_BITMAP:
        return "a picture";
    case DAT_SAMPLE:
        return "a sound";
    case DAT_FONT:
        return "a font";
    default:
        break;
    }
    std::string tag;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((type >> shift) & 0xFF);
        if (c < 32 || c > 126) {
            return format("an object of unknown kind 0x%08X", static_cast<unsigned>(type));
        }
        tag += c;
    }
    while (!tag.empty() && tag.back() == ' ') {
        tag.pop_back();
    }
    return "an object of kind \"" + tag + "\"";
}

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
    if (count < data_object_count) {
        return "it holds " + grouped(count) + (count == 1 ? " object" : " objects") +
               ", the game needs " + grouped(data_object_count);
    }
    walk w;
    return container_problem(c, count, true, w);
}
