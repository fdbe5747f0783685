// What only the browser has: the page is the game's window, where the pointer is the player's
// alone, and its sound plays through the page's audio output once the player first presses.
#include "globals.h"
#include "routines.h"

#include <cstring>

// Start the library; the page carries the game's name and icon itself.
int start_library() {
    return allegro_init();
}

// A page cannot move the player's pointer.
bool pointer_can_be_placed() {
    return false;
}

// The page fits the picture to its window and the screen's pixels itself.
int desktop_scale() {
    return 1;
}

// A finger's press, as the page reports it, covers its contact and more: a mouse's is exact.
int pointer_reach() {
    return web_get_pointer_reach();
}

// The page's audio output, through the library's mixer.
bool start_sound() {
    return install_sound_or_silence(MIDI_NONE);
}

// The page wraps a refusal's text to its own width.
size_t message_box_columns() {
    return 0;
}

// The page's folder on its site, where the page finds the data file it hands the game.
const char* data_folder_name(const char*) {
    static char page[1024];
    get_executable_name(page, sizeof page);
    char* last = std::strrchr(page, '/');
    if (last != nullptr) {
        last[1] = '\0';
    }
    return page;
}

// The page's note shows a refusal in the middle of a screen as small as a phone's.
size_t folder_shown_chars() {
    return page_folder_shown;
}

// A player cannot put a file on the site: the page may come whole when loaded again.
const char* missing_data_advice() {
    return "load the page again; the site lacks the game's data file if it stays so";
}

// The page's "Zakoncz" acts only while a level is played: a press of it elsewhere is not kept.
void offer_close_control(bool offered) {
    web_offer_close_button(offered ? 1 : 0);
}

// A page woken every millisecond keeps a core busy: it sleeps until the player acts.
void rest_until_input(int ms) {
    web_rest_until_input(static_cast<unsigned>(ms));
}

// The page fits the picture to its window itself, whatever the window's size.
void follow_window() {}

// The canvas is always the picture's own.
bool show_grown(const zone&) {
    return false;
}

// The port shows the canvas when the page's frame comes, whatever is sent.
void send_drawn() {}
