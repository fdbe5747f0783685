// make_limit_files: data files at and just past each bound of the data-file walk, made from the
// game's own file with more added to it, and a list of them. The real-window tests have the game
// and the checker take or refuse each; the benchmark measures the loading of those taken.
//
// usage: make_limit_files GAME.dat FOLDER
// prints one line a file: NAME, a tab, its path, a tab, and the words of its refusal (nothing
// for a file the game takes)
#include "data_files.h"
#include "routines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace data_files;

namespace {

// The bounds, as a player meets them in the walk's messages.
constexpr uint32_t objects_bound = 1024;
constexpr size_t properties_bound = 64;
constexpr uint32_t property_bytes_bound = 4096;
constexpr unsigned long glyphs_bound = 16384;
constexpr unsigned long pixels_bound = 1ul << 22;
constexpr uint32_t frames_bound = 1u << 22;
constexpr size_t bytes_bound = data_stream_max_bytes;
constexpr size_t stall_properties = 10000; // took the library's loader 41 ms unbounded
constexpr int nesting_bound = 16;

const char* folder = nullptr;

// Write the objects as a data file named `name` and list it with the refusal expected.
void make(const char* name, const std::vector<object>& objects, const std::string& refusal,
          bool packed = false) {
    const std::string path = std::string(folder) + "/" + name + ".dat";
    if (!write_data_file(container(objects, static_cast<uint32_t>(objects.size())), packed,
                         path.c_str())) {
        std::fprintf(stderr, "make_limit_files: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::printf("%s\t%s\t%s\n", name, path.c_str(), refusal.c_str());
}

// Pixels of a picture object's body, from its header.
unsigned long pixels_of(const object& picture) {
    const bytes& b = picture.body;
    return static_cast<unsigned long>(b[2] << 8 | b[3]) *
           static_cast<unsigned long>(b[4] << 8 | b[5]);
}

// Characters of a font object's body (one range of the current format, as the game's is).
unsigned long glyphs_of(const object& font) {
    const bytes& b = font.body;
    return get32(b, 9) - get32(b, 5) + 1;
}

// The stream size the objects make as a data file.
size_t stream_size(const std::vector<object>& objects) {
    return container(objects, static_cast<uint32_t>(objects.size())).size();
}

// A one-bit font after the game's own of `count` glyphs of w x h, for the characters' bound.
object glyph_font(unsigned long count, unsigned w, unsigned h) {
    bytes b;
    put16(b, 0);
    put16(b, 1);
    b.push_back(1);
    put32(b, 0x100);
    put32(b, static_cast<uint32_t>(0x100 + count - 1));
    const size_t glyph = (w + 7) / 8 * h;
    b.reserve(b.size() + count * (4 + glyph));
    for (unsigned long i = 0; i < count; ++i) {
        put16(b, w);
        put16(b, h);
        b.resize(b.size() + glyph, 0x5A);
    }
    return {type_font, b, {}};
}

// Files at and just past the bound on properties: each object as full as it may be, then one
// property more on a sound; and the loader's quadratic stall, cut off early.
void properties(const std::vector<object>& game) {
    std::vector<object> full = game;
    for (object& o : full) {
        while (o.properties.size() < properties_bound) {
            o.properties.push_back({DAT_ID('N', 'O', 'T', 'E'), bytes(property_bytes_bound, 'x')});
        }
    }
    make("properties-at-bound", full, "");
    std::vector<object> over = game;
    while (over[sound_miss].properties.size() <= properties_bound) {
        over[sound_miss].properties.push_back({DAT_ID('N', 'O', 'T', 'E'), bytes(8, 'x')});
    }
    make("properties-past-bound", over,
         format("object %d (sound) carries more than 64 properties", sound_miss));
    std::vector<object> stall = game;
    stall[object_sprites].properties.assign(stall_properties,
                                            {DAT_ID('N', 'O', 'T', 'E'), bytes()});
    make("properties-stall", stall,
         format("object %d (picture) carries more than 64 properties", object_sprites));
}

// Files at and just past the bound on objects: objects compressed on their own that unpack to
// as much as the file may hold, then one object more, in the file and in a file inside it.
void objects(const std::vector<object>& game) {
    const uint32_t extra = objects_bound - static_cast<uint32_t>(game.size());
    const size_t each = (bytes_bound - stream_size(game)) / extra / 1024 * 1024;
    const object packed = packed_on_its_own({DAT_DATA, bytes(each, 0), {}});
    std::vector<object> full = game;
    full.insert(full.end(), extra, packed);
    make("objects-at-bound", full, "");
    std::vector<object> over = full;
    over.push_back({DAT_DATA, bytes{1}, {}});
    make("objects-past-bound", over, "it holds more than 1,024 objects");
    std::vector<object> inside(extra, {DAT_DATA, bytes{1}, {}});
    std::vector<object> nested = game;
    nested.push_back({DAT_FILE, nested_body(inside), {}});
    make("objects-nested-past-bound", nested,
         "it holds more than 1,024 objects, counting those of the data files in it");
    // Data files inside data files, one deeper than the bound: the refusal names the outermost
    // and the innermost, and its reason stays short enough to be seen.
    std::vector<object> inner{{DAT_DATA, bytes{1}, {}}};
    for (int depth = 0; depth <= nesting_bound; ++depth) {
        inner = {{DAT_FILE, nested_body(inner), {}}};
    }
    std::vector<object> deep = game;
    deep.push_back(inner[0]);
    make("nesting-past-bound", deep, "data files are nested deeper than 16");
}

// Files at and just past the bound on characters: a font after the game's own with as many one-bit
// characters as the bound leaves, each as large as the bytes allow; then one more.
void glyphs(const std::vector<object>& game) {
    const unsigned long count = glyphs_bound - glyphs_of(game[object_font]);
    const unsigned room = static_cast<unsigned>((bytes_bound - stream_size(game) - 64) / count);
    const unsigned h = (room - 4) / 8; // 64 pixels wide: 8 bytes a row
    std::vector<object> full = game;
    full.push_back(glyph_font(count, 64, h));
    make("glyphs-at-bound", full, "");
    std::vector<object> over = game;
    over.push_back(glyph_font(count + 1, 1, 1));
    make("glyphs-past-bound", over, "more than 16,384 characters");
    std::vector<object> zero_wide = game;
    bytes& font = zero_wide[object_font].body;
    const size_t glyph = 4 + 16; // the game's characters are 8 x 16 pixels, one bit each
    const size_t a = 4 + 9 + ('A' - 32) * glyph;
    font[a] = 0;
    font[a + 1] = 0;
    make("glyph-of-no-width", zero_wide, "character 65 is 0 x 16 pixels");
}

// Files at and just past the bound on pixels: 24-bit pictures after the game's own that bring all
// pictures to the bound, then one pixel more.
void pixels(const std::vector<object>& game) {
    const unsigned long extra = pixels_bound - pixels_of(game[object_sprites]);
    constexpr unsigned w = 2048;
    std::vector<object> full = game;
    full.push_back(
        {type_bitmap,
         bitmap_body(24, w, static_cast<unsigned>(extra / w), static_cast<long>(extra / w * w * 3)),
         {}});
    if (extra % w != 0) {
        full.push_back(
            {type_bitmap,
             bitmap_body(24, static_cast<unsigned>(extra % w), 1, static_cast<long>(extra % w * 3)),
             {}});
    }
    make("pixels-at-bound", full, "");
    std::vector<object> over = full;
    over.push_back({type_bitmap, bitmap_body(24, 1, 1, 3), {}});
    make("pixels-past-bound", over, "more than 4,194,304 pixels");
}

// Files at and just past the bound on a sound's frames: 16-bit sounds after the game's own.
void frames(const std::vector<object>& game) {
    std::vector<object> full = game;
    full.push_back({type_sample, sample_body(16, 22050, frames_bound, frames_bound * 2ul), {}});
    make("frames-at-bound", full, "");
    std::vector<object> over = game;
    over.push_back(
        {type_sample, sample_body(16, 22050, frames_bound + 1, (frames_bound + 1) * 2ul), {}});
    make("frames-past-bound", over,
         format("object %d (a sound): its 4,194,305 frames are more than the 4,194,304",
                data_object_count));
}

// A file at several bounds at once, the most the walk takes: compressed as a whole, its bytes
// random (literals only, the largest a packed file may be), with objects compressed on their own
// that unpack to as much again as the file holds.
void worst(const std::vector<object>& game) {
    constexpr int alone = 16;
    constexpr size_t alone_bytes = bytes_bound / alone;
    std::vector<object> all = game;
    all.insert(all.end(), alone, packed_on_its_own({DAT_DATA, bytes(alone_bytes, 0), {}}));
    all.push_back({DAT_DATA, bytes(), {}});
    uint32_t noise = 12345;
    all.back().body.resize(bytes_bound - stream_size(all));
    for (uint8_t& b : all.back().body) {
        noise = noise * 1103515245u + 12345u;
        b = static_cast<uint8_t>(noise >> 24);
    }
    make("every-bound-compressed", all, "", true);
}

// Files at and just past the bound on bytes: plain data after the game's own that fills the file to
// the bound, stored plain and compressed as a whole; then one byte more.
void file_bytes(const std::vector<object>& game) {
    std::vector<object> full = game;
    full.push_back({DAT_DATA, bytes(), {}});
    full.back().body.assign(bytes_bound - stream_size(full), 0x33);
    make("bytes-at-bound", full, "");
    make("bytes-at-bound-compressed", full, "", true);
    full.back().body.push_back(0x33);
    make("bytes-past-bound", full,
         format("it is larger than %d MB", static_cast<int>(bytes_bound >> 20)));
}

} // namespace

// The game's own objects, then each bound's files in turn.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_limit_files GAME.dat FOLDER\n");
        return 2;
    }
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    folder = argv[2];
    const std::vector<object> game = objects_of(read_stream(argv[1]));
    if (game.size() != static_cast<size_t>(data_object_count)) {
        std::fprintf(stderr, "make_limit_files: %s does not hold the game's %d objects\n", argv[1],
                     data_object_count);
        return 1;
    }
    properties(game);
    objects(game);
    glyphs(game);
    pixels(game);
    frames(game);
    file_bytes(game);
    worst(game);
    return 0;
}
