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
 *      Browser port: what its drivers share, and the page's side of them
 *      (websystem.js, webinput.js, webscreen.js, websound.js) they call.
 *
 *      See readme.txt for copyright information.
 */


#ifndef AINTWEB_H
#define AINTWEB_H

#ifdef __cplusplus
   extern "C" {
#endif

/* The page's side: websystem.js. */
double _web_now(void);                              /* milliseconds, monotonic */
void _web_sleep(double ms);                         /* until then or the next input */
int _web_stirred(void);         /* times the page has had something for the program, so far */
void _web_stop(void);                               /* nothing wakes the program any more */
void _web_set_title(AL_CONST char *title);
void _web_page_address(char *address, int size);    /* the page's, in UTF-8 */
void _web_message(AL_CONST char *text);
void _web_close_button_offered(int offered);         /* the page's control acts, or not */

/* webinput.js */
/* The page's input queued from now on, in the kinds and width below, a finger's least contact
   taken as finger_mm across. */
void _web_input_start(int pointer, int key, int forget, int ints, int finger_mm);
void _web_input_stop(void);                         /* ... and no more */
int _web_take_input(int *events, int max);          /* queued input, WEB_INPUT_INTS each */
void _web_name_key(AL_CONST char *code, int scancode); /* the page's name for a key */

/* webscreen.js */
/* The canvas's screen, or none; the RGBA pixels the page puts on it, in the program's memory. */
void _web_show_screen(void *pixels, int w, int h, int pitch, void *rgba);

/* websound.js */
int _web_sound_start(int frames, int ahead, void *buffer, void *alone); /* rate, or 0 */
void _web_sound_started(int voice);                 /* a voice the mixer has started */
void _web_sound_stop(void);

/* What one driver hands to another. */
void _web_poll_input(void);                           /* websystem.c: the queue, delivered */
void _web_rest(unsigned int ms, void (*callback)(void)); /* webtimer.c: rest() itself */
void _web_mouse_event(int x, int y, int buttons, int reach); /* webmouse.c */
void _web_key_event(int scancode, int ascii, int down); /* webkey.c */
void _web_forget_input(void);                         /* websystem.c: nothing is held any more */
void _web_forget_keys(void);                          /* webkey.c */

/* Kinds of the queued input, as webinput.js names them too, and the ints of
 * an event: its kind, then what it says. */
#define WEB_INPUT_POINTER  1   /* x, y, buttons, reach */
#define WEB_INPUT_KEY      2   /* scancode, ascii, down */
#define WEB_INPUT_FORGET   3   /* the page was hidden: nothing held counts */
#define WEB_INPUT_INTS     5

/* A sleep that only the page ends (_web_sleep): input, its close control, the
 * page shown again. */
#define WEB_SLEEP_UNTIL_STIRRED  (-1.0)

#ifdef __cplusplus
   }
#endif

#endif
