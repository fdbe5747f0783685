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
 *      Browser port: the drivers' ids.
 *
 *      See readme.txt for copyright information.
 */


#ifndef ALWEB_H
#define ALWEB_H

#ifndef ALLEGRO_WEB
   #error bad include
#endif


#define SYSTEM_WEB              AL_ID('W','E','B',' ')
AL_VAR(SYSTEM_DRIVER, system_web);

#define TIMER_WEB               AL_ID('W','E','B','T')
AL_VAR(TIMER_DRIVER, timer_web);

#define KEYBOARD_WEB            AL_ID('W','E','B','K')
AL_VAR(KEYBOARD_DRIVER, keyboard_web);

#define MOUSE_WEB               AL_ID('W','E','B','M')
AL_VAR(MOUSE_DRIVER, mouse_web);

#define GFX_WEB                 AL_ID('W','E','B','G')
AL_VAR(GFX_DRIVER, gfx_web);

#define DIGI_WEB                AL_ID('W','E','B','S')
AL_VAR(DIGI_DRIVER, digi_web);


#ifdef __cplusplus
   extern "C" {
#endif

/* How far around the pointer's position, in screen pixels, its press held or
 * last made may have been meant: 0 for a mouse or a pen, which press where
 * they point; for a finger, the radius of its contact, which the page gives
 * as at least WEB_FINGER_MM across. */
AL_FUNC(int, web_get_pointer_reach, (void));

/* Whether the page's control standing for the window's close button means
 * something now: a program that reads the close button only at times says
 * when, and the page then offers the control only then; a press of it at any
 * other time is not passed on. It is offered from the start. */
AL_FUNC(void, web_offer_close_button, (int offered));

/* Rests for at least ms milliseconds, as rest() does, and then on until the
 * page has something for the program: input, a press of its close control,
 * the page shown again. For a loop that only the player's input changes,
 * which then leaves the page's thread idle, not woken every millisecond, and
 * answers input as soon as rest() would. */
AL_FUNC(void, web_rest_until_input, (unsigned int ms));

#ifdef __cplusplus
   }
#endif

#define WEB_FINGER_MM           7

#endif
