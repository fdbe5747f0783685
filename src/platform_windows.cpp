// What only Windows has: Ctrl+C in the console the game was started from and the end of the
// session, which end the game at once; the window's icon comes from the program's resources.
#include "globals.h"
#include "routines.h"

#include <winalleg.h>

#include <cstdio>

namespace {

// The exit status Windows gives a program that Ctrl+C ends.
constexpr UINT ended_by_ctrl_c = 0xC000013A;

// Ctrl+C, Ctrl+Break or the console closed: the game ends at once, as a signal ends it on Unix
// (nothing is on disk to save). Called on a thread of its own.
BOOL WINAPI end_on_console_event(DWORD) {
    TerminateProcess(GetCurrentProcess(), ended_by_ctrl_c);
    return TRUE;
}

// The session ends (log-off or shutdown): the game ends with it, at once, before Windows has to
// wait for it. Every other message goes on to the library's own handling.
int end_with_session(HWND, UINT message, WPARAM ending, LPARAM, int* result) {
    if (message == WM_ENDSESSION && ending != FALSE) {
        TerminateProcess(GetCurrentProcess(), 0);
    }
    *result = 0;
    return 1;
}

} // namespace

// Start the library. A game started from a console answers Ctrl+C there and writes its messages
// to it; one started from the desktop has no console, and its messages are its message boxes.
// The window's icon is the program's resource named allegro_icon, which the library looks for.
int start_library() {
    if (GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_UNKNOWN &&
        AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (std::freopen("CONOUT$", "w", stderr) == nullptr) {
            // No console after all, and the attempt closed stderr: it writes to nothing instead,
            // still a stream to write to, and the message boxes say it all.
            static_cast<void>(std::freopen("NUL", "w", stderr));
        }
    }
    SetConsoleCtrlHandler(end_on_console_event, TRUE);
    const int result = allegro_init();
    if (result == 0) {
        win_set_msg_pre_proc(end_with_session);
    }
    return result;
}

// The pointer the game places is the one the player sees.
bool pointer_can_be_placed() {
    return true;
}

// Windows enlarges a program that does not declare itself aware of the display's scaling, as
// this one does not: the picture is drawn at 800 x 600 and the system makes it larger.
int desktop_scale() {
    return 1;
}

// The sound output as the library sets it up (DirectSound).
bool start_sound() {
    return install_sound_or_silence(MIDI_AUTODETECT);
}

// Windows wraps a message box's text at its own width (48 characters under Wine), so the game's
// breaks come first, and no line breaks twice.
size_t message_box_columns() {
    return 44;
}

// Windows hands the library its input as it comes, on the library's own threads: the loop's
// short sleeps cost little, and a press is seen at the next pass.
void rest_until_input(int ms) {
    rest(static_cast<unsigned>(ms));
}

// Windows enlarges the whole window itself, whatever its size: the picture is the window's.
void follow_window() {}

// The window is always the picture's own.
bool show_grown(const zone&) {
    return false;
}

// The library's DirectX window shows each draw as it is made.
void send_drawn() {}
