// The walk of a data file before the library's loaders see it: they trust every count and size
// they read, so each is checked here against the bytes that are really there, read the way the
// loaders will read them, and the work a file may ask of them is bounded. The objects are then
// loaded from the very bytes walked.
#include "globals.h"
#include "routines.h"

#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// What a file that holds no data file of the library is told, whatever else it holds.
constexpr const char* not_a_data_file = "it is not a data file of the Allegro library";

// What a data file for this game may hold, with room to spare: the game's own has 6 objects with
// 3 properties each, a 608 x 280 sheet, 95 characters and sounds of under a second. Each bound
// keeps the loaders' work and memory small (they add properties one by one to a list they walk
// each time, and make every object and character in memory of its own).
constexpr uint32_t max_objects = 1024;        // of the file and the files nested in it, together
constexpr size_t max_object_properties = 64;  // names and notes attached to one object
constexpr uint32_t max_property_bytes = 4096; // one of them
constexpr long max_bitmap_side = 4096;        // pixels
constexpr unsigned long long max_pixels = 1u << 22; // of all pictures and colour characters
constexpr long min_sample_rate = 4000;              // Hz
// Frames of one sound. The library's mixer keeps a sound's position in a long with 8 bits of
// fraction, and a long has 32 bits on Windows: from 2^23 frames on the position wraps and the
// mixer reads outside the sound. 2^22 frames are 95 s at 44.1 kHz.
constexpr unsigned long long max_sample_frames = 1u << 22;
constexpr long max_font_ranges = 256;
constexpr unsigned long max_glyphs = 16384; // of all fonts together
constexpr long max_code_point = 0x10FFFF;
constexpr long min_glyph_side = 1;   // the library draws a one-bit glyph of no width past its end
constexpr long max_glyph_side = 256; // pixels
constexpr int max_nesting = 16;      // data files inside data files
constexpr size_t min_object_bytes = 12; // its kind and two sizes, even with nothing in it
constexpr int midi_tracks = 32;         // the loader reads this many track lengths
constexpr int mono_depth = 1;           // a font range of one-bit glyphs, also written as 255
constexpr int old_mono_depth = 255;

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

// What the walk of a whole file carries along, from object to object and into nested files.
struct walk {
    size_t unpacked = 0;           // bytes that objects compressed on their own unpack to
    int depth = 0;                 // data files the current one is nested in
    uint32_t objects = 0;          // objects so far, nested ones included
    unsigned long glyphs = 0;      // characters of all fonts so far
    unsigned long long pixels = 0; // of all pictures and colour characters so far
    bool load = false;             // make each object once it has been checked
    bool memory_ran_out = false;   // making an object failed for want of memory
    bool place_named = false;      // the problem found names its place inside a nested file
};

// Where the objects now walked lie, for messages: nothing said of the file's own.
std::string nesting(const walk& w) {
    return w.depth > 0 ? format(" of a data file nested %d deep", w.depth) : std::string();
}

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

// Counts `n` more pixels against the bound of the whole file; false when it is passed.
bool take_pixels(walk& w, unsigned long long n) {
    if (n > max_pixels - w.pixels) {
        return false;
    }
    w.pixels += n;
    return true;
}

// The message for a file whose pictures hold too many pixels.
std::string too_many_pixels() {
    return "with the pictures before it, the file holds more than " + grouped(max_pixels) +
           " pixels";
}

// A bitmap object: depth, size, and exactly its pixels.
std::string bitmap_problem(cursor c, walk& w) {
    if (!c.has(6)) {
        return "its header is cut short";
    }
    const int bits = c.s16();
    const long width = c.u16(), h = c.u16();
    const int pixel_bytes = stored_pixel_bytes(bits);
    if (pixel_bytes == 0) {
        return format("its depth of %d bits per pixel is not one the library knows", bits);
    }
    if (width < 1 || h < 1 || width > max_bitmap_side || h > max_bitmap_side) {
        return format("its size of %ld x %ld pixels is outside 1 to %ld", width, h,
                      max_bitmap_side);
    }
    const unsigned long long pixels = static_cast<unsigned long long>(width) * h;
    const unsigned long long need = pixels * pixel_bytes;
    if (need != c.end - c.at) {
        return "its " + grouped(width) + " x " + grouped(h) + " pixels need " + grouped(need) +
               " bytes, it holds " + grouped(c.end - c.at);
    }
    if (!take_pixels(w, pixels)) {
        return too_many_pixels();
    }
    return {};
}

// A sample object: 8 or 16 bits, mono or stereo, a plausible rate and length, exactly its
// frames.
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
    if (frames > max_sample_frames) {
        return "its " + grouped(frames) + " frames are more than the " +
               grouped(max_sample_frames) + " the library's mixer plays safely";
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
std::string font_problem(cursor c, bool prints_the_games_texts, walk& w) {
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
        if (first < 0 || last < first || last > max_code_point) {
            return format("range %ld runs from character %ld to %ld", r + 1, first, last);
        }
        const unsigned long count = static_cast<unsigned long>(last - first + 1);
        if (count > max_glyphs - w.glyphs) {
            return "with the fonts before it, the file holds more than " + grouped(max_glyphs) +
                   " characters";
        }
        w.glyphs += count;
        for (long ch = first; ch <= last; ++ch) {
            if (!c.has(4)) {
                return format("character %ld is cut short", ch);
            }
            const long width = c.u16(), h = c.u16();
            if (width < min_glyph_side || h < min_glyph_side || width > max_glyph_side ||
                h > max_glyph_side) {
                return format("character %ld is %ld x %ld pixels", ch, width, h);
            }
            const unsigned long long need =
                mono ? static_cast<unsigned long long>((width + 7) / 8) * h
                     : static_cast<unsigned long long>(width) * h * pixel_bytes;
            if (!c.has(need)) {
                return format("character %ld is cut short", ch);
            }
            if (!mono && !take_pixels(w, static_cast<unsigned long long>(width) * h)) {
                return too_many_pixels();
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

// A stretch of the walked bytes as the library's loaders of each kind take it.
struct byte_source {
    const uint8_t* at;
    const uint8_t* end;
    size_t taken;
};

// The next byte, counted, or the end.
int source_getc(void* user) {
    byte_source* s = static_cast<byte_source*>(user);
    if (s->at == s->end) {
        return EOF;
    }
    ++s->taken;
    return *s->at++;
}
// No reader of the library's puts a byte back; refused.
int source_ungetc(int, void*) {
    return EOF;
}
// The next `n` bytes, or as many as the stretch still has.
long source_fread(void* p, long n, void* user) {
    byte_source* s = static_cast<byte_source*>(user);
    const size_t got =
        std::min(static_cast<size_t>(std::max(n, 0L)), static_cast<size_t>(s->end - s->at));
    std::memcpy(p, s->at, got);
    s->at += got;
    s->taken += got;
    return static_cast<long>(got);
}
// The walked bytes are only read; refused.
int source_putc(int, void*) {
    return EOF;
}
// Refused, as above.
long source_fwrite(const void*, long, void*) {
    return 0;
}
// Skips forward within the stretch.
int source_fseek(void* user, int offset) {
    byte_source* s = static_cast<byte_source*>(user);
    if (offset < 0 || static_cast<size_t>(offset) > static_cast<size_t>(s->end - s->at)) {
        return -1;
    }
    s->at += offset;
    s->taken += static_cast<size_t>(offset);
    return 0;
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

// Unpack `size` bytes from the bytes at the cursor, which must take exactly `stored` of them; the
// result, or why not.
std::string unpack(const cursor& c, uint32_t stored, size_t size, std::vector<uint8_t>& out) {
    out.assign(size, 0);
    size_t taken = 0;
    const size_t got = unpack_lzss(c.bytes.data() + c.at, c.end - c.at, out.data(), size, taken);
    if (got != size) {
        return "it unpacks to " + grouped(got) + " of its " + grouped(size) + " bytes";
    }
    if (taken != stored) {
        return "its " + grouped(size) + " bytes unpack from " + grouped(taken) +
               " packed bytes, it claims " + grouped(stored);
    }
    return {};
}

// A font of one-bit glyphs from the walked bytes, as the library's loader makes it: that loader
// frees its memory in the wrong order when a glyph cannot be had. Null when memory ran out.
FONT* make_mono_font(cursor c) {
    c.at += 2; // the format, which the walk found current
    const unsigned ranges = c.u16();
    FONT* font = static_cast<FONT*>(std::malloc(sizeof(FONT)));
    if (font == nullptr) {
        return nullptr;
    }
    *font = {nullptr, 0, font_vtable_mono};
    FONT_MONO_DATA* last_range = nullptr;
    for (unsigned r = 0; r < ranges; ++r) {
        c.at += 1; // the depth: one bit, as for every range of the font
        const int32_t first = c.s32(), last = c.s32();
        const size_t count = static_cast<size_t>(last - first) + 1;
        auto* range = static_cast<FONT_MONO_DATA*>(std::malloc(sizeof(FONT_MONO_DATA)));
        auto* glyphs = range != nullptr
                           ? static_cast<FONT_GLYPH**>(std::calloc(count, sizeof(FONT_GLYPH*)))
                           : nullptr;
        if (glyphs == nullptr) {
            std::free(range);
            destroy_font(font);
            return nullptr;
        }
        // Linked at once, its glyphs still null: the font's destroyer frees all it holds.
        *range = {first, last + 1, glyphs, nullptr};
        if (last_range == nullptr) {
            font->data = range;
        } else {
            last_range->next = range;
        }
        last_range = range;
        for (size_t i = 0; i < count; ++i) {
            const unsigned w = c.u16(), h = c.u16();
            const size_t glyph_bytes = (w + 7) / 8 * h;
            glyphs[i] = static_cast<FONT_GLYPH*>(std::malloc(sizeof(FONT_GLYPH) + glyph_bytes));
            if (glyphs[i] == nullptr) {
                destroy_font(font);
                return nullptr;
            }
            glyphs[i]->w = static_cast<short>(w);
            glyphs[i]->h = static_cast<short>(h);
            std::memcpy(glyphs[i]->dat, c.bytes.data() + c.at, glyph_bytes);
            c.at += glyph_bytes;
            font->height = std::max(font->height, static_cast<int>(h));
        }
    }
    return font;
}

// An object made by the library's own loader of its kind from the walked bytes, or, for kinds
// the library keeps as plain bytes, a copy of them; null when memory ran out. The library's
// reader of nested data files cannot read from memory (it opens chunks of real files only):
// those are made by the walk itself, and so are fonts of one-bit glyphs.
void* load_contents(int type, const cursor& body) {
    const size_t size = body.end - body.at;
    const unsigned first_range_depth = type == DAT_FONT ? body.bytes[body.at + 4] : 0;
    if (first_range_depth == mono_depth || first_range_depth == old_mono_depth) {
        return make_mono_font(body);
    }
    for (int k = 0; k < MAX_DATAFILE_TYPES; ++k) {
        const DATAFILE_TYPE& kind = _datafile_type[k];
        if (kind.type == type && kind.load != nullptr) {
            byte_source source{body.bytes.data() + body.at, body.bytes.data() + body.end, 0};
            PACKFILE* f = pack_fopen_vtable(&byte_source_vtable, &source);
            if (f == nullptr) {
                return nullptr;
            }
            void* made = kind.load(f, static_cast<long>(size));
            pack_fclose(f);
            return made;
        }
    }
    void* copy = std::malloc(std::max<size_t>(size, 1));
    if (copy != nullptr && size > 0) {
        std::memcpy(copy, body.bytes.data() + body.at, size);
    }
    return copy;
}

// A property as the loader keeps it: its bytes with a 0 after them. The game leaves the
// library's text format at UTF-8, the format they are stored in, so they are kept as they are.
struct stored_property {
    int type;
    size_t at, size;
};

// The object's properties as the loader lists them, ended by a DAT_END entry; null when there
// are none, or when memory ran out (then `ok` is false).
DATAFILE_PROPERTY* property_list(const std::vector<uint8_t>& bytes,
                                 const std::vector<stored_property>& stored, bool& ok) {
    ok = true;
    if (stored.empty()) {
        return nullptr;
    }
    auto* list =
        static_cast<DATAFILE_PROPERTY*>(std::calloc(stored.size() + 1, sizeof(DATAFILE_PROPERTY)));
    if (list == nullptr) {
        ok = false;
        return nullptr;
    }
    size_t made = 0;
    for (; made < stored.size(); ++made) {
        char* text = static_cast<char*>(std::malloc(stored[made].size + 1));
        if (text == nullptr) {
            break;
        }
        std::memcpy(text, bytes.data() + stored[made].at, stored[made].size);
        text[stored[made].size] = 0;
        list[made] = {text, stored[made].type};
    }
    list[made] = {nullptr, DAT_END};
    if (made < stored.size()) {
        ok = false;
        while (made > 0) {
            std::free(list[--made].dat);
        }
        std::free(list);
        return nullptr;
    }
    return list;
}

std::string container_problem(cursor& c, uint32_t count, bool games_own, walk& w, DATAFILE** made);

// One object's contents, checked as the loader of its kind will read them. Kinds the library
// loads as plain bytes need nothing more than their size. A nested data file is walked, and
// made into `nested` when the walk loads.
std::string contents_problem(int type, const cursor& body, bool games_own, walk& w,
                             DATAFILE** nested) {
    switch (type) {
    case DAT_BITMAP:
        return bitmap_problem(body, w);
    case DAT_SAMPLE:
        return sample_problem(body);
    case DAT_FONT:
        return font_problem(body, games_own, w);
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
        const std::string problem = container_problem(inner, inner.u32(), false, w, nested);
        --w.depth;
        w.place_named = !problem.empty();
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

// The walk's end when memory runs out while it makes the objects: the file is not at fault.
std::string no_memory_for(const std::string& which, walk& w) {
    w.memory_ran_out = true;
    return "there is not enough memory to load " + which;
}

// The objects of one container, each with its properties, checked against the bytes that are
// there and, when the walk loads, made into `made`, which ends with a DAT_END entry after the
// last object made so far.
std::string objects_problem(cursor& c, uint32_t count, bool games_own, walk& w, DATAFILE* made) {
    const std::string within = nesting(w);
    std::vector<stored_property> properties;
    for (uint32_t i = 0; i < count; ++i) {
        const bool addressed = games_own && i < data_object_count;
        const std::string which =
            format("object %u", i) +
            (addressed ? " (" + data_kind_name(data_objects[i].kind).substr(2) + ")" : "") + within;
        int type;
        properties.clear();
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
            const int property_type = c.s32();
            const uint32_t size = c.u32();
            if (size > max_property_bytes || !c.has(size)) {
                return "a property of " + which + " claims " + grouped(size) + " bytes";
            }
            if (property_type == DAT_END) {
                return "a property of " + which +
                       " has the kind that ends the library's list of properties, which would "
                       "hide those after it";
            }
            if (properties.size() == max_object_properties) {
                return which + " carries more than " + grouped(max_object_properties) +
                       " properties";
            }
            properties.push_back({property_type, c.at, size});
            c.at += size;
        }
        if (addressed && type != data_objects[i].kind) {
            return format("object %u is %s, the game needs %s", i, data_kind_name(type).c_str(),
                          data_kind_name(data_objects[i].kind).c_str());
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
            if (wanted > data_stream_max_bytes - w.unpacked) {
                return which + " unpacks to more than " + grouped(data_stream_max_bytes >> 20) +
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
        DATAFILE* nested = nullptr;
        const std::string problem =
            contents_problem(type, body, addressed, w, w.load ? &nested : nullptr);
        if (!problem.empty()) {
            // A problem deep inside names its own place and depth: of the data files on the way
            // down, only the one in the game's file is named, so that the reason stays in view.
            if (type == DAT_FILE && w.place_named && w.depth > 0) {
                return problem;
            }
            return which + (addressed ? ": " : " (" + data_kind_name(type) + "): ") + problem;
        }
        if (!w.load) {
            continue;
        }
        void* contents = type == DAT_FILE ? nested : load_contents(type, body);
        bool listed = false;
        DATAFILE_PROPERTY* list = property_list(c.bytes, properties, listed);
        made[i] = {contents, type, static_cast<long>(body.end - body.at), list};
        made[i + 1] = {nullptr, DAT_END, 0, nullptr};
        if (contents == nullptr || !listed) {
            return no_memory_for(which, w);
        }
    }
    return {};
}

// A data file made so far, let go by the library's own unloader however the walk leaves it.
struct unload_made {
    void operator()(DATAFILE* made) const { unload_datafile(made); }
};

// `count` objects with their properties, each checked against the bytes that are there; in the
// game's own file the first six must be the kinds the game addresses. When the walk loads, the
// objects are made into `*made` as they pass, and all of them are let go again on a fault.
std::string container_problem(cursor& c, uint32_t count, bool games_own, walk& w, DATAFILE** made) {
    const std::string within = nesting(w);
    if (count > (c.end - c.at) / min_object_bytes) {
        return "it claims " + grouped(count) + " objects" + within + " in the " +
               grouped(c.end - c.at) + " bytes that follow";
    }
    if (count > max_objects - w.objects) {
        return "it holds more than " + grouped(max_objects) +
               " objects, counting those of the data files in it";
    }
    w.objects += count;
    std::unique_ptr<DATAFILE, unload_made> objects;
    if (w.load) {
        objects.reset(static_cast<DATAFILE*>(std::calloc(count + 1, sizeof(DATAFILE))));
        if (objects == nullptr) {
            return no_memory_for(format("%u objects", count), w);
        }
        objects.get()[0] = {nullptr, DAT_END, 0, nullptr};
    }
    const std::string problem = objects_problem(c, count, games_own, w, objects.get());
    if (!problem.empty()) {
        return problem;
    }
    if (made != nullptr) {
        *made = objects.release();
    }
    return {};
}

// A file's bytes as they are on disk, or why not (nothing, with `no_memory`, when memory ran out).
// Only a regular file is opened, a named pipe's opening waiting for a writer, and only one that
// a stream at the bound could be.
std::string read_raw(const char* path, std::vector<uint8_t>& bytes, bool& no_memory) {
    std::string not_a_file = not_a_file_problem(path);
    if (!not_a_file.empty()) {
        return not_a_file;
    }
    const int64_t size = file_size_ex(path);
    if (size > static_cast<int64_t>(data_file_max_bytes)) {
        return "it is larger than " + grouped(data_stream_max_bytes >> 20) + " MB";
    }
    PACKFILE* f = pack_fopen(path, F_READ);
    if (f == nullptr) {
        no_memory = *allegro_errno == ENOMEM;
        return no_memory ? std::string() : not_a_data_file;
    }
    bytes.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    const long got = pack_fread(bytes.data(), static_cast<long>(bytes.size()), f);
    pack_fclose(f);
    bytes.resize(static_cast<size_t>(std::max(got, 0L)));
    return {};
}

// The stream of objects of a file as the library's packfile reader hands it over, the
// compression of the whole file undone into `unpacked` where there is one: `stream` from `start`
// on; or why not.
std::string stream_of(const std::vector<uint8_t>& file, std::vector<uint8_t>& unpacked,
                      const std::vector<uint8_t>*& stream, size_t& start) {
    cursor c{file, 0, file.size()};
    const uint32_t magic = c.has(4) ? c.u32() : 0;
    stream = &file;
    start = c.at;
    if (magic == F_NOPACK_MAGIC) {
        if (file.size() - start > data_stream_max_bytes) {
            return "it is larger than " + grouped(data_stream_max_bytes >> 20) + " MB";
        }
        return {};
    }
    if (magic != F_PACK_MAGIC) {
        return not_a_data_file;
    }
    size_t taken = 0;
    const size_t size = unpack_lzss(file.data() + start, file.size() - start, nullptr,
                                    data_stream_max_bytes + 1, taken);
    if (size > data_stream_max_bytes) {
        return "it is larger than " + grouped(data_stream_max_bytes >> 20) + " MB";
    }
    unpacked.resize(size);
    unpack_lzss(file.data() + start, file.size() - start, unpacked.data(), size, taken);
    stream = &unpacked;
    start = 0;
    return {};
}

// The file read once and walked; with `made`, each object is also made from the bytes walked.
// Nothing is said when memory ran out (`no_memory`).
std::string walk_file(const char* path, DATAFILE** made, bool& no_memory) {
    std::vector<uint8_t> file;
    // The stream of a file packed whole, which `stream` then points at to the walk's end (a
    // narrower scope would end it first).
    // cppcheck-suppress variableScope
    std::vector<uint8_t> unpacked;
    const std::vector<uint8_t>* stream = &file;
    size_t start = 0;
    std::string unreadable = read_raw(path, file, no_memory);
    if (no_memory) {
        return {};
    }
    if (unreadable.empty()) {
        unreadable = stream_of(file, unpacked, stream, start);
    }
    if (!unreadable.empty()) {
        return unreadable;
    }
    if (stream != &file) {
        std::vector<uint8_t>().swap(file); // the packed bytes, done with before the objects
    }
    cursor c{*stream, start, stream->size()};
    if (!c.has(8) || c.s32() != DAT_MAGIC) {
        return not_a_data_file;
    }
    const uint32_t count = c.u32();
    if (count < data_object_count) {
        return "it holds " + grouped(count) + (count == 1 ? " object" : " objects") +
               ", the game needs " + grouped(data_object_count);
    }
    walk w;
    w.load = made != nullptr;
    const std::string problem = container_problem(c, count, true, w, made);
    no_memory = w.memory_ran_out;
    return no_memory ? std::string() : problem;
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

// The library's LZSS format (a window of 4,096 bytes, matches of 3 to 18), with the window wholly
// cleared first: the library's own unpacker leaves 18 of its bytes unset, and a hand-made file
// whose matches reach them before they are written would unpack to whatever the heap held.
size_t unpack_lzss(const uint8_t* packed, size_t size, uint8_t* out, size_t room, size_t& taken) {
    constexpr unsigned window = 4096, longest = 18, shortest = 3;
    uint8_t ring[window] = {};
    unsigned r = window - longest; // where the next byte made goes in the window
    unsigned flags = 0;            // a byte of flags, above it bits that count its eight
    size_t at = 0, made = 0;
    const auto emit = [&](uint8_t byte) {
        ring[r] = byte;
        r = (r + 1) & (window - 1);
        if (out != nullptr) {
            out[made] = byte;
        }
        ++made;
    };
    while (made < room) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (at == size) {
                break;
            }
            flags = packed[at++] | 0xFF00u;
        }
        if ((flags & 1) != 0) {
            if (at == size) {
                break;
            }
            emit(packed[at++]);
            continue;
        }
        if (size - at < 2) {
            at = size;
            break;
        }
        const unsigned from = packed[at] | (packed[at + 1] & 0xF0u) << 4;
        const unsigned length = (packed[at + 1] & 0x0Fu) + shortest;
        at += 2;
        for (unsigned k = 0; k < length && made < room; ++k) {
            emit(ring[(from + k) & (window - 1)]);
        }
    }
    taken = at;
    return made;
}

// The container as the loaders will read it: the magic, the count, then every property and
// object with its size checked against the bytes that are really there.
std::string data_file_problem(const char* path) {
    try {
        bool no_memory = false;
        const std::string problem = walk_file(path, nullptr, no_memory);
        if (!no_memory) {
            return problem;
        }
    } catch (const std::bad_alloc&) {
    }
    return "there is not enough memory to read it";
}

// What is at `path` is no file to open for its bytes: a folder, a device, a named pipe, a socket.
// Nothing there is no such problem; its opening says what is missing.
std::string not_a_file_problem(const char* path) {
    std::error_code error;
    const std::filesystem::file_status found = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(found) || std::filesystem::is_regular_file(found)) {
        return {};
    }
    return not_a_data_file;
}

// The file walked and its objects made from the bytes walked, so that nothing read later can
// differ from what was checked. Memory that cannot be had, here or in the standard library's
// containers, ends the walk with nothing made, as the loaders' own failures do.
std::string load_data_file(const char* path, DATAFILE*& loaded) {
    loaded = nullptr;
    try {
        bool no_memory = false;
        return walk_file(path, &loaded, no_memory);
    } catch (const std::bad_alloc&) {
        loaded = nullptr;
        return {};
    }
}

// printf into a std::string, whatever its length, for messages.
std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(static_cast<size_t>(std::max(length, 0)), '\0');
    std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}
