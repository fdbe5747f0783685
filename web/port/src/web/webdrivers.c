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
 *      List of browser drivers.
 *
 *      See readme.txt for copyright information.
 */


#include "allegro.h"
#include "allegro/internal/aintern.h"

#ifndef ALLEGRO_WEB
#error Something is wrong with the makefile
#endif


/* These tables tell the library which drivers this port offers, one table for each kind of device.
   An entry holds an id, the driver's address and whether autodetection may pick it, and a zero
   entry ends the table. The system_none entry is FALSE, so it serves only a program that asks for
   it by id. */
_DRIVER_INFO _system_driver_list[] =
{
   { SYSTEM_WEB,              &system_web,              TRUE  },
   { SYSTEM_NONE,             &system_none,             FALSE },
   { 0,                       NULL,                     0     }
};


_DRIVER_INFO _keyboard_driver_list[] =
{
   { KEYBOARD_WEB,            &keyboard_web,            TRUE  },
   { 0,                       NULL,                     0     }
};


_DRIVER_INFO _timer_driver_list[] =
{
   { TIMER_WEB,               &timer_web,               TRUE  },
   { 0,                       NULL,                     0     }
};


_DRIVER_INFO _mouse_driver_list[] =
{
   { MOUSE_WEB,               &mouse_web,               TRUE  },
   { 0,                       NULL,                     0     }
};


/* With a single entry there is no other driver to fall back on: a mode web_gfx_init refuses, such
   as any depth but 16 bits, fails. */
_DRIVER_INFO _gfx_driver_list[] =
{
   { GFX_WEB,                 &gfx_web,                 TRUE  },
   { 0,                       NULL,                     0     }
};


_DRIVER_INFO _digi_driver_list[] =
{
   { DIGI_WEB,                &digi_web,                TRUE  },
   { 0,                       NULL,                     0     }
};


/* Nothing stands between these macros, nor between the joystick pair below, so the port adds no
   driver of its own to either list. */
BEGIN_MIDI_DRIVER_LIST
END_MIDI_DRIVER_LIST


BEGIN_JOYSTICK_DRIVER_LIST
END_JOYSTICK_DRIVER_LIST
