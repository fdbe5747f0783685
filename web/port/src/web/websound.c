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
 *      Browser digital sound driver: the library's mixer fills the page's
 *      audio output (WebAudio) a render quantum at a time. A voice that starts
 *      is also mixed alone over what the page has queued, so that it is heard
 *      at once rather than after the queue; websound.js says how, at its head.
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


#define WEB_SOUND_FRAMES   128    /* stereo frames the mixer makes at a time: one render quantum */
#define WEB_SOUND_AHEAD    8192   /* frames queued ahead of the page's output: 186 ms at 44.1 kHz */


static int web_digi_detect(int input);
static int web_digi_init(int input, int voices);
static void web_digi_exit(int input);
static int web_digi_buffer_size(void);
static void web_digi_start_voice(int voice);


DIGI_DRIVER digi_web =
{
   DIGI_WEB,
   empty_string,
   empty_string,
   "WebAudio",
   0,
   0,
   MIXER_MAX_SFX,
   MIXER_DEF_SFX,
   web_digi_detect,
   web_digi_init,
   web_digi_exit,
   NULL,       /* AL_METHOD(int,  set_mixer_volume, (int volume)); */
   NULL,       /* AL_METHOD(int,  get_mixer_volume, (void)); */
   NULL,       /* AL_METHOD(void *, lock_voice, (int voice, int start, int end)); */
   NULL,       /* AL_METHOD(void, unlock_voice, (int voice)); */
   web_digi_buffer_size,
   _mixer_init_voice,
   _mixer_release_voice,
   web_digi_start_voice,
   _mixer_stop_voice,
   _mixer_loop_voice,
   _mixer_get_position,
   _mixer_set_position,
   _mixer_get_volume,
   _mixer_set_volume,
   _mixer_ramp_volume,
   _mixer_stop_volume_ramp,
   _mixer_get_frequency,
   _mixer_set_frequency,
   _mixer_sweep_frequency,
   _mixer_stop_frequency_sweep,
   _mixer_get_pan,
   _mixer_set_pan,
   _mixer_sweep_pan,
   _mixer_stop_pan_sweep,
   _mixer_set_echo,
   _mixer_set_tremolo,
   _mixer_set_vibrato,
   0, 0,       /* int rec_cap_bits, rec_cap_stereo: no recording */
   NULL,       /* AL_METHOD(int,  rec_cap_rate, (int bits, int stereo)); */
   NULL,       /* AL_METHOD(int,  rec_cap_parm, (int rate, int bits, int stereo)); */
   NULL,       /* AL_METHOD(int,  rec_source, (int source)); */
   NULL,       /* AL_METHOD(int,  rec_start, (int rate, int bits, int stereo)); */
   NULL,       /* AL_METHOD(void, rec_stop, (void)); */
   NULL        /* AL_METHOD(int,  rec_read, (void *buf)); */
};


static short *mix_buffer;     /* one buffer of signed 16-bit stereo frames */
static short *alone_buffer;   /* WEB_SOUND_AHEAD frames of one voice mixed alone */
static unsigned char held[MIXER_MAX_SFX];   /* playing voices kept out of the mix for a while */
static char desc[256] = EMPTY_STRING;



/* free_buffers:
 *  Lets go of the mixer's buffers.
 */
static void free_buffers(void)
{
   _AL_FREE(mix_buffer);
   _AL_FREE(alone_buffer);
   mix_buffer = alone_buffer = NULL;
}



/* web_digi_detect:
 *  Sound is there when the page can make it; no input.
 */
static int web_digi_detect(int input)
{
   if (input) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Input is not supported"));
      return FALSE;
   }
   return TRUE;
}



/* web_digi_init:
 *  Starts the page's audio output at its own rate, the mixer behind it.
 */
static int web_digi_init(int input, int voices)
{
   char tmp[256];
   int rate;

   if (input) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Input is not supported"));
      return -1;
   }

   mix_buffer = _AL_MALLOC_ATOMIC(WEB_SOUND_FRAMES * 2 * sizeof(short));
   alone_buffer = _AL_MALLOC_ATOMIC(WEB_SOUND_AHEAD * 2 * sizeof(short));
   if ((!mix_buffer) || (!alone_buffer)) {
      free_buffers();
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return -1;
   }

   _sound_bits = 16;
   _sound_stereo = TRUE;
   digi_web.voices = voices;

   memset(held, 0, sizeof(held));
   rate = _web_sound_start(WEB_SOUND_FRAMES, WEB_SOUND_AHEAD, mix_buffer, alone_buffer);
   if ((rate <= 0) ||
       (_mixer_init(WEB_SOUND_FRAMES * 2, rate, TRUE, TRUE, &digi_web.voices) != 0)) {
      _web_sound_stop();
      free_buffers();
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("The page cannot play sound"));
      return -1;
   }
   _sound_freq = rate;

   uszprintf(desc, sizeof(desc), get_config_text("%d bits, %d bps, %s"), _sound_bits,
             _sound_freq, uconvert_ascii("stereo", tmp));
   digi_web.desc = desc;

   return 0;
}



/* web_digi_exit:
 *  Stops the page's audio output.
 */
static void web_digi_exit(int input)
{
   if (input)
      return;

   _web_sound_stop();
   _mixer_exit();
   free_buffers();
}



/* web_digi_buffer_size:
 *  Frames in one buffer.
 */
static int web_digi_buffer_size(void)
{
   return WEB_SOUND_FRAMES;
}



/* web_digi_start_voice:
 *  Starts a voice in the mixer, and has the page hear it at once.
 */
static void web_digi_start_voice(int voice)
{
   _mixer_start_voice(voice);
   _web_sound_started(voice);
}



/* _web_sound_mix:
 *  Called by the page when its output wants the next frames.
 */
EMSCRIPTEN_KEEPALIVE void _web_sound_mix(void)
{
   if (mix_buffer)
      _mix_some_samples((uintptr_t)mix_buffer, 0, TRUE);
}



/* _web_sound_playing:
 *  Called by the page: how many voices the mixer plays, those held out of it
 *  for a moment among them.
 */
EMSCRIPTEN_KEEPALIVE int _web_sound_playing(void)
{
   int i, playing = 0;

   for (i = 0; i < digi_web.voices; i++) {
      if ((held[i]) || (_mixer_get_position(i) >= 0))
         playing++;
   }

   return playing;
}



/* _web_sound_hold:
 *  Keeps a playing voice out of the mix, or lets it go on from where it was:
 *  the page has already queued its next frames, mixed alone.
 */
EMSCRIPTEN_KEEPALIVE void _web_sound_hold(int voice, int hold)
{
   if ((voice < 0) || (voice >= digi_web.voices))
      return;

   if (hold) {
      if ((!held[voice]) && (_mixer_get_position(voice) >= 0)) {
         _mixer_stop_voice(voice);
         held[voice] = TRUE;
      }
   }
   else if (held[voice]) {
      held[voice] = FALSE;
      _mixer_start_voice(voice);
   }
}



/* _web_sound_mix_alone:
 *  Mixes one voice alone into alone_buffer for as many buffers as the page
 *  has queued past the moment it starts; the mixer then goes on after them.
 */
EMSCRIPTEN_KEEPALIVE void _web_sound_mix_alone(int voice, int buffers)
{
   int i;

   if ((!alone_buffer) || (buffers * WEB_SOUND_FRAMES > WEB_SOUND_AHEAD))
      return;

   for (i = 0; i < digi_web.voices; i++) {
      if (i != voice)
         _web_sound_hold(i, TRUE);
   }

   for (i = 0; i < buffers; i++) {
      _mix_some_samples((uintptr_t)mix_buffer, 0, TRUE);
      memcpy(alone_buffer + i * WEB_SOUND_FRAMES * 2, mix_buffer,
             WEB_SOUND_FRAMES * 2 * sizeof(short));
   }

   for (i = 0; i < digi_web.voices; i++)
      _web_sound_hold(i, FALSE);
}
