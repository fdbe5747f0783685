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
 *      Browser system driver: the page is the window, and its input is queued
 *      there and delivered whenever the program rests.
 *
 *      See readme.txt for copyright information.
 */


#include <emscripten.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintweb.h"

#ifndef ALLEGRO_WEB
#error Something is wrong with the makefile
#endif


static int web_sys_init(void);
static void web_sys_exit(void);
static void web_get_executable_name(char *output, int size);
static void web_set_window_title(AL_CONST char *name);
static int web_set_close_button_callback(void (*proc)(void));
static void web_message(AL_CONST char *msg);
static int web_desktop_color_depth(void);
static int web_get_desktop_resolution(int *width, int *height);
static void web_yield_timeslice(void);


SYSTEM_DRIVER system_web =
{
   SYSTEM_WEB,
   empty_string,
   empty_string,
   "Web",
   web_sys_init,
   web_sys_exit,
   web_get_executable_name,
   NULL,  /* AL_METHOD(int, find_resource, (char *dest, AL_CONST char *resource, int size)); */
   web_set_window_title,
   web_set_close_button_callback,
   web_message,
   NULL,  /* AL_METHOD(void, assert, (AL_CONST char *msg)); */
   NULL,  /* AL_METHOD(void, save_console_state, (void)); */
   NULL,  /* AL_METHOD(void, restore_console_state, (void)); */
   NULL,  /* AL_METHOD(struct BITMAP *, create_bitmap, (int color_depth, int width, int height)); */
   NULL,  /* AL_METHOD(void, created_bitmap, (struct BITMAP *bmp)); */
   NULL,  /* AL_METHOD(struct BITMAP *, create_sub_bitmap, (struct BITMAP *parent, int x, int y, int width, int height)); */
   NULL,  /* AL_METHOD(void, created_sub_bitmap, (struct BITMAP *bmp, struct BITMAP *parent)); */
   NULL,  /* AL_METHOD(int, destroy_bitmap, (struct BITMAP *bitmap)); */
   NULL,  /* AL_METHOD(void, read_hardware_palette, (void)); */
   NULL,  /* AL_METHOD(void, set_palette_range, (AL_CONST struct RGB *p, int from, int to, int retracesync)); */
   NULL,  /* AL_METHOD(struct GFX_VTABLE *, get_vtable, (int color_depth)); */
   NULL,  /* AL_METHOD(int, set_display_switch_mode, (int mode)); */
   NULL,  /* AL_METHOD(void, display_switch_lock, (int lock, int foreground)); */
   web_desktop_color_depth,
   web_get_desktop_resolution,
   NULL,  /* AL_METHOD(void, get_gfx_safe_mode, (int *driver, struct GFX_MODE *mode)); */
   web_yield_timeslice,
   NULL,  /* AL_METHOD(void *, create_mutex, (void)); */
   NULL,  /* AL_METHOD(void, destroy_mutex, (void *handle)); */
   NULL,  /* AL_METHOD(void, lock_mutex, (void *handle)); */
   NULL,  /* AL_METHOD(void, unlock_mutex, (void *handle)); */
   NULL,  /* AL_METHOD(_DRIVER_INFO *, gfx_drivers, (void)); */
   NULL,  /* AL_METHOD(_DRIVER_INFO *, digi_drivers, (void)); */
   NULL,  /* AL_METHOD(_DRIVER_INFO *, midi_drivers, (void)); */
   NULL,  /* AL_METHOD(_DRIVER_INFO *, keyboard_drivers, (void)); */
   NULL,  /* AL_METHOD(_DRIVER_INFO *, mouse_drivers, (void)); */
   NULL,  /* AL_METHOD(_DRIVER_INFO *, joystick_drivers, (void)); */
   NULL   /* AL_METHOD(_DRIVER_INFO *, timer_drivers, (void)); */
};


#define WEB_INPUT_BATCH  64   /* events taken from the page at once */


static void (*close_button_callback)(void);   /* the program's, or NULL */
static int close_button_offered = 1;          /* the page's control for it acts now */


/* web_sys_init:
 *  Initializes the browser system driver: the page's input is queued from
 *  now on.
 */
static int web_sys_init(void)
{
   os_type = OSTYPE_UNKNOWN;
   os_multitasking = TRUE;
   _web_input_start(WEB_INPUT_POINTER, WEB_INPUT_KEY, WEB_INPUT_FORGET, WEB_INPUT_INTS,
                    WEB_FINGER_MM);
   return 0;
}



/* web_sys_exit:
 *  Shuts down the system driver: the page lets go of everything it listened
 *  to and woke the program with, so that a program that has ended keeps
 *  nothing of the page.
 */
static void web_sys_exit(void)
{
   close_button_callback = NULL;
   _web_input_stop();
   _web_stop();
}



/* web_get_executable_name:
 *  The program is the page: its address, without its query or fragment.
 */
static void web_get_executable_name(char *output, int size)
{
   char address[1024];

   _web_page_address(address, sizeof(address));
   do_uconvert(address, U_UTF8, output, U_CURRENT, size);
}



/* web_set_window_title:
 *  The page's title.
 */
static void web_set_window_title(AL_CONST char *name)
{
   char title[256];

   _web_set_title(uconvert(name, U_CURRENT, title, U_UTF8, sizeof(title)));
}



/* web_set_close_button_callback:
 *  The page may offer a control that does what a window's close button does
 *  (Module.closeButton): the callback is called for it.
 */
static int web_set_close_button_callback(void (*proc)(void))
{
   close_button_callback = proc;
   return 0;
}



/* web_offer_close_button:
 *  Says whether the page's control for the close button means something now:
 *  the page offers it only then, and a press of it at any other time is not
 *  passed on. It is offered from the start.
 */
void web_offer_close_button(int offered)
{
   close_button_offered = offered ? 1 : 0;
   _web_close_button_offered(close_button_offered);
}



/* _web_close_button:
 *  Called by the page when its control standing for the close button is
 *  pressed.
 */
EMSCRIPTEN_KEEPALIVE void _web_close_button(void)
{
   if (close_button_callback && close_button_offered)
      close_button_callback();
}



/* web_message:
 *  Shows a text message on the page, as a message box would.
 */
static void web_message(AL_CONST char *msg)
{
   char *text = _AL_MALLOC_ATOMIC(ustrsizez(msg) * 3);

   if (text) {
      _web_message(uconvert(msg, U_CURRENT, text, U_UTF8, ustrsizez(msg) * 3));
      _AL_FREE(text);
   }
   else
      _web_message(msg);
}



/* web_desktop_color_depth:
 *  The page is shown in true colour.
 */
static int web_desktop_color_depth(void)
{
   return 32;
}



/* web_get_desktop_resolution:
 *  There is no desktop mode to tell.
 */
static int web_get_desktop_resolution(int *width, int *height)
{
   (void)width;
   (void)height;
   return -1;
}



/* web_yield_timeslice:
 *  Lets the page run for a moment.
 */
static void web_yield_timeslice(void)
{
   _web_sleep(0);
   _web_poll_input();
}



/* _web_poll_input:
 *  Delivers the input the page has queued since the last call, in the order it
 *  came, to the mouse and keyboard drivers.
 */
void _web_poll_input(void)
{
   int events[WEB_INPUT_BATCH * WEB_INPUT_INTS];
   int n, i;

   do {
      n = _web_take_input(events, WEB_INPUT_BATCH);

      for (i = 0; i < n; i++) {
         int *e = events + i * WEB_INPUT_INTS;

         switch (e[0]) {

            case WEB_INPUT_POINTER:
               if (mouse_driver == &mouse_web)
                  _web_mouse_event(e[1], e[2], e[3], e[4]);
               break;

            case WEB_INPUT_KEY:
               if (keyboard_driver == &keyboard_web)
                  _web_key_event(e[1], e[2], e[3]);
               break;

            case WEB_INPUT_FORGET:
               _web_forget_input();
               break;
         }
      }
   } while (n == WEB_INPUT_BATCH);
}



/* _web_forget_input:
 *  The page was hidden: a button or key held then is let go, and nothing
 *  pressed elsewhere counts.
 */
void _web_forget_input(void)
{
   if (mouse_driver == &mouse_web)
      _web_mouse_event(_mouse_x, _mouse_y, 0, 0);

   if (keyboard_driver == &keyboard_web)
      _web_forget_keys();
}
