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
 *      Browser keyboard driver: the page's key events, already turned into
 *      the library's scancodes and characters by the page.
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



/* web_keyboard_init:
 *  Nothing to set up: the page sends its keys from the start.
 */
static int web_keyboard_init(void)
{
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
