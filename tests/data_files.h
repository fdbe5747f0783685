// Data files made by hand, byte by byte, for the tests of the walk and for the benchmark of its
// bounds: the objects of the library's format, whole files of them, and writing them out.
#pragma once

#include "globals.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace data_files {

using bytes = std::vector<uint8_t>;

constexpr int type_bitmap = DAT_BITMAP;
constexpr int type_sample = DAT_SAMPLE;
constexpr int type_font = DAT_FONT;

void put32(bytes& b, uint32_t v); // big-endian, as the library stores counts and sizes
void put16(bytes& b, unsigned v); // likewise

// One object of a data file under construction: its properties, kind and contents.
struct object {
    int type;
    bytes body;
    std::vector<std::pair<uint32_t, bytes>> properties;
    int32_t stored_size = -1;   // as written in the file; -1: the body's size
    int32_t unpacked_size = -1; // likewise
};

// A picture's body: depth, size, then `pixel_bytes` bytes of pixels.
bytes bitmap_body(int bits, unsigned w, unsigned h, long pixel_bytes);
// A sound's body: bits (negative for stereo), rate, frames, then `data_bytes` bytes of sound.
bytes sample_body(int bits, unsigned rate, uint32_t frames, size_t data_bytes);
// A font of one range of one-bit glyphs of the game's size; `glyph` may write each glyph's header
// and bytes itself (and throw an int to stop early).
bytes font_body(int depth = 1, int first = font_first_char, int last = font_last_char,
                const std::function<void(bytes&, int)>& glyph = nullptr);
// A MIDI object's body: the divisions and 32 tracks, the first `tracks` of them 3 bytes long.
bytes midi_body(int tracks, uint32_t first_length = 3);
// A font of the game's characters in two ranges, split after 79, of the given depths (1 is
// one-bit, 8 colour).
bytes two_range_font(int first_depth, int second_depth);

// The objects the game needs, small but sound, each of its kind.
std::vector<object> sound_objects();
// Objects a player may add after the game's six: pictures, sounds, fonts, music, plain data and
// a data file of their own.
std::vector<object> extra_objects();

// The objects of a data file's stream (after its magic and count), properties and all.
bytes objects_stream(const std::vector<object>& objects);
// A data file's uncompressed stream: the magic, the count and the objects.
bytes container(const std::vector<object>& objects, uint32_t count);
// A nested data file's body: its count, then its objects.
bytes nested_body(const std::vector<object>& objects);
// The object as the dat tool stores it compressed on its own (-c1), packed by the library's own
// packer (through a packed file of its own in the working folder, which holds the same packed
// bytes after its magic): the packed bytes, their count, and the unpacked size negated.
object packed_on_its_own(object o);

uint32_t get32(const bytes& s, size_t at); // big-endian 32 bits of a stream
// The objects of a sound, uncompressed stream, properties and all.
std::vector<object> objects_of(const bytes& s);

// Write a stream as a data file, plain or compressed by the library's own packfile writer.
bool write_data_file(const bytes& stream, bool compressed, const char* path);
void write_raw(const bytes& file, const char* path); // the bytes as they are
bytes read_raw(const char* path);                    // ... and back
// A data file's stream as the library's packfile reader hands it over, compressed or not.
bytes read_stream(const char* path);

} // namespace data_files
