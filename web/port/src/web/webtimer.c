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
 *      Browser timer driver. A page has no thread to tick the timers from:
 *      they are ticked by the time that has passed whenever the program rests,
 *      and the program rests by sleeping until its time is up, waking early
 *      for each input the page receives so that it is delivered at once.
 *
 *      See readme.txt for copyright information.
 */


#include <limits.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintweb.h"

#ifndef ALLEGRO_WEB
#error Something is wrong with the makefile
#endif


static int web_timer_init(void);
static void web_timer_exit(void);


TIMER_DRIVER timer_web =
{
   TIMER_WEB,
   empty_string,
   empty_string,
   "Web timer",
   web_timer_init,
   web_timer_exit,
   NULL, NULL,   /* install_int, remove_int */
   NULL, NULL,   /* install_param_int, remove_param_int */
   NULL, NULL,   /* can_simulate_retrace, simulate_retrace */
   _web_rest
};


#define WEB_TIMER_LEAST_MS   1.0   /* the least delay a page's timer gives */


static double last_tick;   /* when the timers were last ticked, ms */
static double owed;        /* time not yet ticked, in timer units */



/* web_tick:
 *  Ticks the timers by the time passed since the last tick.
 */
static void web_tick(void)
{
   double now = _web_now();
   int whole;

   owed += (now - last_tick) * TIMERS_PER_SECOND / 1000.0;
   last_tick = now;
   whole = (owed > INT_MAX) ? INT_MAX : (int)owed;
   owed -= whole;
   if (whole > 0)
      _handle_timer_tick(whole);
}



/* web_timer_init:
 *  Starts counting time.
 */
static int web_timer_init(void)
{
   last_tick = _web_now();
   owed = 0;
   return 0;
}



/* web_timer_exit:
 *  Nothing runs on its own to stop.
 */
static void web_timer_exit(void)
{
}



/* _web_rest:
 *  Sleeps for at least ms milliseconds, handing the page's input to the
 *  drivers and ticking the timers each time it wakes; rest(0) still lets the
 *  page run once. The library's rest_callback calls it by name rather than
 *  through the driver's slot: allegro-web-rest.patch says why.
 *
 *  Woken by input with no more than a timer's least delay to go, it waits the
 *  rest out awake: the program then answers within the input's own event,
 *  and what it draws is on the browser's next frame, where a timer would run
 *  only after that frame.
 */
void _web_rest(unsigned int ms, void (*callback)(void))
{
   double start = _web_now();
   double passed = 0;

   do {
      _web_sleep(ms - passed);
      _web_poll_input();
      web_tick();
      if (callback)
         callback();
      passed = _web_now() - start;
      if ((passed < ms) && (ms - passed <= WEB_TIMER_LEAST_MS)) {
         do {
            passed = _web_now() - start;
         } while (passed < ms);
         web_tick();
      }
   } while (passed < ms);
}



/* web_rest_until_input:
 *  Rests as rest() does; where the page had nothing for the program meanwhile,
 *  sleeps on until it has, and hands it over as the rest would have.
 */
void web_rest_until_input(unsigned int ms)
{
   int stirred = _web_stirred();

   _web_rest(ms, NULL);
   if (_web_stirred() == stirred) {
      _web_sleep(WEB_SLEEP_UNTIL_STIRRED);
      _web_poll_input();
      web_tick();
   }
}
