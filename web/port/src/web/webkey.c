/*         ______   ___    ___
 *        /\  _  \ /\_ \  /\_ \
 *        \ \ \L\ \\//\ \ \//\ \      __     __   _ __   ___
 *         \ \  __ \ \ \ \  \ \ \   /'__`\ /'_ `\/\`'__\/ __`\
 *          \ \ \/\ \ \_\ \_ \_\ \_/\  __//\ \L\ \ \ \//\ \L\ \
 *           \ \_\ \_\/\____\/\____\ \____\ \____ \ \_\\ \____/
 *            \/_/\/_/\/____/\/____/\/____/\/___L\ \/_/ \/___/
 *                                           /\____/
 *                                           \_/__/
 *
 *      Browser keyboard driver: the page's key events, by the names the page
 *      gives its keys (KeyboardEvent.code), as the library's scancodes.
 *
 *      See readme.txt for copyright information.
 */


#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintweb.h"

#ifndef ALLEGRO_WEB
#error Something is wrong with the makefile
#endif


static int web_keyboard_init(void);
static void web_keyboard_exit(void);


KEYBOARD_DRIVER keyboard_web =
{
   KEYBOARD_WEB,
   empty_string,
   empty_string,
   "Web keyboard",
   FALSE,      /* autorepeat: the page repeats keys itself */
   web_keyboard_init,
   web_keyboard_exit,
   NULL,       /* AL_METHOD(void, poll, (void)); */
   NULL,       /* AL_METHOD(void, set_leds, (int leds)); */
   NULL,       /* AL_METHOD(void, set_rate, (int delay, int rate)); */
   NULL,       /* AL_METHOD(void, wait_for_input, (void)); */
   NULL,       /* AL_METHOD(void, stop_waiting_for_input, (void)); */
   NULL,       /* AL_METHOD(int,  scancode_to_ascii, (int scancode)); */
   NULL        /* AL_METHOD(AL_CONST char *, scancode_to_name, (int scancode)); */
};


/* The page's name of each key the driver knows, and its scancode. */
static AL_CONST struct {
   AL_CONST char *code;
   int scancode;
} web_keys[] =
{
   { "KeyA", KEY_A },            { "KeyB", KEY_B },            { "KeyC", KEY_C },
   { "KeyD", KEY_D },            { "KeyE", KEY_E },            { "KeyF", KEY_F },
   { "KeyG", KEY_G },            { "KeyH", KEY_H },            { "KeyI", KEY_I },
   { "KeyJ", KEY_J },            { "KeyK", KEY_K },            { "KeyL", KEY_L },
   { "KeyM", KEY_M },            { "KeyN", KEY_N },            { "KeyO", KEY_O },
   { "KeyP", KEY_P },            { "KeyQ", KEY_Q },            { "KeyR", KEY_R },
   { "KeyS", KEY_S },            { "KeyT", KEY_T },            { "KeyU", KEY_U },
   { "KeyV", KEY_V },            { "KeyW", KEY_W },            { "KeyX", KEY_X },
   { "KeyY", KEY_Y },            { "KeyZ", KEY_Z },
   { "Digit0", KEY_0 },          { "Digit1", KEY_1 },          { "Digit2", KEY_2 },
   { "Digit3", KEY_3 },          { "Digit4", KEY_4 },          { "Digit5", KEY_5 },
   { "Digit6", KEY_6 },          { "Digit7", KEY_7 },          { "Digit8", KEY_8 },
   { "Digit9", KEY_9 },
   { "Numpad0", KEY_0_PAD },     { "Numpad1", KEY_1_PAD },     { "Numpad2", KEY_2_PAD },
   { "Numpad3", KEY_3_PAD },     { "Numpad4", KEY_4_PAD },     { "Numpad5", KEY_5_PAD },
   { "Numpad6", KEY_6_PAD },     { "Numpad7", KEY_7_PAD },     { "Numpad8", KEY_8_PAD },
   { "Numpad9", KEY_9_PAD },
   { "F1", KEY_F1 },             { "F2", KEY_F2 },             { "F3", KEY_F3 },
   { "F4", KEY_F4 },             { "F5", KEY_F5 },             { "F6", KEY_F6 },
   { "F7", KEY_F7 },             { "F8", KEY_F8 },             { "F9", KEY_F9 },
   { "F10", KEY_F10 },           { "F11", KEY_F11 },           { "F12", KEY_F12 },
   { "Escape", KEY_ESC },        { "Backquote", KEY_TILDE },   { "Minus", KEY_MINUS },
   { "Equal", KEY_EQUALS },      { "Backspace", KEY_BACKSPACE }, { "Tab", KEY_TAB },
   { "BracketLeft", KEY_OPENBRACE }, { "BracketRight", KEY_CLOSEBRACE },
   { "Enter", KEY_ENTER },       { "Semicolon", KEY_COLON },   { "Quote", KEY_QUOTE },
   { "Backslash", KEY_BACKSLASH }, { "IntlBackslash", KEY_BACKSLASH2 },
   { "Comma", KEY_COMMA },       { "Period", KEY_STOP },       { "Slash", KEY_SLASH },
   { "Space", KEY_SPACE },
   { "Insert", KEY_INSERT },     { "Delete", KEY_DEL },        { "Home", KEY_HOME },
   { "End", KEY_END },           { "PageUp", KEY_PGUP },       { "PageDown", KEY_PGDN },
   { "ArrowLeft", KEY_LEFT },    { "ArrowRight", KEY_RIGHT },  { "ArrowUp", KEY_UP },
   { "ArrowDown", KEY_DOWN },
   { "NumpadDivide", KEY_SLASH_PAD }, { "NumpadMultiply", KEY_ASTERISK },
   { "NumpadSubtract", KEY_MINUS_PAD }, { "NumpadAdd", KEY_PLUS_PAD },
   { "NumpadDecimal", KEY_DEL_PAD }, { "NumpadEnter", KEY_ENTER_PAD },
   { "PrintScreen", KEY_PRTSCR }, { "Pause", KEY_PAUSE },
   { "ShiftLeft", KEY_LSHIFT },  { "ShiftRight", KEY_RSHIFT },
   { "ControlLeft", KEY_LCONTROL }, { "ControlRight", KEY_RCONTROL },
   { "AltLeft", KEY_ALT },       { "AltRight", KEY_ALTGR },
   { "MetaLeft", KEY_LWIN },     { "MetaRight", KEY_RWIN },    { "ContextMenu", KEY_MENU },
   { "ScrollLock", KEY_SCRLOCK }, { "NumLock", KEY_NUMLOCK },  { "CapsLock", KEY_CAPSLOCK }
};



/* web_keyboard_init:
 *  Tells the page the name of every key the driver knows.
 */
static int web_keyboard_init(void)
{
   int i;

   for (i = 0; i < (int)(sizeof(web_keys) / sizeof(web_keys[0])); i++)
      _web_name_key(web_keys[i].code, web_keys[i].scancode);

   return 0;
}



/* web_keyboard_exit:
 *  Nothing to let go.
 */
static void web_keyboard_exit(void)
{
}



/* _web_key_event:
 *  A key pressed or released on the page.
 */
void _web_key_event(int scancode, int ascii, int down)
{
   if ((scancode <= 0) || (scancode >= KEY_MAX))
      return;

   if (down)
      _handle_key_press(ascii, scancode);
   else
      _handle_key_release(scancode);
}



/* _web_forget_keys:
 *  Every key held is let go.
 */
void _web_forget_keys(void)
{
   int k;

   for (k = 1; k < KEY_MAX; k++)
      if (key[k])
         _handle_key_release(k);
}
