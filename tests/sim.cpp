// The simulation harness's replacements for the library's waiting, sound and display calls.
#include "sim.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <type_traits>

namespace sim {

// Simulated time: reset() zeroes it and __wrap_rest() adds the length of each wait, so a scenario
// runs without really sleeping.
long clock_ms = 0;
std::vector<sound_play> sounds;
std::vector<wait> waits;
std::vector<screen_blit> presents;

// Called just before each escape test of the game; run() clears it at the end, so it has to be set
// anew for each run.
std::function<void()> before_escape_test;
int finger_reach = 0;

namespace {
script current_player;
// A point on clock_ms, not a length: run() adds its limit to the time already reached.
long time_limit_ms = 0;
bool started = false;
int whole_presents_since_rest = 0; // a loop that presents without waiting spins
} // namespace

void start_game() {
    // The game is set up once per process, and later scenarios share its bitmaps and data; reset()
    // clears those bitmaps, so they must exist before it is called.
    if (!started) {
        started = true;
        init_game();
    }
}

void reset(unsigned seed) {
    lives = lives_at_start;
    level = 1;
    route_length = route_length_at_start;
    for (int& slot : route) {
        slot = 0;
    }
    pointer_x = pointer_y = pointer_buttons = hovered_cell = 0;
    finger_reach = 0;
    close_requested = 0;
    clear_to_color(buffer, 0);
    clear_to_color(route_snapshot, 0);
    clear_to_color(screen, 0);
    clock_ms = 0;
    whole_presents_since_rest = 0;
    sounds.clear();
    waits.clear();
    presents.clear();
    // Written directly rather than through mouse(), so the game's callback is not told of a
    // release between scenarios.
    mouse_x = mouse_y = mouse_b = 0;
    forget_earlier_clicks(); // a press left from an earlier scenario counts in none
    for (int k = 0; k < KEY_MAX; ++k) {
        key[k] = 0;
    }
    // A plain X display, where the pointer the game places is the one the player sees.
    set_environment("WAYLAND_DISPLAY", nullptr);
    set_environment("WAYLAND_SOCKET", nullptr);
    std::srand(seed);
}

void set_environment(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value != nullptr ? value : ""); // an empty value removes it there
#else
    // Here an empty string leaves the variable set but empty, which differs from null, which
    // removes it.
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
#endif
}

// Control passes back and forth on one thread: the body runs until it waits, __wrap_rest() calls
// the player, and the player's changes are seen when the wait returns. True means that a stop was
// thrown, false that the body returned by itself.
bool run(const std::function<void()>& body, const script& player, long limit_ms) {
    current_player = player;
    time_limit_ms = clock_ms + limit_ms;
    bool stopped = false;
    try {
        body();
    } catch (const stop&) {
        stopped = true;
    }
    // Scripts often capture a test's locals by reference, so neither function may outlive the run.
    current_player = nullptr;
    before_escape_test = nullptr;
    return stopped;
}

void mouse(int x, int y, int buttons) {
    // As the library's input thread: the new state first, then the callback with what changed.
    int flags = 0;
    if (x != mouse_x || y != mouse_y) {
        flags |= MOUSE_FLAG_MOVE;
    }
    // Only changes of the left button are reported. Going from 0 to 2 on the same spot leaves
    // flags at 0 and makes no callback, while 3 to 2 counts as a left release.
    if ((buttons & 1) != 0 && (mouse_b & 1) == 0) {
        flags |= MOUSE_FLAG_LEFT_DOWN;
    } else if ((buttons & 1) == 0 && (mouse_b & 1) != 0) {
        flags |= MOUSE_FLAG_LEFT_UP;
    }
    mouse_x = x;
    mouse_y = y;
    mouse_b = buttons;
    if (flags != 0 && mouse_callback != nullptr) {
        mouse_callback(flags);
    }
}

void escape(bool down) {
    key[KEY_ESC] = down ? 1 : 0;
}

// No wait falls between the two calls, so a loop that polls mouse_b finds it 0 again; only the
// callback sees the press.
void click(int x, int y) {
    mouse(x, y, 1);
    mouse(x, y, 0);
}

// Searches buffer outward from the cell's centre, trying each offset on both sides: with dy 0 and
// dx 3 it looks 3 pixels left, then 3 right. The first pixel in the click zone that is neither
// board nor backdrop colour wins; {-1, -1} means there is none.
spot marker_pixel(int cell) {
    for (int dy = 0; dy <= end_marker_offset; ++dy) {
        for (int dx = 0; dx <= end_marker_offset; ++dx) {
            for (int sy = -1; sy <= 1; sy += 2) {
                for (int sx = -1; sx <= 1; sx += 2) {
                    const int x = cell_x[cell] + sx * dx, y = cell_y[cell] + sy * dy;
                    const int p = getpixel(buffer, x, y);
                    if (in_zone(click_zone, x, y) && p != color_board && p != color_backdrop) {
                        return {x, y};
                    }
                }
            }
        }
    }
    return {-1, -1};
}

void fresh_game(int at_level, int with_lives, unsigned seed) {
    reset(seed);
    set_up_board();
    level = at_level;
    // One cell more than the level, up to the whole board: level 7 gives a route of 8. This has to
    // follow reset(), which puts the starting values back.
    route_length = std::min(at_level + 1, cell_count);
    lives = with_lives;
}

bool shows(BITMAP* bmp, const region& r, int x, int y) {
    int opaque = 0;
    for (int dy = 0; dy < r.h; ++dy) {
        for (int dx = 0; dx < r.w; ++dx) {
            const int s = getpixel(sprites, r.x + dx, r.y + dy);
            if (s == color_mask) {
                continue;
            }
            ++opaque;
            if (getpixel(bmp, x + dx, y + dy) != s) {
                return false;
            }
        }
    }
    // A region made up only of mask colour has nothing to compare and counts as not shown.
    return opaque > 0;
}

// The last cell's marker must already be on buffer, since the spot found is used without a test
// for {-1, -1}. The button stays held afterwards.
void press_finish_marker() {
    const spot s = marker_pixel(route[route_length - 1]);
    mouse(s.x, s.y, 1);
}

void press_next_marker(int ms) {
    if (ms == route_draw_delay_ms) {
        mouse_b = 0;
    } else if (ms == trace_poll_ms) {
        // Takes the first cell in route order whose marker can still be found on buffer, one press
        // for each poll.
        for (int i = 0; i < route_length; ++i) {
            const spot s = marker_pixel(route[i]);
            if (s.x != -1) {
                mouse(s.x, s.y, 1);
                return;
            }
        }
    }
}

bool playfield_clean(BITMAP* bmp) {
    for (int y = playfield.y1; y <= playfield.y2; ++y) {
        // Reads the rows as 16-bit pixels, so the bitmap must be a 16-bit one in memory.
        const uint16_t* row = reinterpret_cast<const uint16_t*>(bmp->line[y]);
        for (int x = playfield.x1; x <= playfield.x2; ++x) {
            if (row[x] != color_board) {
                return false;
            }
        }
    }
    return true;
}

std::vector<int> sound_objects() {
    std::vector<int> objects;
    for (const sound_play& s : sounds) {
        objects.push_back(s.object);
    }
    return objects;
}

} // namespace sim

// Three of the game's own routines are taken over by their mangled names (tests/CMakeLists.txt),
// which are theirs only while the declarations below hold: a changed one stops the build here
// rather than leave the game's routine running unseen.
static_assert(std::is_same_v<decltype(&::escape_down), bool (*)()>,
              "escape_down() is wrapped as _Z11escape_downv");
static_assert(std::is_same_v<decltype(&::pointer_reach), int (*)()>,
              "pointer_reach() is wrapped as _Z13pointer_reachv");
static_assert(std::is_same_v<decltype(&::rest_until_input), void (*)(int)>,
              "rest_until_input(int) is wrapped as _Z16rest_until_inputi");

// The library calls the game makes, as the linker hands them to the harness.
extern "C" {

int __real__install_allegro_version_check(int, int*, int (*)(void (*)(void)), int);
int __wrap__install_allegro_version_check(int, int* errno_ptr, int (*atexit_ptr)(void (*)(void)),
                                          int version) {
    // SYSTEM_NONE replaces whatever system the game asked for, so the library starts without a
    // desktop.
    return __real__install_allegro_version_check(SYSTEM_NONE, errno_ptr, atexit_ptr, version);
}
int __wrap_install_mouse() {
    return 3;
}
int __wrap_install_keyboard() {
    return 0;
}
int __wrap_install_timer() {
    return 0;
}
int __wrap_install_sound(int, int, const char*) {
    return 0;
}
void __wrap_set_volume(int, int) {}
int __wrap_set_gfx_mode(int card, int, int, int, int) {
    if (card == GFX_TEXT) {
        return 0;
    }
    use_window_pixel_layout(); // as a real 5-6-5 window has it
    // The screen is an ordinary memory bitmap, which lets tests read back what the game has
    // presented.
    screen = create_bitmap(screen_w, screen_h);
    return screen != nullptr ? 0 : -1;
}
int __wrap_set_close_button_callback(void (*)(void)) {
    return 0;
}
void __wrap_show_mouse(BITMAP*) {}
void __wrap_enable_hardware_cursor() {}
void __wrap_scare_mouse() {}
void __wrap_unscare_mouse() {}
// Moves the pointer without calling mouse_callback, unlike sim::mouse().
void __wrap_position_mouse(int x, int y) {
    mouse_x = x;
    mouse_y = y;
}
void __wrap_allegro_message(const char*, ...) {}
int __wrap_play_sample(const SAMPLE* sample, int vol, int pan, int freq, int loop) {
    int object = -1;
    // Turns the sample's pointer into its index in the data file, so tests can name sounds by
    // object; a sample not found there is recorded as -1.
    for (int i = 0; game_data != nullptr && game_data[i].type != DAT_END; ++i) {
        if (game_data[i].dat == sample) {
            object = i;
        }
    }
    sim::sounds.push_back({sim::clock_ms, object, vol, pan, freq, loop});
    return 0;
}
void __real_blit(BITMAP*, BITMAP*, int, int, int, int, int, int);
void __wrap_blit(BITMAP* source, BITMAP* dest, int sx, int sy, int dx, int dy, int w, int h) {
    if (source == buffer && dest == screen) {
        sim::presents.push_back({sim::clock_ms, sy, h});
        // A route and then the game-over panel may follow each other at once; more than two
        // whole pictures with no wait between is a loop spinning on the processor.
        if (h == screen_h && ++sim::whole_presents_since_rest > 2) {
            ADD_FAILURE() << "the whole screen presented again and again with no wait, at "
                          << sim::clock_ms << " ms";
            throw sim::stop{};
        }
    }
    __real_blit(source, dest, sx, sy, dx, dy, w, h);
}
int __wrap__Z13pointer_reachv() {
    return sim::finger_reach;
}
bool __real__Z11escape_downv();
bool __wrap__Z11escape_downv() {
    // The hook runs first, so a key it changes is already seen by this very test.
    if (sim::before_escape_test) {
        sim::before_escape_test();
    }
    return __real__Z11escape_downv();
}
void __wrap_rest(unsigned int ms) {
    sim::whole_presents_since_rest = 0;
    // The wait is recorded with the time it began, and the player runs after the clock has moved:
    // for waits of 1500 and then 50 ms from zero, the second is recorded at 1500 and its player
    // call sees 1550.
    sim::waits.push_back({sim::clock_ms, static_cast<int>(ms)});
    sim::clock_ms += ms;
    // Checked before the player is called, so a loop that never ends is stopped even if its script
    // does nothing.
    if (sim::clock_ms > sim::time_limit_ms) {
        ADD_FAILURE() << "scenario still running after its time limit, at " << sim::clock_ms
                      << " ms";
        throw sim::stop{};
    }
    if (sim::current_player) {
        sim::current_player(static_cast<int>(ms));
    }
}

void __wrap__Z16rest_until_inputi(int ms) {
    // Input never shortens this wait: the full time passes and is recorded like a plain rest,
    // which keeps pass counts exact.
    __wrap_rest(static_cast<unsigned>(ms));
}

} // extern "C"
