// The contract between the game and "elementy.dat": object order, kinds and sheet size.
#include "data_contract.h"

#include "globals.h"

#include <cstdio>

namespace {

// The kind each object position must have.
constexpr int required_kinds[data_object_count] = {DAT_BITMAP, DAT_SAMPLE, DAT_SAMPLE,
                                                   DAT_SAMPLE, DAT_SAMPLE, DAT_FONT};

// A kind's name as a player would read it in a message.
const char* kind_name(int type) {
    switch (type) {
    case DAT_BITMAP:
        return "picture";
    case DAT_SAMPLE:
        return "sound";
    case DAT_FONT:
        return "font";
    default:
        return "other";
    }
}

// printf into a std::string, for messages.
template <typename... Args> std::string format(const char* pattern, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

} // namespace

std::string loaded_data_problem(const DATAFILE* data) {
    int count = 0;
    while (count < data_object_count && data[count].type != DAT_END) {
        ++count;
    }
    if (count < data_object_count) {
        return format("it holds %d objects, the game needs %d", count, data_object_count);
    }
    for (int i = 0; i < data_object_count; ++i) {
        if (data[i].type != required_kinds[i]) {
            return format("object %d is a %s, the game needs a %s", i, kind_name(data[i].type),
                          kind_name(required_kinds[i]));
        }
    }
    const BITMAP* sheet = static_cast<const BITMAP*>(data[object_sprites].dat);
    if (bitmap_color_depth(const_cast<BITMAP*>(sheet)) != screen_depth) {
        return format("the sprite sheet has %d bits per pixel, the game needs %d",
                      bitmap_color_depth(const_cast<BITMAP*>(sheet)), screen_depth);
    }
    if (sheet->w < sheet_min_w || sheet->h < sheet_min_h) {
        return format("the sprite sheet is %d x %d pixels, the game needs at least %d x %d",
                      sheet->w, sheet->h, sheet_min_w, sheet_min_h);
    }
    return {};
}
