// The floor the game is measured against: the same library, window and input, one frame, then
// a loop that polls the mouse with rest(1) until Escape or the given number of seconds. The
// frame is the board's colour rather than black: a new window is black before anything is
// drawn, and the benchmark must see the frame itself arrive, as it sees the game's title.
// usage: bare_window [SECONDS]
#include <allegro.h>

#include <cstdlib>

// Start as the game does, present the frame, then wait as the tracing loop does.
int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    if (allegro_init() != 0) {
        return 1;
    }
    install_mouse();
    install_keyboard();
    install_timer();
    set_color_depth(16);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0) != 0) {
        return 1;
    }
    BITMAP* frame = create_bitmap(800, 600);
    clear_to_color(frame, 0x0104);
    blit(frame, screen, 0, 0, 0, 0, 800, 600);
    volatile int sink = 0;
    for (long passes = 0; passes < seconds * 1000L && !key[KEY_ESC]; ++passes) {
        sink = sink + mouse_x + mouse_y + mouse_b;
        rest(1);
    }
    return 0;
}
END_OF_MAIN()
