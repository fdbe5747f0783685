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
 *      Browser mouse driver: the pointer over the page's picture, from the
 *      page's pointer events (mouse, pen and touch alike), in the picture's
 *      own pixels.
 *
 *      See readme.txt for copyright information.
 */


#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintweb.h"

#ifndef ALLEGRO_WEB
#error Something is wrong with the makefile
#endif


static int web_mouse_init(void);
static void web_mouse_exit(void);
static void web_mouse_position(int x, int y);
static void web_mouse_set_range(int x1, int y1, int x2, int y2);
static void web_mouse_get_mickeys(int *mickeyx, int *mickeyy);


MOUSE_DRIVER mouse_web =
{
   MOUSE_WEB,
   empty_string,
   empty_string,
   "Web mouse",
   web_mouse_init,
   web_mouse_exit,
   NULL,       /* AL_METHOD(void, poll, (void)); */
   NULL,       /* AL_METHOD(void, timer_poll, (void)); */
   web_mouse_position,
   web_mouse_set_range,
   NULL,       /* AL_METHOD(void, set_speed, (int xspeed, int yspeed)); */
   web_mouse_get_mickeys,
   NULL,       /* AL_METHOD(int,  analyse_data, (AL_CONST char *buffer, int size)); */
   NULL,       /* AL_METHOD(void,  enable_hardware_cursor, (AL_CONST int mode)); */
   NULL        /* AL_METHOD(int,  select_system_cursor, (AL_CONST int cursor)); */
};


static int min_x, min_y, max_x = 319, max_y = 199;   /* the range set */
static int mickey_x, mickey_y;                       /* moves since last asked */
static int reach;                                    /* of the last event, screen pixels */



/* web_mouse_init:
 *  The page's pointer has three buttons.
 */
static int web_mouse_init(void)
{
   mickey_x = mickey_y = reach = 0;
   return 3;
}



/* web_mouse_exit:
 *  Nothing to let go.
 */
static void web_mouse_exit(void)
{
}



/* web_mouse_position:
 *  A page cannot move the player's pointer: only the position the program
 *  reads is set, until the pointer next moves.
 */
static void web_mouse_position(int x, int y)
{
   _mouse_x = CLAMP(min_x, x, max_x);
   _mouse_y = CLAMP(min_y, y, max_y);
   _handle_mouse_input();
}



/* web_mouse_set_range:
 *  Keeps the pointer within the range.
 */
static void web_mouse_set_range(int x1, int y1, int x2, int y2)
{
   min_x = x1;
   min_y = y1;
   max_x = x2;
   max_y = y2;
   web_mouse_position(_mouse_x, _mouse_y);
}



/* web_mouse_get_mickeys:
 *  The moves made since the last call.
 */
static void web_mouse_get_mickeys(int *mickeyx, int *mickeyy)
{
   *mickeyx = mickey_x;
   *mickeyy = mickey_y;
   mickey_x = mickey_y = 0;
}



/* web_get_pointer_reach:
 *  How far around the pointer its last press may have been meant.
 */
int web_get_pointer_reach(void)
{
   return reach;
}



/* _web_mouse_event:
 *  One state of the pointer from the page; the library's mouse state and its
 *  callback follow each in turn, so that a press and its release between two
 *  rests are both seen.
 */
void _web_mouse_event(int x, int y, int buttons, int event_reach)
{
   reach = MAX(event_reach, 0);
   x = CLAMP(min_x, x, max_x);
   y = CLAMP(min_y, y, max_y);
   mickey_x += x - _mouse_x;
   mickey_y += y - _mouse_y;
   _mouse_x = x;
   _mouse_y = y;
   _mouse_b = buttons;
   _handle_mouse_input();
}
