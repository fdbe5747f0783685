// Damaged data files are refused before the library's loader sees them; sound ones load and work.
#include "sim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

constexpr int type_bitmap = DAT_BITMAP;
constexpr int type_sample = DAT_SAMPLE;
constexpr int type_font = DAT_FONT;

void put32(bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        b.push_back(static_cast<uint8_t>(v >> shift));
    }
}
void put16(bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

// One object of a data file under construction: its properties, kind and contents.
struct object {
    int type;
    bytes body;
    std::vector<std::pair<uint32_t, bytes>> properties;
    int32_t stored_size = -1;   // as written in the file; -1: the body's size
    int32_t unpacked_size = -1; // likewise
};

bytes bitmap_body(int bits, unsigned w, unsigned h, long pixel_bytes) {
    bytes b;
    put16(b, static_cast<unsigned>(bits) & 0xFFFF);
    put16(b, w);
    put16(b, h);
    b.resize(b.size() + static_cast<size_t>(pixel_bytes), 0x42);
    return b;
}

bytes sample_body(int bits, unsigned rate, uint32_t frames, size_t data_bytes) {
    bytes b;
    put16(b, static_cast<unsigned>(bits) & 0xFFFF);
    put16(b, rate);
    put32(b, frames);
    b.resize(b.size() + data_bytes, 0);
    return b;
}

// A font of one range of 8 x 16 glyphs; `glyph` may change one glyph's header and bytes.
bytes font_body(int depth = 1, int first = 32, int last = 126,
                const std::function<void(bytes&, int)>& glyph = nullptr) {
    bytes b;
    put16(b, 0);
    put16(b, 1);
    b.push_back(static_cast<uint8_t>(depth));
    put32(b, static_cast<uint32_t>(first));
    put32(b, static_cast<uint32_t>(last));
    for (int ch = first; ch <= last; ++ch) {
        if (glyph) {
            try {
                glyph(b, ch);
            } catch (int) {
                break;
            }
            continue;
        }
        put16(b, 8);
        put16(b, 16);
        b.resize(b.size() + 16, 0x18);
    }
    return b;
}

// The six objects the game needs, small but sound.
std::vector<object> sound_objects() {
    std::vector<object> objects{{type_bitmap, bitmap_body(16, 4, 3, 4 * 3 * 2), {}}};
    for (int i = 0; i < 4; ++i) {
        objects.push_back({type_sample, sample_body(16, 22050, 10, 20), {}});
    }
    objects.push_back({type_font, font_body(), {}});
    objects[0].properties.push_back({DAT_NAME, bytes{'S', 'H', 'E', 'E', 'T'}});
    return objects;
}

// The objects of a data file's stream (after its magic and count), properties and all.
bytes objects_stream(const std::vector<object>& objects) {
    bytes b;
    for (const object& o : objects) {
        for (const auto& p : o.properties) {
            put32(b, DAT_PROPERTY);
            put32(b, p.first);
            put32(b, static_cast<uint32_t>(p.second.size()));
            b.insert(b.end(), p.second.begin(), p.second.end());
        }
        put32(b, static_cast<uint32_t>(o.type));
        const auto size = static_cast<int32_t>(o.body.size());
        put32(b, static_cast<uint32_t>(o.stored_size >= 0 ? o.stored_size : size));
        put32(b, static_cast<uint32_t>(o.unpacked_size != -1 ? o.unpacked_size : size));
        b.insert(b.end(), o.body.begin(), o.body.end());
    }
    return b;
}

// A data file's uncompressed stream: the magic, the count and the objects.
bytes container(const std::vector<object>& objects, uint32_t count) {
    bytes b;
    put32(b, DAT_MAGIC);
    put32(b, count);
    const bytes rest = objects_stream(objects);
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// A nested data file's body: its count, then its objects.
bytes nested_body(const std::vector<object>& objects) {
    bytes b;
    put32(b, static_cast<uint32_t>(objects.size()));
    const bytes rest = objects_stream(objects);
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

bytes read_raw(const char* path);

// The object as the dat tool stores it compressed on its own (-c1), packed by the library's own
// chunk writer: the packed bytes, their count, and the unpacked size negated.
object packed_on_its_own(object o) {
    const char* path = "data_check_chunk.tmp";
    PACKFILE* f = pack_fopen(path, F_WRITE_NOPACK);
    PACKFILE* chunk = pack_fopen_chunk(f, TRUE);
    pack_fwrite(o.body.data(), static_cast<long>(o.body.size()), chunk);
    pack_fclose(pack_fclose_chunk(chunk));
    const bytes raw = read_raw(path); // the plain magic, then the chunk
    const auto be32 = [&](size_t at) {
        return static_cast<int32_t>(static_cast<uint32_t>(raw[at]) << 24 | raw[at + 1] << 16 |
                                    raw[at + 2] << 8 | raw[at + 3]);
    };
    o.stored_size = be32(4);
    o.unpacked_size = be32(8);
    o.body.assign(raw.begin() + 12, raw.end());
    return o;
}

// A MIDI object's body: the divisions and 32 tracks, the first `tracks` of them 3 bytes long.
bytes midi_body(int tracks, uint32_t first_length = 3) {
    bytes b;
    put16(b, 96);
    for (int t = 0; t < 32; ++t) {
        const uint32_t length = t == 0 ? first_length : t < tracks ? 3 : 0;
        put32(b, length);
        b.resize(b.size() + (t < tracks ? 3 : 0), 0x90);
    }
    return b;
}

// Objects a player may add after the game's six: pictures, sounds, fonts, music, plain data and
// a data file of their own.
std::vector<object> extra_objects() {
    return {{type_bitmap, bitmap_body(8, 2, 2, 4), {}},
            {type_sample, sample_body(-8, 11025, 4, 8), {}},
            {type_font, font_body(1, 65, 70), {}},
            {DAT_MIDI, midi_body(2), {}},
            {DAT_DATA, bytes{1, 2, 3, 4, 5}, {{DAT_NAME, bytes{'N', 'O', 'T', 'E'}}}},
            {DAT_ID('P', 'A', 'L', ' '), bytes(768, 7), {}},
            {DAT_FILE,
             nested_body({{type_bitmap, bitmap_body(16, 1, 1, 2), {}}, {DAT_DATA, bytes{9}, {}}}),
             {}}};
}

// A font of two ranges, 32-79 then 80-126, of the given depths (1 is one-bit, 8 colour).
bytes two_range_font(int first_depth, int second_depth) {
    bytes b;
    put16(b, 0);
    put16(b, 2);
    const int depths[] = {first_depth, second_depth};
    const int bounds[][2] = {{32, 79}, {80, 126}};
    for (int r = 0; r < 2; ++r) {
        b.push_back(static_cast<uint8_t>(depths[r]));
        put32(b, static_cast<uint32_t>(bounds[r][0]));
        put32(b, static_cast<uint32_t>(bounds[r][1]));
        for (int ch = bounds[r][0]; ch <= bounds[r][1]; ++ch) {
            put16(b, 8);
            put16(b, 16);
            b.resize(b.size() + (depths[r] == 1 ? 16 : 8 * 16), 0x18);
        }
    }
    return b;
}

const char* fixture_path = "data_check_fixture.dat";

// Write a stream as a data file, plain or compressed by the library's own packfile writer.
void write_data_file(const bytes& stream, bool compressed, const char* path = fixture_path) {
    PACKFILE* f = pack_fopen(path, compressed ? F_WRITE_PACKED : F_WRITE_NOPACK);
    ASSERT_NE(f, nullptr);
    pack_fwrite(stream.data(), static_cast<long>(stream.size()), f);
    pack_fclose(f);
}

void write_raw(const bytes& file, const char* path = fixture_path) {
    std::FILE* f = std::fopen(path, "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
}

// A data file's stream as the library's packfile reader hands it over, compressed or not.
bytes read_stream(const char* path) {
    bytes b;
    PACKFILE* f = pack_fopen(path, F_READ_PACKED);
    int c;
    while (f != nullptr && (c = pack_getc(f)) != EOF) {
        b.push_back(static_cast<uint8_t>(c));
    }
    pack_fclose(f);
    return b;
}

bytes read_raw(const char* path) {
    bytes b;
    std::FILE* f = std::fopen(path, "rb");
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        b.push_back(static_cast<uint8_t>(c));
    }
    std::fclose(f);
    return b;
}

struct fixture_case {
    const char* name;
    std::function<bytes()> stream; // uncompressed stream (written with the plain magic)
    const char* refusal;           // part of the message; nullptr: accepted
};

std::vector<object> with(const std::function<void(std::vector<object>&)>& change) {
    std::vector<object> objects = sound_objects();
    change(objects);
    return objects;
}

const fixture_case fixture_cases[] = {
    {"sound", [] { return container(sound_objects(), 6); }, nullptr},
    {"the dat tool's info object after the six",
     [] {
         return container(with([](auto& o) {
                              o.push_back({DAT_ID('i', 'n', 'f', 'o'), {1}, {}});
                          }),
                          7);
     },
     nullptr},
    {"count beyond the objects (reads past the end)", [] { return container(sound_objects(), 7); },
     "object 6"},
    {"five objects", [] { return container(with([](auto& o) { o.pop_back(); }), 5); },
     "holds 5 objects"},
    {"type id 0xFFFFFFFF", [] { return container(with([](auto& o) { o[2].type = -1; }), 6); },
     "object 2 is an object of unknown kind 0xFFFFFFFF, the game needs a sound"},
    {"count 0xFFFFFFFF", [] { return container(sound_objects(), 0xFFFFFFFF); },
     "claims 4,294,967,295 objects"},
    {"bitmap of an unknown depth",
     [] { return container(with([](auto& o) { o[0].body = bitmap_body(12, 4, 3, 24); }), 6); },
     "depth of 12 bits"},
    {"bitmap whose width x height overflows",
     [] {
         return container(with([](auto& o) { o[0].body = bitmap_body(32, 65535, 65535, 8); }), 6);
     },
     "outside 1 to 4096"},
    {"bitmap of 32767 x 32767",
     [] {
         return container(with([](auto& o) { o[0].body = bitmap_body(16, 32767, 32767, 8); }), 6);
     },
     "outside 1 to 4096"},
    {"bitmap short of its pixels",
     [] { return container(with([](auto& o) { o[0].body = bitmap_body(16, 4, 3, 20); }), 6); },
     "need 24 bytes, it holds 20"},
    {"bitmap bytes tagged as DATA",
     [] { return container(with([](auto& o) { o[0].type = DAT_DATA; }), 6); },
     "object 0 is an object of kind \"DATA\", the game needs a picture"},
    {"an RLE sprite for the sheet",
     [] { return container(with([](auto& o) { o[0].type = DAT_RLE_SPRITE; }), 6); },
     "kind \"RLE\""},
    {"a nested data file", [] { return container(with([](auto& o) { o[3].type = DAT_FILE; }), 6); },
     "kind \"FILE\""},
    {"old-format magic",
     [] {
         bytes b;
         put32(b, DAT_ID('A', 'L', 'L', '1') ^ 0);
         put32(b, 0x12345678);
         return b;
     },
     "not a data file"},
    {"property size 0xFFFFFFFF",
     [] {
         return container(with([](auto& o) { o[1].properties.push_back({DAT_NAME, {}}); }), 6);
     },
     nullptr}, // an empty property is fine; the hostile one follows below
    {"16-bit sample claiming 2^28 frames",
     [] {
         return container(with([](auto& o) { o[1].body = sample_body(16, 22050, 1u << 28, 20); }),
                          6);
     },
     "frames need 536,870,912 bytes, it holds 20"},
    {"8-bit sample with 2^31 frames",
     [] {
         return container(with([](auto& o) { o[2].body = sample_body(8, 22050, 1u << 31, 10); }),
                          6);
     },
     "object 2 (sound)"},
    {"sample of 12 bits",
     [] { return container(with([](auto& o) { o[3].body = sample_body(12, 22050, 10, 15); }), 6); },
     "12 bits a sample"},
    {"sample at 0 Hz",
     [] { return container(with([](auto& o) { o[4].body = sample_body(8, 0, 10, 10); }), 6); },
     "rate of 0 Hz"},
    {"object compressed on its own",
     [] { return container(with([](auto& o) { o[1].unpacked_size = -40; }), 6); },
     "compressed on its own"},
    {"object whose two sizes differ",
     [] { return container(with([](auto& o) { o[1].stored_size = 10; }), 6); },
     "two different sizes"},
    {"font with no ranges",
     [] {
         return container(with([](auto& o) {
                              o[5].body.clear();
                              put16(o[5].body, 0);
                              put16(o[5].body, 0);
                          }),
                          6);
     },
     "0 character ranges"},
    {"font range of 2^30 glyphs",
     [] {
         return container(with([](auto& o) {
                              o[5].body = font_body(1, 32, 32 + (1 << 30), [](bytes&, int ch) {
                                  if (ch > 40) {
                                      throw 0; // the header is all the check needs to see
                                  }
                              });
                          }),
                          6);
     },
     "range 1 runs from character 32"},
    {"colour font range with a glyph of no pixels",
     [] {
         return container(with([](auto& o) {
                              o[5].body = font_body(8, 32, 126, [](bytes& b, int) {
                                  put16(b, 0);
                                  put16(b, 16);
                              });
                          }),
                          6);
     },
     "character 32 is 0 x 16 pixels"},
    {"glyph 65,535 pixels wide",
     [] {
         return container(with([](auto& o) {
                              o[5].body = font_body(1, 32, 126, [](bytes& b, int ch) {
                                  put16(b, ch == 65 ? 65535 : 8);
                                  put16(b, 16);
                                  b.resize(b.size() + 16, 0);
                              });
                          }),
                          6);
     },
     "character 65 is 65535 x 16 pixels"},
    {"mono glyph taller than its bytes",
     [] {
         return container(with([](auto& o) {
                              o[5].body = font_body(1, 32, 126, [](bytes& b, int ch) {
                                  put16(b, 8);
                                  put16(b, ch == 126 ? 200 : 16);
                                  b.resize(b.size() + 16, 0);
                              });
                          }),
                          6);
     },
     "character 126 is cut short"},
    {"font without the letters the game prints",
     [] { return container(with([](auto& o) { o[5].body = font_body(1, 32, 64); }), 6); },
     "no character 'A'"},
    {"font in an old format",
     [] {
         return container(with([](auto& o) {
                              o[5].body.clear();
                              put16(o[5].body, 8);
                              o[5].body.resize(2 + 95 * 8, 0);
                          }),
                          6);
     },
     "old font format"},
    {"every object compressed on its own",
     [] {
         return container(with([](auto& o) {
                              for (object& each : o) {
                                  each = packed_on_its_own(each);
                              }
                          }),
                          6);
     },
     nullptr},
    {"an object compressed on its own that claims too many packed bytes",
     [] {
         return container(with([](auto& o) {
                              o[0] = packed_on_its_own(o[0]);
                              o[0].stored_size += 1;
                              o[0].body.push_back(0);
                          }),
                          6);
     },
     "object 0 (picture) is compressed on its own, and its 30 bytes unpack from"},
    {"an object compressed on its own, cut short",
     [] {
         return container(with([](auto& o) {
                              o[5] = packed_on_its_own(o[5]);
                              o[5].body.resize(o[5].body.size() / 2);
                              o[5].stored_size = static_cast<int32_t>(o[5].body.size());
                          }),
                          6);
     },
     "object 5 (font) is compressed on its own, and it unpacks to"},
    {"an object that unpacks to more than 16 MB",
     [] {
         return container(with([](auto& o) {
                              o[1] = packed_on_its_own(o[1]);
                              o[1].unpacked_size = -(17 << 20);
                          }),
                          6);
     },
     "unpacks to more than 16 MB"},
    {"objects of every walkable kind after the six",
     [] {
         return container(with([](auto& o) {
                              for (const object& extra : extra_objects()) {
                                  o.push_back(extra);
                              }
                          }),
                          13);
     },
     nullptr},
    {"an RLE sprite after the six",
     [] {
         return container(with([](auto& o) {
                              o.push_back({DAT_RLE_SPRITE, bitmap_body(16, 2, 2, 8), {}});
                          }),
                          7);
     },
     "object 6 (an object of kind \"RLE\"): the library loads sprites of this kind"},
    {"a damaged picture after the six",
     [] {
         return container(with([](auto& o) {
                              o.push_back({type_bitmap, bitmap_body(12, 2, 2, 8), {}});
                          }),
                          7);
     },
     "object 6 (a picture): its depth of 12 bits"},
    {"a MIDI track longer than its object",
     [] {
         return container(with([](auto& o) { o.push_back({DAT_MIDI, midi_body(1, 900), {}}); }), 7);
     },
     "track 1 claims 900 bytes"},
    {"a damaged object in a nested data file",
     [] {
         return container(
             with([](auto& o) {
                 o.push_back(
                     {DAT_FILE, nested_body({{type_sample, sample_body(16, 0, 2, 4), {}}}), {}});
             }),
             7);
     },
     "object 0 of a data file nested 1 deep (a sound): its rate of 0 Hz"},
    {"data files nested 17 deep",
     [] {
         std::vector<object> inner{{DAT_DATA, bytes{1}, {}}};
         for (int depth = 0; depth < 17; ++depth) {
             inner = {{DAT_FILE, nested_body(inner), {}}};
         }
         return container(with([&](auto& o) { o.push_back(inner[0]); }), 7);
     },
     "nested deeper than 16"},
    {"a font of one-bit glyphs, then colour ones",
     [] { return container(with([](auto& o) { o[5].body = two_range_font(1, 8); }), 6); },
     "range 2 has colour glyphs after one-bit ones"},
    {"a font of colour glyphs, then one-bit ones",
     [] { return container(with([](auto& o) { o[5].body = two_range_font(8, 1); }), 6); },
     "range 2 has one-bit glyphs after colour ones"},
    {"the usual one-bit font with a colour range of one 1 x 1 glyph after it",
     [] {
         return container(with([](auto& o) {
                              bytes& f = o[5].body;
                              f[3] = 2; // two ranges
                              f.push_back(8);
                              put32(f, 200);
                              put32(f, 200);
                              put16(f, 1);
                              put16(f, 1);
                              f.push_back(1);
                          }),
                          6);
     },
     "range 2 has colour glyphs after one-bit ones"},
    {"an object of the kind the library keeps for its empty loaders, after the six",
     [] {
         return container(with([](auto& o) { o.push_back({-1, bytes{1}, {}}); }), 7);
     },
     "object 6 (an object of unknown kind 0xFFFFFFFF): the library has no loader"},
    {"a font of two one-bit ranges",
     [] { return container(with([](auto& o) { o[5].body = two_range_font(1, 1); }), 6); }, nullptr},
};

void use_loaded(DATAFILE* data);

TEST(data_check, refuses_each_kind_of_damage_and_accepts_sound_files) {
    for (const fixture_case& c : fixture_cases) {
        for (const bool compressed : {false, true}) {
            write_data_file(c.stream(), compressed);
            const std::string problem = data_file_problem(fixture_path);
            if (c.refusal == nullptr) {
                EXPECT_EQ(problem, "") << c.name;
                // What the walk lets through, the library loads, and the game can use.
                DATAFILE* data = load_datafile(fixture_path);
                ASSERT_NE(data, nullptr) << c.name;
                EXPECT_EQ(data[object_font].type, DAT_FONT) << c.name;
                use_loaded(data);
                unload_datafile(data);
            } else {
                EXPECT_NE(problem.find(c.refusal), std::string::npos)
                    << c.name << (compressed ? " (compressed)" : "") << ": got \"" << problem
                    << "\"";
            }
        }
    }
}

TEST(data_check, refuses_hostile_property_sizes_and_truncations) {
    bytes stream = container(sound_objects(), 6);
    // The first property's size field sits after the magic, the count, "prop" and its type.
    bytes hostile = stream;
    for (int i = 0; i < 4; ++i) {
        hostile[16 + i] = 0xFF;
    }
    write_data_file(hostile, false);
    EXPECT_NE(data_file_problem(fixture_path).find("a property of object 0"), std::string::npos);
    for (size_t keep = 0; keep < stream.size(); keep += 7) {
        write_data_file(bytes(stream.begin(), stream.begin() + static_cast<long>(keep)), false);
        ASSERT_NE(data_file_problem(fixture_path), "") << "cut at " << keep;
    }
    stream.resize(stream.size() - 5);
    write_data_file(stream, false);
    EXPECT_NE(data_file_problem(fixture_path).find("object 5 (font) ends after"), std::string::npos)
        << data_file_problem(fixture_path);
    write_raw(bytes{'n', 'o', 'p', 'e'});
    EXPECT_NE(data_file_problem(fixture_path).find("not a data file"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Mutants of the real data file
// ---------------------------------------------------------------------------------------------

// Big-endian 32 bits of a stream.
uint32_t get32(const bytes& s, size_t at) {
    return static_cast<uint32_t>(s[at]) << 24 | s[at + 1] << 16 | s[at + 2] << 8 | s[at + 3];
}

// The objects of a sound, uncompressed stream, properties and all.
std::vector<object> objects_of(const bytes& s) {
    std::vector<object> objects;
    std::vector<std::pair<uint32_t, bytes>> properties;
    for (size_t at = 8; at + 12 <= s.size();) {
        const uint32_t id = get32(s, at);
        const uint32_t size = get32(s, at + 8 - 4 * (id != static_cast<uint32_t>(DAT_PROPERTY)));
        const auto body = s.begin() + static_cast<long>(at + 12);
        if (id == static_cast<uint32_t>(DAT_PROPERTY)) {
            properties.push_back({get32(s, at + 4), bytes(body, body + size)});
        } else {
            objects.push_back({static_cast<int>(id), bytes(body, body + size), properties});
            properties.clear();
        }
        at += 12 + size;
    }
    return objects;
}

// Offsets of the fields a damaged file most often gets wrong, found by walking a sound stream:
// the count, every property's and object's header, the first fields of each object's contents,
// and a font's range headers and first glyph.
std::vector<size_t> field_offsets(const bytes& s) {
    std::vector<size_t> fields{4};
    for (size_t at = 8; at + 12 <= s.size();) {
        const uint32_t id = get32(s, at);
        if (id == static_cast<uint32_t>(DAT_PROPERTY)) {
            fields.insert(fields.end(), {at, at + 4, at + 8});
            at += 12 + get32(s, at + 8);
            continue;
        }
        fields.insert(fields.end(),
                      {at, at + 4, at + 8, at + 12, at + 14, at + 16, at + 18, at + 20, at + 22});
        const uint32_t size = get32(s, at + 4);
        if (id == static_cast<uint32_t>(DAT_FONT) && get32(s, at + 8) == size) {
            size_t range = at + 12 + 4; // after the format and the count of ranges
            fields.insert(fields.end(), {at + 14, range, range + 1, range + 5, range + 9,
                                         range + 11, range + 13});
            // The second range, if the first is made of one-bit glyphs of one size.
            const uint32_t first = get32(s, range + 1), last = get32(s, range + 5);
            const unsigned w = s[range + 9] << 8 | s[range + 10];
            const unsigned h = s[range + 11] << 8 | s[range + 12];
            const size_t glyph = 4 + (w + 7) / 8 * h;
            range += 9 + (last - first + 1) * glyph;
            if (s[at + 15] > 1 && range + 13 < at + 12 + size) {
                fields.insert(fields.end(), {range, range + 1, range + 5, range + 9});
            }
        }
        at += 12 + size;
    }
    return fields;
}

// A data file as a player might make it, as a stream and as bytes on disk.
struct mutant_source {
    const char* name;
    bytes stream;  // uncompressed, for the field offsets
    bytes on_disk; // what the mutants start from
    bool packed_as_a_whole;
};

// A loaded mutant put to the game's first uses: the board, a route, every region and text.
void use_loaded(DATAFILE* data) {
    BITMAP* const game_sprites = sprites;
    FONT* const game_font = hud_font;
    DATAFILE* const game_file = game_data;
    sprites = static_cast<BITMAP*>(data[object_sprites].dat);
    hud_font = static_cast<FONT*>(data[object_font].dat);
    game_data = data;
    route_length = 3;
    sim::run(
        [] {
            prepare_level();
            draw_route();
        },
        nullptr);
    for (const region& r :
         {start_marker, finish_marker, waypoint_marker, blink_marker, life_icon, title_panel,
          miss_banner, level_banner, game_over_banner, champion_panel, end_buttons}) {
        masked_blit(sprites, screen, r.x, r.y, 100, 100, r.w, r.h);
    }
    textprintf_ex(screen, hud_font, 10, 10, color_text, -1, "%s", legend_text);
    textprintf_ex(screen, hud_font, 10, 30, color_text, color_black, game_over_format, 123);
    for (int s = sound_hit; s <= sound_level_done; ++s) {
        play_sound(s);
    }
    sprites = game_sprites;
    hud_font = game_font;
    game_data = game_file;
}

TEST(data_check, mutants_are_refused_or_load_and_work) {
    const bytes stream = read_stream(data_file_name);
    ASSERT_GT(stream.size(), 1000u);
    const std::vector<object> objects = objects_of(stream);
    ASSERT_EQ(objects.size(), static_cast<size_t>(data_object_count));
    // The same file with each object compressed on its own (dat -c1), and with objects of every
    // kind the game lets through after its six, a font of two ranges among them.
    std::vector<object> each_packed;
    for (const object& o : objects) {
        each_packed.push_back(packed_on_its_own(o));
    }
    std::vector<object> with_extras = objects;
    for (const object& o : extra_objects()) {
        with_extras.push_back(o);
    }
    with_extras.push_back({type_font, two_range_font(1, 1), {}});
    const auto plain_file = [](const bytes& s) {
        write_data_file(s, false, "data_check_plain.dat");
        return read_raw("data_check_plain.dat");
    };
    const bytes each_packed_stream = container(each_packed, data_object_count);
    const bytes extras_stream = container(with_extras, static_cast<uint32_t>(with_extras.size()));
    const mutant_source sources[] = {
        {"the built file, uncompressed", stream, plain_file(stream), false},
        {"the built file as it is (-c2)", stream, read_raw(data_file_name), true},
        {"each object compressed on its own (-c1)", each_packed_stream,
         plain_file(each_packed_stream), false},
        {"objects after the six", extras_stream, plain_file(extras_stream), false},
    };
    std::mt19937 random(20261216);
    build_cell_tables();
    bytes file;
    const uint32_t awkward[] = {0,          1,          2,          7,         8,
                                255,        0x7FFF,     0x8000,     0xFFFF,    0x10000,
                                0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE};
    double slowest_s = 0;
    for (const mutant_source& source : sources) {
        const std::vector<size_t> fields = field_offsets(source.stream);
        write_raw(source.on_disk);
        ASSERT_EQ(data_file_problem(fixture_path), "") << source.name << " as it is";
        int accepted = 0, refused = 0;
        for (int n = 0; n < 2500; ++n) {
            file.assign(source.on_disk.begin(), source.on_disk.end());
            const size_t size = file.size();
            switch (random() % 4) {
            case 0: { // cut at or near a field boundary, or anywhere
                const size_t at = random() % 2 ? fields[random() % fields.size()] + 4 + random() % 9
                                               : random() % size;
                file.resize(std::min(size - 1, at));
                break;
            }
            case 1: // one byte flipped
                file[random() % size] ^= static_cast<uint8_t>(1 + random() % 255);
                break;
            case 2: // a few bytes flipped close together
                for (int k = 0, at = static_cast<int>(random() % size); k < 4; ++k) {
                    file[static_cast<size_t>(at + k * 3) % size] = static_cast<uint8_t>(random());
                }
                break;
            default: { // a count, size, type, depth, width, length or range: an awkward value
                if (source.packed_as_a_whole) {
                    file[4 + random() % 64] ^= 0xFF;
                    break;
                }
                const size_t at = 4 + fields[random() % fields.size()];
                const uint32_t v = awkward[random() % (sizeof awkward / sizeof *awkward)];
                const int width = 1 << (random() % 3); // a byte, two or four
                for (int k = 0; k < width && at + k < size; ++k) {
                    file[at + k] = static_cast<uint8_t>(v >> (8 * (width - 1 - k)));
                }
                break;
            }
            }
            write_raw(file);
            const auto began = std::chrono::steady_clock::now();
            if (!data_file_problem(fixture_path).empty()) {
                ++refused;
            } else {
                DATAFILE* data = load_datafile(fixture_path);
                ASSERT_NE(data, nullptr)
                    << source.name << ": mutant " << n << " passed the walk, then failed to load";
                if (loaded_data_problem(data).empty()) {
                    use_loaded(data);
                    ++accepted;
                } else {
                    ++refused;
                }
                unload_datafile(data);
            }
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            slowest_s = std::max(slowest_s, took);
        }
        EXPECT_GT(accepted, 100) << source.name
                                 << ": flips in pixels and sounds leave usable files";
        EXPECT_GT(refused, 500) << source.name;
        std::printf("mutants of %s: %d accepted and used, %d refused\n", source.name, accepted,
                    refused);
    }
    EXPECT_LT(slowest_s, 1.0);
    std::printf("slowest mutant: %.3f s\n", slowest_s);
}

} // namespace
