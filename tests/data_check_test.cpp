// Damaged data files, and files asking more than the bounds allow, are refused before the
// library's loaders see them; sound ones load, exactly as the library's own loader makes them,
// and work.
#include "data_files.h"
#include "sim.h"

#include <allegro/internal/aintern.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace data_files;

// Each test writes its own bytes here before reading them back, so no case depends on what an
// earlier one left. The path is relative, so the file lands in the working directory.
const char* fixture_path = "data_check_fixture.dat";

// The library linked is one we built, with our fixes (the Windows program's and the page's),
// not the system's: its own loader may then be run on damaged files too.
constexpr bool library_has_our_fixes = TRASA_LIBRARY_HAS_OUR_FIXES;

// The stream is a function rather than ready bytes: it is built when its case runs, once for the
// plain file and again for the compressed one. The refusal is looked for anywhere in the message,
// so a case can pin down just the words that matter to it.
struct fixture_case {
    const char* name;
    std::function<bytes()> stream; // uncompressed stream (written with the plain magic)
    std::string refusal;           // part of the message; empty: accepted
};

// The game's own objects, first in every file, and what a refusal calls them.
constexpr uint32_t game_count = data_object_count;
// Positions count from 0, so the number of the game's objects is also the position of the first
// one after them. The refusals of added objects are expected to name it.
constexpr int after_game = data_object_count; // the position of the first object after them
// Both ends of the range belong to it, hence the + 1. The cases that fill the font bound take this
// off to find how many characters are left for a second font.
constexpr int our_glyphs = font_last_char - font_first_char + 1;
constexpr int object_bound = 1024; // objects a file may hold, those of files inside it counted
const std::string none;            // the refusal of a file the walk takes

// How a refusal names an object by its position, and what it says of it.
std::string named(int position, const char* rest) {
    // With an empty `rest` this gives just the word and the number, enough where the case cares
    // only which object was blamed. With " (sound)" and position 3 it gives "object 3 (sound)".
    return format("object %d%s", position, rest);
}

// Every call starts from a fresh set of sound objects, which `change` edits in place. A case can
// therefore damage one thing and leave the rest sound, without its damage reaching the next case.
std::vector<object> with(const std::function<void(std::vector<object>&)>& change) {
    std::vector<object> objects = sound_objects();
    change(objects);
    return objects;
}

// Most cases change a single field of a sound file and keep the sizes around it consistent, so
// that the refusal can come from that field alone. Cases at a bound mostly come in pairs: the
// largest value that is taken and the first that is not.
const fixture_case fixture_cases[] = {
    {"sound", [] { return container(sound_objects(), game_count); }, none},
    {"the dat tool's info object after the game's own",
     [] {
         // The count handed to container() goes into the header as it is and is not worked out
         // from the vector, as the next case shows by claiming one too many. Whoever adds or
         // removes an object here must change the count as well.
         return container(with([](auto& o) {
                              o.push_back({DAT_ID('i', 'n', 'f', 'o'), {1}, {}});
                          }),
                          game_count + 1);
     },
     none},
    {"count beyond the objects (reads past the end)",
     [] { return container(sound_objects(), game_count + 1); }, named(after_game, "")},
    {"five objects", [] { return container(with([](auto& o) { o.pop_back(); }), game_count - 1); },
     format("holds %d objects", game_count - 1)},
    {"type id 0xFFFFFFFF",
     [] { return container(with([](auto& o) { o[sound_miss].type = -1; }), game_count); },
     named(sound_miss, " is an object of unknown kind 0xFFFFFFFF, the game needs a sound")},
    {"count 0xFFFFFFFF", [] { return container(sound_objects(), 0xFFFFFFFF); },
     "claims 4,294,967,295 objects"},
    {"bitmap of an unknown depth",
     [] {
         // The 24 bytes are what 4 x 3 pixels of 16 bits take, so there is no shortage of pixels
         // to report and the depth has to be the reason.
         return container(with([](auto& o) { o[object_sprites].body = bitmap_body(12, 4, 3, 24); }),
                          game_count);
     },
     "depth of 12 bits"},
    {"bitmap whose width x height overflows",
     [] {
         // 65535 x 65535 is 4,294,836,225, more than a signed 32-bit int holds. The refusal must
         // come from the limit on each side, before a product of the two is relied on.
         return container(
             with([](auto& o) { o[object_sprites].body = bitmap_body(32, 65535, 65535, 8); }),
             game_count);
     },
     "outside 1 to 4096"},
    {"bitmap of 32767 x 32767",
     [] {
         // Unlike the case above, nothing overflows here: 32767 x 32767 pixels of 2 bytes are
         // 2,147,352,578 bytes, just under 2^31. A check for overflow alone would let it by, so
         // this holds the limit on the sides by itself.
         return container(
             with([](auto& o) { o[object_sprites].body = bitmap_body(16, 32767, 32767, 8); }),
             game_count);
     },
     "outside 1 to 4096"},
    {"bitmap short of its pixels",
     [] {
         // 4 x 3 pixels of 2 bytes need 24 bytes. The object's own size is in order, it is the
         // picture in it that claims more than the object has.
         return container(with([](auto& o) { o[object_sprites].body = bitmap_body(16, 4, 3, 20); }),
                          game_count);
     },
     "need 24 bytes, it holds 20"},
    {"bitmap bytes tagged as DATA",
     [] { return container(with([](auto& o) { o[object_sprites].type = DAT_DATA; }), game_count); },
     named(object_sprites, " is an object of kind \"DATA\", the game needs a picture")},
    {"an RLE sprite for the sheet",
     [] {
         // Only the tag changes, the picture's bytes stay. The game's own objects are judged by
         // position, so a kind that is not the one expected there is refused whatever it holds.
         return container(with([](auto& o) { o[object_sprites].type = DAT_RLE_SPRITE; }),
                          game_count);
     },
     "kind \"RLE\""},
    {"a nested data file",
     [] { return container(with([](auto& o) { o[sound_bonus].type = DAT_FILE; }), game_count); },
     "kind \"FILE\""},
    {"old-format magic",
     [] {
         // A stream opens with its magic and then its count, four bytes each, so these eight bytes
         // are a header and nothing more. The ^ 0 leaves the magic as it is.
         bytes b;
         put32(b, DAT_ID('A', 'L', 'L', '1') ^ 0);
         put32(b, 0x12345678);
         return b;
     },
     "not a data file"},
    {"property size 0xFFFFFFFF",
     [] {
         return container(with([](auto& o) {
                              o[sound_hit].properties.push_back({DAT_NAME, {}});
                          }),
                          game_count);
     },
     none}, // an empty property is fine; the hostile one follows below
    {"16-bit sample claiming 2^20 frames",
     [] {
         // 2^20 frames are under the bound of 4,194,304, so this one gets as far as the count of
         // bytes: 1,048,576 x 2 = 2,097,152 against the 20 there.
         return container(
             with([](auto& o) { o[sound_hit].body = sample_body(16, 22050, 1u << 20, 20); }),
             game_count);
     },
     "frames need 2,097,152 bytes, it holds 20"},
    {"16-bit sample claiming 2^28 frames",
     [] {
         // The object is short of bytes here too, but the message must name the bound on frames:
         // that check has to come before the one on bytes.
         return container(
             with([](auto& o) { o[sound_hit].body = sample_body(16, 22050, 1u << 28, 20); }),
             game_count);
     },
     "its 268,435,456 frames are more than the 4,194,304 the library's mixer plays safely"},
    {"a sound of 2^22 frames, the most the mixer plays safely",
     [] {
         // At 8 bits a frame is one byte, so frames and bytes are both 2^22 and the sound is
         // whole. It sits exactly on the bound and must load.
         return container(with([](auto& o) {
                              o[sound_level_done].body = sample_body(8, 22050, 1u << 22, 1u << 22);
                          }),
                          game_count);
     },
     none},
    {"a sound of 2^22 + 1 frames",
     [] {
         // The bytes are raised along with the frames, so the sound is still whole and the bound
         // on frames is the one thing left to refuse it.
         return container(with([](auto& o) {
                              o[sound_level_done].body =
                                  sample_body(8, 22050, (1u << 22) + 1, (1u << 22) + 1);
                          }),
                          game_count);
     },
     named(sound_level_done, " (sound): its 4,194,305 frames are more than the 4,194,304")},
    {"8-bit sample with 2^31 frames",
     [] {
         // 2^31 read as a signed 32-bit number is negative, so a check that compared it as signed
         // would find it smaller than any bound.
         return container(
             with([](auto& o) { o[sound_miss].body = sample_body(8, 22050, 1u << 31, 10); }),
             game_count);
     },
     named(sound_miss, " (sound)")},
    {"sample of 12 bits",
     [] {
         // Ten frames of 12 bits are 120 bits, or 15 bytes, so the size agrees with the claim and
         // the refusal must be about the 12 bits.
         return container(
             with([](auto& o) { o[sound_bonus].body = sample_body(12, 22050, 10, 15); }),
             game_count);
     },
     "12 bits a sample"},
    {"sample at 0 Hz",
     [] {
         return container(
             with([](auto& o) { o[sound_level_done].body = sample_body(8, 0, 10, 10); }),
             game_count);
     },
     "rate of 0 Hz"},
    {"object compressed on its own",
     [] { return container(with([](auto& o) { o[sound_hit].unpacked_size = -40; }), game_count); },
     "compressed on its own"},
    {"object whose two sizes differ",
     [] { return container(with([](auto& o) { o[sound_hit].stored_size = 10; }), game_count); },
     "two different sizes"},
    {"font with no ranges",
     [] {
         // A font in the present format opens with a 16-bit zero where the old format has its
         // height, and then the count of its ranges. The second zero is the one under test.
         return container(with([](auto& o) {
                              o[object_font].body.clear();
                              put16(o[object_font].body, 0);
                              put16(o[object_font].body, 0);
                          }),
                          game_count);
     },
     "0 character ranges"},
    {"font range of 2^30 glyphs",
     [] {
         // The range claims characters 32 to 1,073,741,856. The callback writes nothing for 32 to
         // 40 and throws at 41, so the test does not go through 2^30 characters to build a font
         // that must be refused by its range header.
         return container(with([](auto& o) {
                              o[object_font].body =
                                  font_body(1, 32, 32 + (1 << 30), [](bytes&, int ch) {
                                      if (ch > 40) {
                                          throw 0; // the header is all the check needs to see
                                      }
                                  });
                          }),
                          game_count);
     },
     "range 1 runs from character 32"},
    {"colour font range with a glyph of no pixels",
     [] {
         // A glyph of 0 x 16 has no pixels, so leaving its bytes out is consistent with its size.
         // All the glyphs are like this and the message names the first, character 32.
         return container(with([](auto& o) {
                              o[object_font].body =
                                  font_body(8, font_first_char, font_last_char, [](bytes& b, int) {
                                      put16(b, 0);
                                      put16(b, 16);
                                  });
                          }),
                          game_count);
     },
     "character 32 is 0 x 16 pixels"},
    {"glyph 65,535 pixels wide",
     [] {
         // Only 'A', character 65, gets the great width; the others are 8 x 16 with one byte a
         // row, 16 in all. The refusal must quote the size itself and not a shortage of bytes,
         // though 65,535 one-bit pixels would take 8,192 bytes a row.
         return container(with([](auto& o) {
                              o[object_font].body = font_body(1, font_first_char, font_last_char,
                                                              [](bytes& b, int ch) {
                                                                  put16(b, ch == 65 ? 65535 : 8);
                                                                  put16(b, 16);
                                                                  b.resize(b.size() + 16, 0);
                                                              });
                          }),
                          game_count);
     },
     "character 65 is 65535 x 16 pixels"},
    {"mono glyph taller than its bytes",
     [] {
         // The last character claims 200 rows but has 16 bytes. It has to be the last: an earlier
         // one could take the glyphs after it for its own rows, and the font would go wrong at
         // some later character instead.
         return container(with([](auto& o) {
                              o[object_font].body = font_body(
                                  1, font_first_char, font_last_char, [](bytes& b, int ch) {
                                      put16(b, 8);
                                      put16(b, ch == font_last_char ? 200 : glyph_height);
                                      b.resize(b.size() + 16, 0);
                                  });
                          }),
                          game_count);
     },
     format("character %d is cut short", font_last_char)},
    {"font without the letters the game prints",
     [] {
         // The range ends at 64, one short of 'A', so the font is sound as a font and fails only
         // for what the game has to print.
         return container(with([](auto& o) { o[object_font].body = font_body(1, 32, 64); }),
                          game_count);
     },
     "no character 'A'"},
    {"font in an old format",
     [] {
         // A first word of 8 instead of 0 marks the old format. The body then has 8 bytes for each
         // character, so its length is plausible and the format is what gets refused.
         return container(with([](auto& o) {
                              o[object_font].body.clear();
                              put16(o[object_font].body, 8);
                              o[object_font].body.resize(2 + our_glyphs * 8, 0);
                          }),
                          game_count);
     },
     "old font format"},
    {"every object compressed on its own",
     [] {
         return container(with([](auto& o) {
                              for (object& each : o) {
                                  each = packed_on_its_own(each);
                              }
                          }),
                          game_count);
     },
     none},
    {"an object compressed on its own that claims too many packed bytes",
     [] {
         // The extra zero is added to the stored bytes and counted in the stored size, so the next
         // object still starts where its header is expected. The surplus shows only when unpacking
         // finishes with a byte left over.
         return container(with([](auto& o) {
                              o[object_sprites] = packed_on_its_own(o[object_sprites]);
                              o[object_sprites].stored_size += 1;
                              o[object_sprites].body.push_back(0);
                          }),
                          game_count);
     },
     named(object_sprites, " (picture) is compressed on its own, and its 30 bytes unpack from")},
    {"an object compressed on its own, cut short",
     [] {
         // The stored size is set to the halved length, again so that the walk reaches the end of
         // the object undisturbed. What gives it away is that the bytes run out before the
         // promised size is made.
         return container(with([](auto& o) {
                              o[object_font] = packed_on_its_own(o[object_font]);
                              o[object_font].body.resize(o[object_font].body.size() / 2);
                              o[object_font].stored_size =
                                  static_cast<int32_t>(o[object_font].body.size());
                          }),
                          game_count);
     },
     named(object_font, " (font) is compressed on its own, and it unpacks to")},
    {"an object that unpacks to more than the bound",
     [] {
         // A negative unpacked size marks an object packed on its own; its magnitude is the size
         // it claims. This one claims 1 MB more than the bound while its packed bytes stay as they
         // were, so the claim must be enough to refuse it.
         return container(with([](auto& o) {
                              o[sound_hit] = packed_on_its_own(o[sound_hit]);
                              o[sound_hit].unpacked_size =
                                  -static_cast<int32_t>(data_stream_max_bytes + (1 << 20));
                          }),
                          game_count);
     },
     format("unpacks to more than %d MB", static_cast<int>(data_stream_max_bytes >> 20))},
    {"objects of every walkable kind after the game's own",
     [] {
         // The count below is written out: the game's six objects and the seven of
         // extra_objects(). It must be raised if that list grows, or the added object goes unread.
         return container(with([](auto& o) {
                              for (const object& extra : extra_objects()) {
                                  o.push_back(extra);
                              }
                          }),
                          13);
     },
     none},
    {"an RLE sprite after the game's own",
     [] {
         return container(with([](auto& o) {
                              o.push_back({DAT_RLE_SPRITE, bitmap_body(16, 2, 2, 8), {}});
                          }),
                          game_count + 1);
     },
     named(after_game, " (an object of kind \"RLE\"): the library loads sprites of this kind")},
    {"a damaged picture after the game's own",
     [] {
         // Added objects may be of any kind the library loads, but what they hold is checked as
         // strictly as the game's own. The messages differ a little: "(a picture)" here,
         // "(picture)" for the game's sheet.
         return container(with([](auto& o) {
                              o.push_back({type_bitmap, bitmap_body(12, 2, 2, 8), {}});
                          }),
                          game_count + 1);
     },
     named(after_game, " (a picture): its depth of 12 bits")},
    {"a MIDI track longer than its object",
     [] {
         return container(with([](auto& o) {
                              o.push_back({DAT_MIDI, midi_body(1, 900), {}});
                          }),
                          game_count + 1);
     },
     "track 1 claims 900 bytes"},
    {"a damaged object in a nested data file",
     [] {
         // Two frames of 16 bits fill the 4 bytes, so the rate of 0 Hz is the only thing wrong.
         // The message must give the way down: first the outer object, then the position within
         // the nested file.
         return container(
             with([](auto& o) {
                 o.push_back(
                     {DAT_FILE, nested_body({{type_sample, sample_body(16, 0, 2, 4), {}}}), {}});
             }),
             game_count + 1);
     },
     "object 0 of a data file nested 1 deep (a sound): its rate of 0 Hz"},
    {"data files nested 17 deep",
     [] {
         // Each turn wraps what there is in one more data file, so after 17 turns the object added
         // to the game's is itself a file and the contents of the innermost would be nested 17
         // deep. The walk must stop at the file that holds them, which sits 16 deep.
         std::vector<object> inner{{DAT_DATA, bytes{1}, {}}};
         for (int depth = 0; depth < 17; ++depth) {
             inner = {{DAT_FILE, nested_body(inner), {}}};
         }
         return container(with([&](auto& o) { o.push_back(inner[0]); }), game_count + 1);
     },
     // Of the data files on the way down only the outermost and the innermost are named.
     named(game_count, " (an object of kind \"FILE\"): object 0 of a data file nested 16 deep "
                       "(an object of kind \"FILE\"): data files are nested deeper than 16")},
    {"a font of one-bit glyphs, then colour ones",
     [] {
         return container(with([](auto& o) { o[object_font].body = two_range_font(1, 8); }),
                          game_count);
     },
     "range 2 has colour glyphs after one-bit ones"},
    {"a font of colour glyphs, then one-bit ones",
     [] {
         return container(with([](auto& o) { o[object_font].body = two_range_font(8, 1); }),
                          game_count);
     },
     "range 2 has one-bit glyphs after colour ones"},
    {"the usual one-bit font with a colour range of one 1 x 1 glyph after it",
     [] {
         // The second range is put together by hand at the end of the sound font. Byte 3 is the
         // low byte of the big-endian count of ranges; the 14 bytes added are the depth, the first
         // and last character, the width, the height and one pixel.
         return container(with([](auto& o) {
                              bytes& f = o[object_font].body;
                              f[3] = 2; // two ranges
                              f.push_back(8);
                              put32(f, 200);
                              put32(f, 200);
                              put16(f, 1);
                              put16(f, 1);
                              f.push_back(1);
                          }),
                          game_count);
     },
     "range 2 has colour glyphs after one-bit ones"},
    {"an object of the kind the library keeps for its empty loaders, after the game's own",
     [] {
         // As a signed number the kind is -1, the value that also ends a loaded list of objects.
         // An object carrying it would cut the list short for whoever walks it.
         return container(with([](auto& o) { o.push_back({-1, bytes{1}, {}}); }), game_count + 1);
     },
     named(after_game, " (an object of unknown kind 0xFFFFFFFF): the library has no loader")},
    {"a font of two one-bit ranges",
     [] {
         return container(with([](auto& o) { o[object_font].body = two_range_font(1, 1); }),
                          game_count);
     },
     none},
    {"a one-bit character of no width (the library draws past its end)",
     [] {
         // 'A' claims no width and brings no bytes, so the glyphs after it are still found where
         // they should be. The size of the glyph has to be refused for itself, as nothing is cut
         // short.
         return container(with([](auto& o) {
                              o[object_font].body = font_body(
                                  1, font_first_char, font_last_char, [](bytes& b, int ch) {
                                      put16(b, ch == 'A' ? 0 : 8);
                                      put16(b, 16);
                                      b.resize(b.size() + (ch == 'A' ? 0 : 16), 0x18);
                                  });
                          }),
                          game_count);
     },
     named(object_font, " (font): character 65 is 0 x 16 pixels")},
    {"a one-bit character of no height",
     [] {
         return container(with([](auto& o) {
                              o[object_font].body = font_body(
                                  1, font_first_char, font_last_char, [](bytes& b, int ch) {
                                      put16(b, 8);
                                      put16(b, ch == 'A' ? 0 : 16);
                                      b.resize(b.size() + (ch == 'A' ? 0 : 16), 0x18);
                                  });
                          }),
                          game_count);
     },
     "character 65 is 8 x 0 pixels"},
    {"one-bit characters of 1 x 1",
     [] {
         // The smallest character that may pass: a row of one pixel still takes a whole byte, and
         // 0x80 sets its leftmost bit. Together with the two cases above it fixes the lower limit
         // at 1 x 1.
         return container(with([](auto& o) {
                              o[object_font].body =
                                  font_body(1, font_first_char, font_last_char, [](bytes& b, int) {
                                      put16(b, 1);
                                      put16(b, 1);
                                      b.push_back(0x80);
                                  });
                          }),
                          game_count);
     },
     none},
    {"64 properties on every object",
     [] {
         // resize() keeps the properties an object already has and fills up to 64, so the count is
         // exact whether or not it carried a name before.
         return container(with([](auto& o) {
                              for (object& each : o) {
                                  each.properties.resize(64, {DAT_NAME, bytes{'n'}});
                              }
                          }),
                          game_count);
     },
     none},
    {"65 properties on one object",
     [] {
         return container(with([](auto& o) {
                              o[sound_bonus].properties.resize(65, {DAT_NAME, bytes{'n'}});
                          }),
                          game_count);
     },
     named(sound_bonus, " (sound) carries more than 64 properties")},
    {"10,000 empty properties (the loader adds each by walking the list)",
     [] {
         return container(with([](auto& o) {
                              o[sound_hit].properties.resize(10000, {DAT_NAME, {}});
                          }),
                          game_count);
     },
     named(sound_hit, " (sound) carries more than 64 properties")},
    {"1,024 objects, with those of a nested file",
     [] {
         // The nested file counts as an object along with what it holds. With the game's six that
         // is 6 + 1 + 1,017 = 1,024, exactly the bound.
         return container(with([](auto& o) {
                              o.push_back({DAT_FILE,
                                           nested_body(std::vector<object>(
                                               object_bound - game_count - 1, {DAT_DATA, {7}, {}})),
                                           {}});
                          }),
                          game_count + 1);
     },
     none},
    {"1,025 objects",
     [] {
         // All the objects are at the top level here, so the file's own count passes the bound and
         // the message names no object. In the next case the top level counts only seven, and the
         // refusal comes at the nested file.
         return container(with([](auto& o) { o.resize(1025, {DAT_DATA, {7}, {}}); }), 1025);
     },
     "it holds more than 1,024 objects, counting those of the data files in it"},
    {"1,025 objects, with those of a nested file",
     [] {
         return container(with([](auto& o) {
                              o.push_back({DAT_FILE,
                                           nested_body(std::vector<object>(
                                               object_bound - game_count, {DAT_DATA, {7}, {}})),
                                           {}});
                          }),
                          game_count + 1);
     },
     named(after_game, " (an object of kind \"FILE\"): it holds more than 1,024 objects")},
    {"1,025 objects compressed on their own",
     [] {
         // A hundred zeros pack into very little, so the file stays small while its count is one
         // over. Being packed must not keep an object out of the count.
         return container(with([](auto& o) {
                              o.resize(1025, packed_on_its_own({DAT_DATA, bytes(100, 0), {}}));
                          }),
                          1025);
     },
     "it holds more than 1,024 objects"},
    {"16,384 characters in the fonts together",
     [] {
         // The range runs from 256 to its last character inclusive, which makes 16,384 -
         // our_glyphs characters. With those of the game's font that is 16,384, the bound itself;
         // the next case ends one character later.
         return container(
             with([](auto& o) {
                 o.push_back({type_font, font_body(1, 256, 256 + 16384 - our_glyphs - 1), {}});
             }),
             game_count + 1);
     },
     none},
    {"16,385 characters in the fonts together",
     [] {
         return container(
             with([](auto& o) {
                 o.push_back({type_font, font_body(1, 256, 256 + 16384 - our_glyphs), {}});
             }),
             game_count + 1);
     },
     named(after_game,
           " (a font): with the fonts before it, the file holds more than 16,384 characters")},
    {"pictures of 2048 x 2048 pixels together",
     [] {
         // The bound is on pixels and not on bytes, hence the two depths: 2048 x 2047 = 4,192,256
         // pixels of one byte and 2,048 pixels of two bytes make 4,194,304 together.
         return container(with([](auto& o) {
                              o[object_sprites].body = bitmap_body(8, 2048, 2047, 2048 * 2047);
                              o.push_back({type_bitmap, bitmap_body(16, 2048, 1, 2048 * 2), {}});
                          }),
                          game_count + 1);
     },
     none},
    {"a picture of one pixel more",
     [] {
         // The sheet fills the bound by itself, so the smallest picture there can be, one pixel,
         // has to be refused. The blame falls on the picture that goes over and not on the large
         // one before it.
         return container(with([](auto& o) {
                              o[object_sprites].body = bitmap_body(8, 2048, 2048, 2048 * 2048);
                              o.push_back({type_bitmap, bitmap_body(16, 1, 1, 2), {}});
                          }),
                          game_count + 1);
     },
     named(after_game, " (a picture): with the pictures before it, the file holds more than "
                       "4,194,304 pixels")},
    {"colour characters past the pixels",
     [] {
         // Glyphs of a colour font are pictures too and draw on the same allowance. With the sheet
         // at the bound, a single 1 x 1 character is one pixel too many.
         return container(with([](auto& o) {
                              o[object_sprites].body = bitmap_body(8, 2048, 2048, 2048 * 2048);
                              o.push_back({type_font,
                                           font_body(8, 65, 65,
                                                     [](bytes& b, int) {
                                                         put16(b, 1);
                                                         put16(b, 1);
                                                         b.push_back(1);
                                                     }),
                                           {}});
                          }),
                          game_count + 1);
     },
     "more than 4,194,304 pixels"},
    {"a property of the kind that ends the list, the object's name after it",
     [] {
         // A loaded list of properties ends at the first one of this kind, so the name behind it
         // would be out of reach. The property goes in front of the others for that reason.
         return container(with([](auto& o) {
                              o[sound_miss].properties.insert(
                                  o[sound_miss].properties.begin(),
                                  {static_cast<uint32_t>(DAT_END), {'x'}});
                          }),
                          game_count);
     },
     "a property of " +
         named(sound_miss, " (sound) has the kind that ends the library's list of properties")},
};

// Declared ahead because loads_as_the_game_does() calls it, while its body stands further down
// with the mutants.
void use_loaded(DATAFILE* data);

// Where a picture made by the walk differs from the library's, or nothing.
std::string bitmap_difference(const BITMAP* a, const BITMAP* b) {
    // The casts are there because the library's function takes a pointer that is not const; it
    // only reads the depth. Depth and size must be settled first, as the row length worked out
    // from `a` is used on `b` as well.
    if (bitmap_color_depth(const_cast<BITMAP*>(a)) != bitmap_color_depth(const_cast<BITMAP*>(b)) ||
        a->w != b->w || a->h != b->h) {
        return "its depth or size";
    }
    // Bytes of pixels in a row, by the depth the picture has in memory and not the one in the
    // file: 3 pixels at 32 bits are 12 bytes.
    const size_t row =
        static_cast<size_t>(a->w) *
        static_cast<size_t>(BYTES_PER_PIXEL(bitmap_color_depth(const_cast<BITMAP*>(a))));
    for (int y = 0; y < a->h; ++y) {
        if (std::memcmp(a->line[y], b->line[y], row) != 0) {
            return "its pixels, on row " + std::to_string(y);
        }
    }
    return {};
}

// Where a font made by the walk differs from the library's, or nothing.
std::string font_difference(const FONT* a, const FONT* b) {
    // The vtable tells what kind of font it is, and so what type `data` points to. Once the two
    // agree, one cast does for both fonts.
    if (a->vtable != b->vtable || a->height != b->height) {
        return "its kind or height";
    }
    if (a->vtable == font_vtable_mono) {
        const auto* ra = static_cast<const FONT_MONO_DATA*>(a->data);
        const auto* rb = static_cast<const FONT_MONO_DATA*>(b->data);
        // Both lists of ranges are walked in step and the loop stops when either ends. If the
        // other still has a range, one pointer is null and the other is not, which the comparison
        // after the loop reports.
        for (; ra != nullptr && rb != nullptr; ra = ra->next, rb = rb->next) {
            if (ra->begin != rb->begin || ra->end != rb->end) {
                return "a range";
            }
            // In memory the end of a range is one past its last character, so the difference is
            // the number of glyphs. In the file the last character is part of the range.
            for (int i = 0; i < ra->end - ra->begin; ++i) {
                const FONT_GLYPH* ga = ra->glyphs[i];
                const FONT_GLYPH* gb = rb->glyphs[i];
                // The sizes are compared before the bytes, so the length taken from `ga` also
                // holds for `gb`. Rows are rounded up to whole bytes: 8 x 16 takes 1 x 16 bytes, a
                // width of 9 would take 2 x 16.
                if (ga->w != gb->w || ga->h != gb->h ||
                    std::memcmp(ga->dat, gb->dat, static_cast<size_t>((ga->w + 7) / 8 * ga->h)) !=
                        0) {
                    return "character " + std::to_string(ra->begin + i);
                }
            }
        }
        return ra == rb ? "" : "its number of ranges";
    }
    const auto* ra = static_cast<const FONT_COLOR_DATA*>(a->data);
    const auto* rb = static_cast<const FONT_COLOR_DATA*>(b->data);
    for (; ra != nullptr && rb != nullptr; ra = ra->next, rb = rb->next) {
        if (ra->begin != rb->begin || ra->end != rb->end) {
            return "a range";
        }
        for (int i = 0; i < ra->end - ra->begin; ++i) {
            // Each glyph of a colour font is a picture of its own. What differs in it is dropped
            // and only the character is named, which is enough to find it.
            if (!bitmap_difference(ra->bitmaps[i], rb->bitmaps[i]).empty()) {
                return "character " + std::to_string(ra->begin + i);
            }
        }
    }
    return ra == rb ? "" : "its number of ranges";
}

// Where the objects the walk made differ from what the library's own loader makes of the same
// file, or nothing: kinds, sizes, properties and every byte of every object.
std::string loaded_difference(const DATAFILE* walked, const DATAFILE* library) {
    // There is no count to go by: the list ends at an entry of kind DAT_END, and the loop ends at
    // the first such entry in either list. If only one list ends there, that is the difference.
    for (int i = 0;; ++i) {
        const DATAFILE& a = walked[i];
        const DATAFILE& b = library[i];
        const std::string which = "object " + std::to_string(i) + ": ";
        if (a.type == DAT_END || b.type == DAT_END) { // the library sets nothing else there
            return a.type == b.type ? "" : which + "the end of the list";
        }
        // This must come before the switch, which picks its casts by the kind of `a` and uses them
        // on `b` too. The size is needed as well, since the default case compares that many bytes
        // of both.
        if (a.type != b.type || a.size != b.size) {
            return which + "its kind or size";
        }
        // An object without properties may have a null list or one that starts with the end mark;
        // both count as none. The inner `break` leaves this loop alone and goes on to the
        // contents.
        for (int p = 0;; ++p) {
            const bool end_a = a.prop == nullptr || a.prop[p].type == DAT_END;
            const bool end_b = b.prop == nullptr || b.prop[p].type == DAT_END;
            if (end_a || end_b) {
                if (end_a != end_b) {
                    return which + "its number of properties";
                }
                break;
            }
            if (a.prop[p].type != b.prop[p].type ||
                std::strcmp(a.prop[p].dat, b.prop[p].dat) != 0) {
                return which + "property " + std::to_string(p);
            }
        }
        std::string difference;
        switch (a.type) {
        case DAT_BITMAP:
            difference =
                bitmap_difference(static_cast<BITMAP*>(a.dat), static_cast<BITMAP*>(b.dat));
            break;
        case DAT_FONT:
            difference = font_difference(static_cast<FONT*>(a.dat), static_cast<FONT*>(b.dat));
            break;
        case DAT_SAMPLE: {
            const auto* sa = static_cast<const SAMPLE*>(a.dat);
            const auto* sb = static_cast<const SAMPLE*>(b.dat);
            // Length in frames times the bytes of a sample times the channels: 10 frames of 16
            // bits in stereo are 40 bytes. It is used only after bits, channels and length are
            // found equal, as the bytes are compared last.
            const size_t bytes_of = sa->len * (sa->bits == 8 ? 1 : 2) * (sa->stereo ? 2 : 1);
            if (sa->bits != sb->bits || sa->stereo != sb->stereo || sa->freq != sb->freq ||
                sa->len != sb->len || sa->loop_end != sb->loop_end ||
                std::memcmp(sa->data, sb->data, bytes_of) != 0) {
                difference = "its sound";
            }
            break;
        }
        case DAT_MIDI: {
            const auto* ma = static_cast<const MIDI*>(a.dat);
            const auto* mb = static_cast<const MIDI*>(b.dat);
            // Stops at the first track that differs. A track of length 0 may have no data behind
            // it, so the bytes are compared only when there are some.
            for (int t = 0; t < MIDI_TRACKS && difference.empty(); ++t) {
                if (ma->track[t].len != mb->track[t].len ||
                    (ma->track[t].len > 0 && std::memcmp(ma->track[t].data, mb->track[t].data,
                                                         static_cast<size_t>(ma->track[t].len)))) {
                    difference = "track " + std::to_string(t);
                }
            }
            // Different divisions take the place of a track's difference, as one reason is enough
            // to report.
            difference = ma->divisions != mb->divisions ? "its divisions" : difference;
            break;
        }
        // A nested file is loaded as a list of the same form with its own end mark, so the same
        // function serves. The positions add up in the answer, as in "object 6: object 0: its
        // sound".
        case DAT_FILE:
            difference =
                loaded_difference(static_cast<DATAFILE*>(a.dat), static_cast<DATAFILE*>(b.dat));
            break;
        default:
            if (std::memcmp(a.dat, b.dat, static_cast<size_t>(a.size)) != 0) {
                difference = "its bytes";
            }
        }
        // The first object that differs ends the comparison. If this one is equal the loop goes
        // on, and the two end marks are what finally give the empty answer.
        if (!difference.empty()) {
            return which + difference;
        }
    }
}

// How far a file got: refused by the walk, loaded but of no use to the game, or put to use.
enum class loaded_as { refused, unsuitable, used };

// What the walk lets through, the game loads and can use; `name` says which file for a failure.
// Files that do not suit the game are still put to use when `use_any` says so (the small
// fixtures, whose sheets are too small to play with). With `compare`, the objects must also be
// those the library's own loader makes of the file: asked only of sound files, or of a library
// that carries our fixes, since the library's loader trusts what it reads and the system's own
// crashes on some damaged files the walk takes. The library's unpacker starts with 18 bytes of
// its window unset, so a damaged compressed file may unpack differently each time it is read:
// nothing in a compared file is damaged and compressed at once.
loaded_as loads_as_the_game_does(const std::string& name, bool use_any, bool compare) {
    // The caller must have written the file to fixture_path already. Both loaders read it from
    // there, so it must not change until this returns.
    DATAFILE* data = nullptr;
    const std::string problem = load_data_file(fixture_path, data);
    if (!problem.empty()) {
        EXPECT_EQ(data, nullptr) << name;
        return loaded_as::refused;
    }
    EXPECT_NE(data, nullptr) << name;
    // EXPECT does not stop the function, so the null has to be caught here too. It is already
    // counted as a failure; the value returned just ends the case.
    if (data == nullptr) {
        return loaded_as::refused;
    }
    if (compare) {
        DATAFILE* library = load_datafile(fixture_path);
        EXPECT_NE(library, nullptr) << name;
        if (library != nullptr) {
            EXPECT_EQ(loaded_difference(data, library), "") << name;
            unload_datafile(library);
        }
    }
    // Suitability is a separate question from soundness: the file has loaded, and now the game
    // asks whether the objects will serve it. The answer is kept in a variable because `data` is
    // gone by the time it is returned.
    const bool suits = loaded_data_problem(data).empty();
    if (suits || use_any) {
        use_loaded(data);
    }
    // use_loaded() has put the game's own sheet, font and file back by now, so none of the three
    // still points into what is freed here.
    unload_datafile(data);
    return suits ? loaded_as::used : loaded_as::unsuitable;
}

// Each case is written plain and compressed and must get the same answer both ways: packing
// changes how the bytes are read and not what they say.
TEST(data_check, refuses_each_kind_of_damage_and_accepts_sound_files) {
    for (const fixture_case& c : fixture_cases) {
        for (const bool compressed : {false, true}) {
            const std::string name = c.name + std::string(compressed ? " (compressed)" : "");
            ASSERT_TRUE(write_data_file(c.stream(), compressed, fixture_path));
            const std::string problem = data_file_problem(fixture_path);
            if (c.refusal.empty()) {
                EXPECT_EQ(problem, "") << name;
                // Two answers are held against each other: data_file_problem() checks without
                // loading, load_data_file() checks and loads, and they may not disagree on whether
                // the file is taken. The files accepted here are sound, so the comparison with the
                // library's loader is asked for as well.
                EXPECT_EQ(loads_as_the_game_does(name, true, true) == loaded_as::refused,
                          !problem.empty())
                    << name << ": the same walk";
            } else {
                EXPECT_NE(problem.find(c.refusal), std::string::npos)
                    << name << ": got \"" << problem << "\"";
                DATAFILE* data = nullptr;
                // The loader must give the very same words as the check, and leave the caller's
                // pointer null after a refusal so that there is nothing to unload.
                EXPECT_EQ(load_data_file(fixture_path, data), problem) << name;
                EXPECT_EQ(data, nullptr) << name;
            }
        }
    }
}

TEST(data_check, refuses_hostile_property_sizes_and_truncations) {
    bytes stream = container(sound_objects(), game_count);
    // The first property's size field sits after the magic, the count, "prop" and its type.
    bytes hostile = stream;
    // Counted out, the size lies at 4 + 4 + 4 + 4 = 16 and takes four bytes. This relies on the
    // first object having a property; the refusal must then name that object as its owner.
    for (int i = 0; i < 4; ++i) {
        hostile[16 + i] = 0xFF;
    }
    ASSERT_TRUE(write_data_file(hostile, false, fixture_path));
    EXPECT_NE(data_file_problem(fixture_path).find("a property of " + named(object_sprites, "")),
              std::string::npos);
    // Every shortened file must be refused, from the empty stream on. A step of 7 against fields
    // of four bytes moves the cut through all four places within a field, at a fraction of the
    // cost of trying each length.
    for (size_t keep = 0; keep < stream.size(); keep += 7) {
        write_data_file(bytes(stream.begin(), stream.begin() + static_cast<long>(keep)), false,
                        fixture_path);
        ASSERT_NE(data_file_problem(fixture_path), "") << "cut at " << keep;
    }
    // The font is the last object, so dropping five bytes leaves all the headers whole and cuts
    // into its contents. That is why the message can name it.
    stream.resize(stream.size() - 5);
    write_data_file(stream, false, fixture_path);
    EXPECT_NE(data_file_problem(fixture_path).find(named(object_font, " (font) ends after")),
              std::string::npos)
        << data_file_problem(fixture_path);
    // Written raw, with no magic put in front, so the file is not even a packfile in form. The
    // other files in this test were at least wrapped properly.
    write_raw(bytes{'n', 'o', 'p', 'e'}, fixture_path);
    EXPECT_NE(data_file_problem(fixture_path).find("not a data file"), std::string::npos);
}

// The walk's unpacker against the library's, on what the library's packer makes: the game's own
// file packed whole (-c2) and object by object (-c1), and streams of every kind of redundancy
// and of sizes about the window's.
TEST(data_check, unpacks_what_the_library_packs_as_the_library_does) {
    const auto same_as_library = [](const bytes& packed, const bytes& expected,
                                    const std::string& name) {
        // The spare byte keeps data() from being null when nothing is expected, since a null
        // destination asks for counting alone. The 0xAA filling makes a byte that is counted but
        // never written stand out from a true zero.
        bytes out(expected.size() + 1, 0xAA);
        size_t taken = 0;
        const size_t made =
            unpack_lzss(packed.data(), packed.size(), out.data(), expected.size(), taken);
        out.resize(made);
        EXPECT_EQ(out, expected) << name;
        EXPECT_EQ(taken, packed.size()) << name << ": every packed byte read";
        // The same unpacking with no destination and no limit must come to the same size, so
        // counting first and unpacking later can be relied on to agree. It needs a counter of its
        // own for the bytes read.
        size_t counted_from = 0;
        EXPECT_EQ(unpack_lzss(packed.data(), packed.size(), nullptr, SIZE_MAX, counted_from),
                  expected.size())
            << name << ": counted without a place to put them";
    };
    // The first four bytes on disk are the packfile's magic, which is not part of the packed data;
    // the unpacker starts right behind it.
    const bytes built = read_raw(data_file_name);
    same_as_library(bytes(built.begin() + 4, built.end()), read_stream(data_file_name),
                    "the game's file (-c2)");
    size_t compared = built.size();
    for (const object& o : objects_of(read_stream(data_file_name))) {
        same_as_library(packed_on_its_own(o).body, o.body, "an object of the game's (-c1)");
        compared += o.body.size();
    }
    // A fixed seed, so that a failure comes back with the same bytes on the next run.
    std::mt19937 random(4096);
    // The sizes stand about the edges of the packing: 18 is the longest match, 4,096 the window
    // and 4,078 = 4,096 - 18 the place where writing into it starts. 70,000 bytes go round the
    // window 17 times, and 0 asks for nothing at all.
    for (const size_t size : {0, 1, 2, 3, 17, 18, 19, 4077, 4078, 4095, 4096, 4097, 70000}) {
        for (const int kind : {0, 1, 2, 3}) {
            bytes stream(size);
            for (size_t i = 0; i < size; ++i) {
                // Kind 0 is all zeros, the longest matches there are; 1 is noise with next to
                // none; 2 repeats six characters, so that matches overlap themselves; 3 counts
                // upwards with about a third of its bytes replaced by noise, mixing matches and
                // single bytes.
                stream[i] = kind == 0   ? 0
                            : kind == 1 ? static_cast<uint8_t>(random())
                            : kind == 2 ? static_cast<uint8_t>("trasa "[i % 6])
                                        : static_cast<uint8_t>(random() % 3 == 0 ? random() : i);
            }
            ASSERT_TRUE(write_data_file(stream, true, fixture_path));
            const bytes file = read_raw(fixture_path);
            // The library must first give back what it packed. Otherwise a difference further on
            // could not be laid to the walk's unpacker.
            ASSERT_EQ(read_stream(fixture_path), stream);
            same_as_library(bytes(file.begin() + 4, file.end()), stream,
                            std::to_string(size) + " bytes of kind " + std::to_string(kind));
            compared += size;
        }
    }
    std::printf("unpacked bytes compared with the library's: %zu\n", compared);
}

// A picture of 32 bits with alpha, whose every pixel of alpha 128 or more the library's colour
// packing shifts into the sign bit: loaded under the sanitizers, its alpha kept.
TEST(data_check, a_picture_with_alpha_loads_with_its_alpha) {
    // A negative depth says that the 32 bits include alpha. The body is made with no pixel bytes,
    // and the loop adds the 3 x 4 = 12 it needs, in the order red, green, blue, alpha.
    bytes picture = bitmap_body(-32, 3, 1, 0);
    for (const unsigned alpha : {0x00, 0x80, 0xFF}) {
        picture.insert(picture.end(), {0x10, 0x20, 0x30, static_cast<uint8_t>(alpha)});
    }
    std::vector<object> objects = sound_objects();
    objects.push_back({type_bitmap, picture, {}});
    ASSERT_TRUE(write_data_file(container(objects, game_count + 1), false, fixture_path));
    DATAFILE* data = nullptr;
    set_color_conversion(COLORCONV_NONE); // kept at 32 bits: the game's 16 would drop the alpha
    const std::string problem = load_data_file(fixture_path, data);
    // Put back before anything is asserted: a failed ASSERT leaves the test at once, and the tests
    // after it would then load their pictures without conversion.
    set_color_conversion(COLORCONV_TOTAL);
    ASSERT_EQ(problem, "");
    ASSERT_NE(data, nullptr);
    BITMAP* loaded = static_cast<BITMAP*>(data[after_game].dat);
    EXPECT_EQ(bitmap_color_depth(loaded), 32);
    for (int x = 0; x < 3; ++x) {
        const int pixel = getpixel(loaded, x, 0);
        // The three alphas are none, the first value that reaches the sign bit, and full. Red and
        // blue are checked too, with different values, so that swapped channels would show.
        EXPECT_EQ(geta32(pixel), x == 0 ? 0x00 : x == 1 ? 0x80 : 0xFF) << x;
        EXPECT_EQ(getr32(pixel), 0x10) << x;
        EXPECT_EQ(getb32(pixel), 0x30) << x;
    }
    unload_datafile(data);
}

// A hand-made packed object whose match reaches the 18 bytes of the window that the library's
// unpacker leaves unset: the walk reads them as the zeros the window starts as, every time.
TEST(data_check, a_match_into_the_unwritten_window_reads_zeros) {
    // Three bytes are the whole packed object. The flag byte 0x00 announces a match; 0xEE with the
    // upper half of 0xFF gives the position 0xFEE = 4078, and the lower half, 15, plus the
    // shortest length of 3 gives 18.
    object reaching{DAT_DATA, {0x00, 0xEE, 0xFF}, {}}; // a match from 4078, 18 bytes long
    reaching.stored_size = 3;
    // Negative because the object is packed on its own. Once loaded, its size is the plain 18
    // checked below.
    reaching.unpacked_size = -18;
    std::vector<object> objects = sound_objects();
    objects.push_back(reaching);
    ASSERT_TRUE(write_data_file(container(objects, game_count + 1), false, fixture_path));
    // One good result could be luck with what memory held, so it is loaded twice. There is no
    // comparison with the library's loader here, as its own result would depend on the unset
    // bytes.
    for (int run = 0; run < 2; ++run) {
        DATAFILE* data = nullptr;
        ASSERT_EQ(load_data_file(fixture_path, data), "");
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data[after_game].size, 18);
        EXPECT_EQ(bytes(static_cast<uint8_t*>(data[after_game].dat),
                        static_cast<uint8_t*>(data[after_game].dat) + 18),
                  bytes(18, 0));
        unload_datafile(data);
    }
}

// ---------------------------------------------------------------------------------------------
// Mutants of the real data file
// ---------------------------------------------------------------------------------------------

// Offsets of the fields a damaged file most often gets wrong, found by walking a sound stream:
// the count, every property's and object's header, the first fields of each object's contents,
// and a font's range headers and the sizes of a few of its glyphs.
std::vector<size_t> field_offsets(const bytes& s) {
    // Offsets count from the start of the stream, where the magic takes four bytes and the count
    // follows. On disk everything lies four bytes further, which those who use the list must add.
    std::vector<size_t> fields{4};
    for (size_t at = 8; at + 12 <= s.size();) {
        const uint32_t id = get32(s, at);
        // A property is "prop", its kind, its size and then its contents, so the next header is 12
        // bytes plus that size on. The sizes are followed without checks: the stream handed in has
        // to be a sound one.
        if (id == static_cast<uint32_t>(DAT_PROPERTY)) {
            fields.insert(fields.end(), {at, at + 4, at + 8});
            at += 12 + get32(s, at + 8);
            continue;
        }
        // Three header fields, then the first six 16-bit words of the contents. An object shorter
        // than that yields offsets in the next one or past the end of the stream, so whoever
        // writes at them must check the length.
        fields.insert(fields.end(),
                      {at, at + 4, at + 8, at + 12, at + 14, at + 16, at + 18, at + 20, at + 22});
        const uint32_t size = get32(s, at + 4);
        // Equal sizes mean the font is not packed on its own. In a packed one the two differ, the
        // second being negative, and its bytes could not be read as range headers.
        if (id == static_cast<uint32_t>(DAT_FONT) && get32(s, at + 8) == size) {
            size_t range = at + 12 + 4; // after the format and the count of ranges
            fields.insert(fields.end(), {at + 14, range, range + 1, range + 5, range + 9,
                                         range + 11, range + 13});
            // The second range, if the first is made of one-bit glyphs of one size.
            const uint32_t first = get32(s, range + 1), last = get32(s, range + 5);
            // The size of the range's first glyph, high byte first. All glyphs of the range are
            // taken to be this size, which turns finding a character into a multiplication: an 8 x
            // 16 glyph takes 4 + 16 = 20 bytes.
            const unsigned w = s[range + 9] << 8 | s[range + 10];
            const unsigned h = s[range + 11] << 8 | s[range + 12];
            const size_t glyph = 4 + (w + 7) / 8 * h;
            // The sizes of the second character, of 'A' and of the range's last.
            for (const uint32_t k : {1u, 'A' - first, last - first}) {
                if (k <= last - first && range + 9 + k * glyph + 4 <= at + 12 + size) {
                    fields.insert(fields.end(), {range + 9 + k * glyph, range + 11 + k * glyph});
                }
            }
            // From here `range` is the start of the second range: 9 bytes of header and all the
            // glyphs further on. It is used only if the count, whose low byte is at + 15, promises
            // a second range and the object has room for it.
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
    // `stream` and `on_disk` are the same file in two forms. Offsets found in the first hold for
    // the second, four bytes further on, unless the file is packed as a whole. An empty `objects`
    // rules out the mutants that are made by writing the objects anew.
    const char* name;
    bytes stream;  // uncompressed, for the field offsets
    bytes on_disk; // what the mutants start from
    bool packed_as_a_whole;
    bool compressed;             // as a whole or object by object
    std::vector<object> objects; // the stream's objects, where they can be written again
};

// A loaded mutant put to the game's first uses: the board, a route, every region and text.
void use_loaded(DATAFILE* data) {
    // The game finds its sheet, font and file through these three globals, so the loaded ones are
    // put in their place for the length of this function. They must be restored at the end,
    // because the caller unloads `data` straight afterwards.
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
    // One text without a background (-1) and one on black, so the font is drawn both ways. The
    // second also puts a number through the format the game uses.
    textprintf_ex(screen, hud_font, 10, 10, color_text, -1, "%s", legend_text);
    textprintf_ex(screen, hud_font, 10, 30, color_text, color_black, game_over_format, 123);
    // The table of the game's objects says which positions are sounds; the sheet and the font are
    // passed over.
    for (int s = 0; s < data_object_count; ++s) {
        if (data_objects[s].kind == DAT_SAMPLE) {
            play_sound(s);
        }
    }
    sprites = game_sprites;
    hud_font = game_font;
    game_data = game_file;
}

// Mutants of each source: a few hundred in the suite, as many as TRASA_MUTANTS says in the full
// run (ctest -L full).
int mutants_each() {
    // Unset, zero, negative or not a number all come to 250, since atoi() gives 0 for text without
    // digits.
    const char* asked = std::getenv("TRASA_MUTANTS");
    const int n = asked != nullptr ? std::atoi(asked) : 0;
    return n > 0 ? n : 250;
}

// No mutant has an expected answer of its own. What is asked is that each is either refused or
// loads and can be used, and the shares at the end make sure that both happen often enough to mean
// something.
TEST(data_check, mutants_are_refused_or_load_and_work) {
    const int mutants = mutants_each();
    const bytes stream = read_stream(data_file_name);
    // The mutants take positions modulo the size and assume the game's real objects, so a missing
    // or stunted file must end the test here.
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
    // Writing the stream and reading the file back gives the bytes with the four of the magic in
    // front, the form all the mutants start from.
    const auto plain_file = [](const bytes& s) {
        write_data_file(s, false, "data_check_plain.dat");
        return read_raw("data_check_plain.dat");
    };
    const bytes each_packed_stream = container(each_packed, data_object_count);
    const bytes extras_stream = container(with_extras, static_cast<uint32_t>(with_extras.size()));
    const mutant_source sources[] = {
        {"the built file, uncompressed", stream, plain_file(stream), false, false, objects},
        {"the built file as it is (-c2)", stream, read_raw(data_file_name), true, true, {}},
        {"each object compressed on its own (-c1)",
         each_packed_stream,
         plain_file(each_packed_stream),
         false,
         true,
         {}},
        {"objects after the game's own", extras_stream, plain_file(extras_stream), false, false,
         with_extras},
    };
    // The sources draw from one generator in turn, so the mutants of a later source depend on how
    // many the earlier ones had. To get a failure back, run with the same number of mutants.
    std::mt19937 random(20261216);
    build_cell_tables();
    bytes file;
    // Values about the edges of 8, 16, 31 and 32 bits, along with small ones such as 7 and 8 that
    // may turn out to be valid widths or depths.
    const uint32_t awkward[] = {0,          1,          2,          7,         8,
                                255,        0x7FFF,     0x8000,     0xFFFF,    0x10000,
                                0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE};
    double slowest_s = 0;
    for (const mutant_source& source : sources) {
        const std::vector<size_t> fields = field_offsets(source.stream);
        write_raw(source.on_disk, fixture_path);
        // The source must pass before it is damaged. If it did not, every mutant would be refused
        // for the same old reason and the test would show nothing.
        ASSERT_EQ(data_file_problem(fixture_path), "") << source.name << " as it is";
        int accepted = 0, refused = 0;
        for (int n = 0; n < mutants; ++n) {
            // Each mutant starts from the whole source again, so damage does not pile up from one
            // to the next.
            file.assign(source.on_disk.begin(), source.on_disk.end());
            const size_t size = file.size();
            // With no objects to write again the draw is from 0 to 3 and case 4 cannot come up; 3
            // falls to the default.
            switch (random() % (source.objects.empty() ? 4 : 5)) {
            case 4: { // as many properties or objects as the bounds allow, one less or more
                std::vector<object> o = source.objects;
                const size_t near[] = {63, 64, 65, 1023, 1024, 1025, random() % 1100};
                // The values on either side of the bounds of 64 properties and 1,024 objects, and
                // now and then any number below 1,100.
                const size_t count = near[random() % (sizeof near / sizeof *near)];
                if (random() % 2) {
                    // The % 100 leaves 63, 64 and 65 as they are and turns 1,023 to 1,025 into 23
                    // to 25, so the properties stay about their own bound of 64.
                    o[random() % o.size()].properties.resize(count % 100, {DAT_NAME, bytes{'p'}});
                } else {
                    // Never fewer objects than the source has, or the game's own would be lost and
                    // the refusal would be about those instead of the bound.
                    o.resize(std::max(count, o.size()), {DAT_DATA, bytes{1, 2}, {}});
                }
                const bytes rewritten = container(o, static_cast<uint32_t>(o.size()));
                file.assign(source.on_disk.begin(), source.on_disk.begin() + 4); // plain magic
                file.insert(file.end(), rewritten.begin(), rewritten.end());
                break;
            }
            case 0: { // cut at or near a field boundary, or anywhere
                // A field's offset in the stream plus 4 is its place on disk; up to 8 more lets
                // the cut fall before the field, inside it or just after it.
                const size_t at = random() % 2 ? fields[random() % fields.size()] + 4 + random() % 9
                                               : random() % size;
                // At least the last byte goes, even when the chosen place lies past the end, so
                // the file is truly shorter.
                file.resize(std::min(size - 1, at));
                break;
            }
            case 1: // one byte flipped
                // The mask is 1 to 255 and never 0, so the byte is sure to change.
                file[random() % size] ^= static_cast<uint8_t>(1 + random() % 255);
                break;
            case 2: // a few bytes flipped close together
                for (int k = 0, at = static_cast<int>(random() % size); k < 4; ++k) {
                    file[static_cast<size_t>(at + k * 3) % size] = static_cast<uint8_t>(random());
                }
                break;
            default: { // a count, size, type, depth, width, length or range: an awkward value
                // In a file packed as a whole the offsets from the stream mean nothing. One of the
                // first 64 packed bytes is inverted instead, so that the damage falls early and
                // carries on into what is unpacked after it.
                if (source.packed_as_a_whole) {
                    file[4 + random() % 64] ^= 0xFF;
                    break;
                }
                const size_t at = 4 + fields[random() % fields.size()];
                const uint32_t v = awkward[random() % (sizeof awkward / sizeof *awkward)];
                const int width = 1 << (random() % 3); // a byte, two or four
                // The low bytes of the value go in with the highest first, as the file keeps its
                // numbers: 0x7FFF over two bytes is 7F FF, while 0x10000 over two bytes is just
                // zeros. Near the end of the file the rest is dropped.
                for (int k = 0; k < width && at + k < size; ++k) {
                    file[at + k] = static_cast<uint8_t>(v >> (8 * (width - 1 - k)));
                }
                break;
            }
            }
            write_raw(file, fixture_path);
            // Started after the file is written, so the time covers checking, loading, comparing
            // and using, and not the disk work of making the mutant.
            const auto began = std::chrono::steady_clock::now();
            const std::string name = source.name + (" mutant " + std::to_string(n));
            // Mutants that load but do not suit the game are not put to use, as the game would not
            // do so either; they count as refused. The library's loader is asked only if it may be
            // run on damaged files and the source is not compressed.
            if (loads_as_the_game_does(name, false, library_has_our_fixes && !source.compressed) ==
                loaded_as::used) {
                ++accepted;
            } else {
                ++refused;
            }
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            slowest_s = std::max(slowest_s, took);
        }
        // With 250 mutants more than 10 must be used and more than 50 refused. A check that
        // refused everything, or one that took everything, would otherwise pass unnoticed.
        EXPECT_GT(accepted, mutants / 25)
            << source.name << ": flips in pixels and sounds leave usable files";
        EXPECT_GT(refused, mutants / 5) << source.name;
        std::printf("mutants of %s: %d accepted and used, %d refused\n", source.name, accepted,
                    refused);
    }
    // Said, not judged: what the walk may cost is the benchmark's (the files at each bound).
    std::printf("slowest mutant: %.3f s\n", slowest_s);
}

} // namespace
