// What the desktop platforms, X and Windows, do alike: a program started from a folder that
// holds the player's files, and a pointer taken at its pixel.
#include "globals.h"
#include "routines.h"

// A mouse's press, and a touch screen's as the desktop passes it on, are taken at their pixel.
int pointer_reach() {
    return 0;
}

// The working directory is where the player's files are, named as the system names it (on
// Windows in its code page, where a letter it lacks becomes a question mark).
const char* data_folder_name(const char* working_directory) {
    return working_directory;
}

// A message box shows a long folder whole, in lines.
size_t folder_shown_chars() {
    return folder_shown;
}

// The launcher, the play command and the Start menu's shortcut start the game from the folder
// that holds its data file.
const char* missing_data_advice() {
    return "start the game from its data folder";
}

// A desktop has only the window's own close button, whose request is kept wherever it is made.
void offer_close_control(bool) {}
