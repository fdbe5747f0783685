// Start-up (the library, the window, the bitmaps and the data file), and its failures: a clear
// message and exit status 1.
#include "globals.h"
#include "routines.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <unistd.h>

namespace {

bool library_started = false; // a start-up failure can then be shown in a window too

// The text in lines of at most `width` characters into `out` (of `room` bytes), broken at
// blanks, and within a word longer than a line (a folder's path) after a slash or backslash where
// there is one: a message box shows each line as it is, and cuts what passes its edge. Nothing is
// allocated: the refusal it serves may be for want of memory.
void in_lines(const char* text, size_t width, char* out, size_t room) {
    size_t made = 0;
    const auto put = [&](const char* from, size_t n) {
        n = std::min(n, room - 1 - made);
        std::memcpy(out + made, from, n);
        made += n;
    };
    size_t line = 0; // characters on the current line
    const char* at = text;
    while (*at != '\0') {
        const char* word = at;
        size_t length = std::strcspn(at, " ");
        at += length + (at[length] == ' ' ? 1 : 0);
        if (line > 0 && line + 1 + length > width) {
            put("\n", 1);
            line = 0;
        } else if (line > 0) {
            put(" ", 1);
            ++line;
        }
        while (line + length > width) {
            const size_t room_left = width - line;
            size_t cut = room_left;
            for (size_t k = room_left - 1; k > 0; --k) {
                if (word[k] == '/' || word[k] == '\\') {
                    cut = k + 1;
                    break;
                }
            }
            put(word, cut);
            put("\n", 1);
            word += cut;
            length -= cut;
            line = 0;
        }
        put(word, length);
        line += length;
    }
    out[made] = '\0';
}

// Every start-up failure ends here: one line on stderr, the same in a message box where the
// library can show one, broken into lines where the box shows them as given, and exit status 1.
[[noreturn]] void fail_start_up(const char* format, ...) {
    static char text[refusal_room];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "trasa: %s\n", text);
    if (library_started) {
        static char lines[2 * sizeof text];
        const size_t columns = message_box_columns();
        if (columns > 0) {
            in_lines(text, columns, lines, sizeof lines);
        } else {
            std::snprintf(lines, sizeof lines, "%s", text);
        }
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
        allegro_message("%s\n%s\n", refusal_heading, lines);
    }
    std::exit(EXIT_FAILURE);
}

// The folder the data file is looked for in, for messages, as the player knows it: its start and
// its end where it is too long to show whole.
const char* data_folder_shown() {
    static char here[4096];
    static char shown[folder_shown + 1];
    const char* folder =
        data_folder_name(getcwd(here, sizeof here) != nullptr ? here : "the current folder");
    const size_t length = std::strlen(folder);
    const size_t most = std::min(folder_shown_chars(), folder_shown);
    if (length <= most) {
        return folder;
    }
    const size_t half = (most - 3) / 2;
    std::snprintf(shown, sizeof shown, "%.*s...%s", static_cast<int>(half), folder,
                  folder + length - half);
    return shown;
}

// The data file cannot be had for want of memory, whatever it holds.
[[noreturn]] void fail_for_memory() {
    fail_start_up("%s in %s cannot be loaded: there is not enough memory", data_file_name,
                  data_folder_shown());
}

// Open the data file through the checks; any fault ends the program with a message.
void load_game_data() {
    // A file is opened first, for the reason it cannot be; anything else (a named pipe, whose
    // opening would wait for a writer) goes straight to the walk, which refuses it as damaged.
    if (not_a_file_problem(data_file_name).empty()) {
        std::FILE* probe = std::fopen(data_file_name, "rb");
        if (probe == nullptr) {
            const int error = errno;
            if (error == ENOMEM) {
                fail_for_memory();
            }
            fail_start_up("cannot open %s in %s: %s (%s)", data_file_name, data_folder_shown(),
                          std::strerror(error), missing_data_advice());
        }
        std::fclose(probe);
    }
    const std::string damage = load_data_file(data_file_name, game_data);
    if (!damage.empty()) {
        fail_start_up("%s in %s is damaged: %s", data_file_name, data_folder_shown(),
                      damage.c_str());
    }
    if (game_data == nullptr) {
        fail_for_memory();
    }
    const std::string problem = loaded_data_problem(game_data);
    if (!problem.empty()) {
        fail_start_up("%s in %s does not suit the game: %s", data_file_name, data_folder_shown(),
                      problem.c_str());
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
    if (start_library() != 0) {
        fail_start_up("cannot start the Allegro library (is there a display?)%s%s",
                      allegro_error[0] != '\0' ? ": " : "", allegro_error);
    }
    library_started = true;
    set_window_title(window_title);
    if (install_mouse() < 0) {
        fail_start_up("no mouse was found: the game is played with the mouse");
    }
    // The system draws the pointer once it is shown, and the library follows it where it is.
    // Done now, before the window is shown: left to itself the library moves the pointer to
    // the window's middle a moment after this, and switching later moves it to where the
    // library last saw it. Moves the player did not make; under Xwayland, where the cursor the
    // player sees stays put, they also leave the game's pointer elsewhere than the player's.
    enable_hardware_cursor();
    mouse_callback = on_mouse_change;
    if (install_keyboard() != 0) {
        fail_start_up("cannot read the keyboard");
    }
    if (install_timer() != 0) {
        fail_start_up("cannot install the timer");
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    set_color_depth(screen_depth);
    if (!open_window()) {
        fail_start_up("cannot open an %d x %d window at %d bits per pixel: %s", screen_w, screen_h,
                      screen_depth, allegro_error);
    }
    if (!start_sound()) {
        std::fputs("trasa: no sound device: playing silent\n", stderr);
    }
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
