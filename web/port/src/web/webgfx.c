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
 *      Browser graphics driver: the screen is a bitmap in memory that the page
 *      shows on its canvas each time the program sleeps, only the pixels of
 *      the rows written since that differ from what it shows. The screen has
 *      16 bits a pixel, the one depth the page converts. The pointer is the
 *      browser's own.
 *
 *      See readme.txt for copyright information.
 */


#include <stdint.h>
#include <string.h>

#include <emscripten.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintweb.h"

#ifndef ALLEGRO_WEB
#error Something is wrong with the makefile
#endif


static BITMAP *web_gfx_init(int w, int h, int v_w, int v_h, int color_depth);
static void web_gfx_exit(BITMAP *bmp);
static int web_set_mouse_sprite(BITMAP *sprite, int xfocus, int yfocus);
static int web_show_mouse(BITMAP *bmp, int x, int y);
static void web_hide_mouse(void);
static void web_move_mouse(int x, int y);


GFX_DRIVER gfx_web =
{
   GFX_WEB,
   empty_string,
   empty_string,
   "Web canvas",
   web_gfx_init,
   web_gfx_exit,
   NULL,                         /* AL_METHOD(int, scroll, (int x, int y)); */
   NULL,                         /* AL_METHOD(void, vsync, (void)); */
   NULL,                         /* AL_METHOD(void, set_palette, (AL_CONST struct RGB *p, int from, int to, int retracesync)); */
   NULL,                         /* AL_METHOD(int, request_scroll, (int x, int y)); */
   NULL,                         /* AL_METHOD(int, poll_scroll, (void)); */
   NULL,                         /* AL_METHOD(void, enable_triple_buffer, (void)); */
   NULL,                         /* AL_METHOD(struct BITMAP *, create_video_bitmap, (int width, int height)); */
   NULL,                         /* AL_METHOD(void, destroy_video_bitmap, (struct BITMAP *bitmap)); */
   NULL,                         /* AL_METHOD(int, show_video_bitmap, (struct BITMAP *bitmap)); */
   NULL,                         /* AL_METHOD(int, request_video_bitmap, (struct BITMAP *bitmap)); */
   NULL,                         /* AL_METHOD(struct BITMAP *, create_system_bitmap, (int width, int height)); */
   NULL,                         /* AL_METHOD(void, destroy_system_bitmap, (struct BITMAP *bitmap)); */
   web_set_mouse_sprite,
   web_show_mouse,
   web_hide_mouse,
   web_move_mouse,
   NULL,                         /* AL_METHOD(void, drawing_mode, (void)); */
   NULL,                         /* AL_METHOD(void, save_video_state, (void)); */
   NULL,                         /* AL_METHOD(void, restore_video_state, (void)); */
   NULL,                         /* AL_METHOD(void, set_blender_mode, (int mode, int r, int g, int b, int a)); */
   NULL,                         /* AL_METHOD(GFX_MODE_LIST *, fetch_mode_list, (void)); */
   0, 0,                         /* physical (not virtual!) screen size */
   TRUE,                         /* true if video memory is linear */
   0,                            /* bank size, in bytes */
   0,                            /* bank granularity, in bytes */
   0,                            /* video memory size, in bytes */
   0,                            /* physical address of video memory */
   TRUE                          /* true if driver runs windowed */
};


static unsigned short *pixels;   /* the screen's memory, 5-6-5 */
static unsigned short *shown;    /* what the page shows of it, laid out the same */
static uint32_t *rgba;           /* ... as the canvas's RGBA, w x h, which the page puts there */
static int shown_fresh;          /* the page shows nothing yet */
static int pitch, screen_w, screen_h;   /* bytes a row (whole 64-bit words), pixels */
static int dirty[2];             /* first and last row written since the page took them */
static int changes[4];           /* x, y, w, h of what the page is to show anew */



/* web_write_line:
 *  The screen's bank switcher: every row drawn on passes here, and is
 *  marked for the page to show.
 */
static uintptr_t web_write_line(BITMAP *bmp, int lyne)
{
   int row = lyne + bmp->y_ofs;

   if (row < dirty[0])
      dirty[0] = row;
   if (row > dirty[1])
      dirty[1] = row;

   return (uintptr_t)bmp->line[lyne];
}



/* free_screen:
 *  Lets go of the screen's memory.
 */
static void free_screen(void)
{
   _AL_FREE(pixels);
   _AL_FREE(shown);
   _AL_FREE(rgba);
   pixels = shown = NULL;
   rgba = NULL;
}



/* web_gfx_init:
 *  A screen of 16 bits per pixel, red on top, as the page converts it: the
 *  port's one depth.
 */
static BITMAP *web_gfx_init(int w, int h, int v_w, int v_h, int color_depth)
{
   BITMAP *bmp;

   if (color_depth != 16) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE,
               get_config_text("The page shows 16 bits per pixel only"));
      return NULL;
   }

   if ((w <= 0) || (h <= 0) || (v_w > w) || (v_h > h)) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Unsupported virtual resolution"));
      return NULL;
   }

   /* Each row holds whole 64-bit words, which web_screen_changes compares. */
   pitch = ((w + 3) & ~3) * sizeof(unsigned short);
   pixels = _AL_MALLOC_ATOMIC(pitch * h);
   shown = _AL_MALLOC_ATOMIC(pitch * h);
   rgba = _AL_MALLOC_ATOMIC((size_t)w * h * sizeof(uint32_t));
   bmp = ((pixels) && (shown) && (rgba)) ?
      _make_bitmap(w, h, (uintptr_t)pixels, &gfx_web, color_depth, pitch) : NULL;
   if (!bmp) {
      free_screen();
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return NULL;
   }
   memset(pixels, 0, pitch * h);
   shown_fresh = TRUE;
   screen_w = w;
   screen_h = h;
   bmp->write_bank = web_write_line;

   _rgb_r_shift_16 = 11;
   _rgb_g_shift_16 = 5;
   _rgb_b_shift_16 = 0;

   gfx_web.w = w;
   gfx_web.h = h;
   gfx_web.vid_mem = pitch * h;

   dirty[0] = 0;
   dirty[1] = h - 1;
   _web_show_screen(pixels, w, h, pitch, rgba);

   return bmp;
}



/* web_gfx_exit:
 *  The canvas shows nothing more.
 */
static void web_gfx_exit(BITMAP *bmp)
{
   (void)bmp;
   _web_show_screen(NULL, 0, 0, 0, NULL);
   free_screen();
}



/* same_word:
 *  Whether two 64-bit words of pixels are alike, read whatever their type.
 */
static int same_word(const unsigned char *a, const unsigned char *b)
{
   uint64_t x, y;

   memcpy(&x, a, sizeof(x));
   memcpy(&y, b, sizeof(y));
   return x == y;
}



/* _web_screen_changes:
 *  Called by the page as the program sleeps: the rectangle of the pixels of
 *  the rows written since the last call that differ from what it shows, or
 *  NULL for none; they are taken as shown from then on. A program may well
 *  rewrite its rows as they were, and the page puts nothing on the screen
 *  for them.
 */
EMSCRIPTEN_KEEPALIVE int *_web_screen_changes(void)
{
   const int words = pitch / 8;
   int left = words, right = -1, top = -1, bottom = -1;
   int y, a, b;

   if (!pixels)
      return NULL;

   for (y = dirty[0]; y <= MIN(dirty[1], screen_h - 1); y++) {
      const unsigned char *now = (const unsigned char *)pixels + y * pitch;
      unsigned char *was = (unsigned char *)shown + y * pitch;

      if (shown_fresh) {
         a = 0;
         b = words - 1;
      }
      else {
         for (a = 0; (a < words) && same_word(now + a * 8, was + a * 8); a++)
            ;
         if (a == words)
            continue;
         for (b = words - 1; same_word(now + b * 8, was + b * 8); b--)
            ;
      }
      memcpy(was + a * 8, now + a * 8, (b - a + 1) * 8);
      left = MIN(left, a);
      right = MAX(right, b);
      if (top < 0)
         top = y;
      bottom = y;
   }

   if ((dirty[0] == 0) && (dirty[1] >= screen_h - 1))
      shown_fresh = FALSE;
   dirty[0] = screen_h;
   dirty[1] = -1;

   if (top < 0)
      return NULL;
   changes[0] = left * 4;
   changes[1] = top;
   changes[2] = MIN(right * 4 + 4, screen_w) - changes[0];
   changes[3] = bottom - top + 1;
   return changes;
}



/* web_set_mouse_sprite:
 *  The browser's own pointer stands for any sprite.
 */
static int web_set_mouse_sprite(BITMAP *sprite, int xfocus, int yfocus)
{
   (void)sprite;
   (void)xfocus;
   (void)yfocus;
   return 0;
}



/* web_show_mouse:
 *  The browser shows its pointer over the canvas all the time.
 */
static int web_show_mouse(BITMAP *bmp, int x, int y)
{
   (void)bmp;
   (void)x;
   (void)y;
   return 0;
}



/* web_hide_mouse:
 *  Nothing was drawn to take away.
 */
static void web_hide_mouse(void)
{
}



/* web_move_mouse:
 *  The browser moves its own pointer.
 */
static void web_move_mouse(int x, int y)
{
   (void)x;
   (void)y;
}
