// The Windows suites' start-up shim holds: started through it, a program finds nothing it
// allocates below 4 GB, small or large, from the C and C++ run-times or from the library.
#include <allegro.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr uintptr_t low_limit = uintptr_t{1} << 32;

// Says where an address lies; true when it lies where a cut to 32 bits would not show.
bool below_4_gb(const char* what, const void* address) {
    const bool low = reinterpret_cast<uintptr_t>(address) < low_limit;
    std::printf("%-32s %p%s\n", what, address, low ? "  below 4 GB" : "");
    return low;
}

} // namespace

int main() {
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) {
        std::fputs("cannot start the library\n", stderr);
        return 2;
    }
    set_color_depth(16);
    const std::unique_ptr<void, void (*)(void*)> small(std::malloc(16), std::free);
    const std::unique_ptr<void, void (*)(void*)> large(std::malloc(4 << 20), std::free);
    const std::unique_ptr<char[]> made(new char[64]);
    BITMAP* sprite = create_bitmap(8, 8);
    BITMAP* picture = create_bitmap(800, 600);
    if (sprite == nullptr || picture == nullptr) {
        std::fputs("cannot make the bitmaps\n", stderr);
        return 2;
    }
    int low = 0;
    low += below_4_gb("malloc(16)", small.get());
    low += below_4_gb("malloc(4 MB)", large.get());
    low += below_4_gb("new char[64]", made.get());
    low += below_4_gb("an 8 x 8 bitmap's first line", sprite->line[0]);
    low += below_4_gb("an 800 x 600 bitmap's first line", picture->line[0]);
    destroy_bitmap(sprite);
    destroy_bitmap(picture);
    return low == 0 ? 0 : 1;
}
