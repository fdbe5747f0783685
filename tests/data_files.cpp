// Data files made by hand, byte by byte, for the tests of the walk and the benchmark of its bounds.
#include "data_files.h"

#include <cstdio>

namespace data_files {

// Big-endian, as the library stores counts and sizes.
void put32(bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        b.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// Likewise, 16 bits.
void put16(bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

// A picture's body, its pixels all 0x42.
bytes bitmap_body(int bits, unsigned w, unsigned h, long pixel_bytes) {
    bytes b;
    put16(b, static_cast<unsigned>(bits) & 0xFFFF);
    put16(b, w);
    put16(b, h);
    b.resize(b.size() + static_cast<size_t>(pixel_bytes), 0x42);
    return b;
}

// A sound's body, silent.
bytes sample_body(int bits, unsigned rate, uint32_t frames, size_t data_bytes) {
    bytes b;
    put16(b, static_cast<unsigned>(bits) & 0xFFFF);
    put16(b, rate);
    put32(b, frames);
    b.resize(b.size() + data_bytes, 0);
    return b;
}

// A font of one range of the game's glyphs; `glyph` may change one glyph's header and bytes.
bytes font_body(int depth, int first, int last, const std::function<void(bytes&, int)>& glyph) {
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
        put16(b, glyph_width);
        put16(b, glyph_height);
        b.resize(b.size() + (glyph_width + 7) / 8 * glyph_height, 0x18);
    }
    return b;
}

// The objects the game needs, small but sound, each of its kind.
std::vector<object> sound_objects() {
    std::vector<object> objects;
    for (const data_object& o : data_objects) {
        objects.push_back(o.kind == DAT_BITMAP ? object{type_bitmap, bitmap_body(16, 4, 3, 24), {}}
                          : o.kind == DAT_SAMPLE
                              ? object{type_sample, sample_body(16, 22050, 10, 20), {}}
                              : object{type_font, font_body(), {}});
    }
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

// The object as the dat tool stores it compressed on its own (-c1), packed by the library's own
// packer, which packs a chunk as it packs a whole file (through a packed file of its own in the
// working folder, removed again): the packed bytes, their count, and the unpacked size negated.
object packed_on_its_own(object o) {
    const char* path = "data_check_chunk.tmp";
    PACKFILE* f = pack_fopen(path, F_WRITE_PACKED);
    pack_fwrite(o.body.data(), static_cast<long>(o.body.size()), f);
    pack_fclose(f);
    const bytes raw = read_raw(path); // the packed magic, then the packed bytes
    std::remove(path);
    o.stored_size = static_cast<int32_t>(raw.size() - 4);
    o.unpacked_size = -static_cast<int32_t>(o.body.size());
    o.body.assign(raw.begin() + 4, raw.end());
    return o;
}

// A MIDI object's body: the divisions and 32 tracks, the first `tracks` of them 3 bytes long.
bytes midi_body(int tracks, uint32_t first_length) {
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

// A font of the game's characters in two ranges, split after 79, of the given depths (1 is
// one-bit, 8 colour).
bytes two_range_font(int first_depth, int second_depth) {
    bytes b;
    put16(b, 0);
    put16(b, 2);
    const int depths[] = {first_depth, second_depth};
    const int bounds[][2] = {{font_first_char, 79}, {80, font_last_char}};
    for (int r = 0; r < 2; ++r) {
        b.push_back(static_cast<uint8_t>(depths[r]));
        put32(b, static_cast<uint32_t>(bounds[r][0]));
        put32(b, static_cast<uint32_t>(bounds[r][1]));
        for (int ch = bounds[r][0]; ch <= bounds[r][1]; ++ch) {
            put16(b, glyph_width);
            put16(b, glyph_height);
            b.resize(b.size() + static_cast<size_t>(depths[r] == 1
                                                        ? (glyph_width + 7) / 8 * glyph_height
                                                        : glyph_width * glyph_height),
                     0x18);
        }
    }
    return b;
}

// Write a stream as a data file, plain or compressed by the library's own packfile writer.
bool write_data_file(const bytes& stream, bool compressed, const char* path) {
    PACKFILE* f = pack_fopen(path, compressed ? F_WRITE_PACKED : F_WRITE_NOPACK);
    if (f == nullptr) {
        return false;
    }
    const long written = pack_fwrite(stream.data(), static_cast<long>(stream.size()), f);
    return pack_fclose(f) == 0 && written == static_cast<long>(stream.size());
}

// The bytes as they are.
void write_raw(const bytes& file, const char* path) {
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

// A file's bytes as they are on disk.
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

} // namespace data_files
