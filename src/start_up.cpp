// Start-up and shutdown: the library, the window, the bitmaps and the data file.
#include "data_contract.h"
#include "globals.h"
#include "routines.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

bool library_started = false; // a start-up failure can then be shown in a window too

// The folder the data file is looked for in, for messages.
std::string working_directory() {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    return error ? std::string("the current folder") : here.string();
}

// Open the data file through the checks; any fault ends the program with a message.
void load_game_data() {
    std::FILE* probe = std::fopen(data_file_name, "rb");
    if (probe == nullptr) {
        const int error = errno;
        fail_start_up("cannot open %s in %s: %s (start the game from its data folder)",
                      data_file_name, working_directory().c_str(), std::strerror(error));
    }
    std::fclose(probe);
    const std::string damage = data_file_problem(data_file_name);
    if (!damage.empty()) {
        fail_start_up("%s in %s is damaged: %s", data_file_name, working_directory().c_str(),
                      damage.c_str());
    }
    game_data = load_datafile(data_file_name);
    if (game_data == nullptr) {
        fail_start_up("%s in %s cannot be read as a data file", data_file_name,
                      working_directory().c_str());
    }
    const std::string problem = loaded_data_problem(game_data);
    if (!problem.empty()) {
        fail_start_up("%s in %s does not suit the game: %s", data_file_name,
                      working_directory().c_str(), problem.c_str());
    }
}

} // namespace

// The run from the first frame to the quit button; its result is the exit status.
int play_game() {
    lives = lives_at_start;
    route_length = route_length_at_start;
    level = 1;
    init_game();
    title_screen();
    return run_levels();
}

// Everything the game draws with or plays from exists once this returns.
void init_game() {
    if (allegro_init() != 0) {
        fail_start_up("cannot start the Allegro library (is there a display?): %s", allegro_error);
    }
    library_started = true;
    if (install_mouse() < 0) {
        fail_start_up("no mouse was found: the game is played with the mouse");
    }
    if (install_keyboard() != 0) {
        fail_start_up("cannot read the keyboard");
    }
    if (install_timer() != 0) {
        fail_start_up("cannot install the timer");
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    set_color_depth(screen_depth);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, screen_w, screen_h, 0, 0) != 0) {
        fail_start_up("cannot open an %d x %d window at %d bits per pixel: %s", screen_w, screen_h,
                      screen_depth, allegro_error);
    }
    if (install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, "") != 0) {
        // No sound card: the null driver keeps every play_sample harmless.
        install_sound(DIGI_NONE, MIDI_NONE, "");
    }
    set_volume(mixer_volume, mixer_volume);
    set_close_button_callback(on_close_button);
    buffer = create_bitmap(screen_w, screen_h);
    route_snapshot = create_bitmap(screen_w, screen_h);
    if (buffer == nullptr || route_snapshot == nullptr) {
        fail_start_up("not enough memory for two %d x %d pictures", screen_w, screen_h);
    }
    clear_to_color(buffer, makecol(0, 0, 0));
    load_game_data();
    sprites = static_cast<BITMAP*>(game_data[object_sprites].dat);
    hud_font = static_cast<FONT*>(game_data[object_font].dat);
}

// Called by the library's window handling, perhaps on its own thread: touch nothing else.
void on_close_button() {
    close_requested = 1;
}

// Every start-up failure ends here: one line on stderr, the same in a message box where the
// library can show one, and exit status 1.
void fail_start_up(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "trasa: %s\n", text);
    if (library_started) {
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
        allegro_message("Trasa cannot start:\n%s\n", text);
    }
    std::exit(EXIT_FAILURE);
}
