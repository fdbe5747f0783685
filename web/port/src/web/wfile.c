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
 *      Helpers for accessing the page's files (emscripten's file system in
 *      memory).
 *
 *      See readme.txt for copyright information.
 */


#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"

#ifndef ALLEGRO_WEB
#error Something is wrong with the makefile
#endif



/* _al_file_isok:
 *  Any file name may be opened.
 */
int _al_file_isok(AL_CONST char *filename)
{
   (void)filename;
   return TRUE;
}



/* _al_file_size_ex:
 *  The size of a file, or 0 with allegro_errno set.
 */
uint64_t _al_file_size_ex(AL_CONST char *filename)
{
   struct stat s;
   char tmp[1024];

   if (stat(uconvert(filename, U_CURRENT, tmp, U_UTF8, sizeof(tmp)), &s) != 0) {
      *allegro_errno = errno;
      return 0;
   }

   return s.st_size;
}



/* _al_file_time:
 *  When a file was last changed, or 0 with allegro_errno set.
 */
time_t _al_file_time(AL_CONST char *filename)
{
   struct stat s;
   char tmp[1024];

   if (stat(uconvert(filename, U_CURRENT, tmp, U_UTF8, sizeof(tmp)), &s) != 0) {
      *allegro_errno = errno;
      return 0;
   }

   return s.st_mtime;
}



/* _al_drive_exists:
 *  There are no drives, only one tree.
 */
int _al_drive_exists(int drive)
{
   return (drive == 0);
}



/* _al_getdrive:
 *  The one drive.
 */
int _al_getdrive(void)
{
   return 0;
}



/* _al_getdcwd:
 *  The current folder.
 */
void _al_getdcwd(int drive, char *buf, int size)
{
   char tmp[1024];

   (void)drive;
   if (getcwd(tmp, sizeof(tmp)))
      do_uconvert(tmp, U_UTF8, buf, U_CURRENT, size);
   else
      usetc(buf, 0);
}



/* al_findfirst:
 *  Folders are not listed here.
 */
int al_findfirst(AL_CONST char *pattern, struct al_ffblk *info, int attrib)
{
   (void)pattern;
   (void)attrib;
   info->ff_data = NULL;
   *allegro_errno = ENOENT;
   return -1;
}



/* al_findnext:
 *  See al_findfirst.
 */
int al_findnext(struct al_ffblk *info)
{
   (void)info;
   *allegro_errno = ENOENT;
   return -1;
}



/* al_findclose:
 *  See al_findfirst.
 */
void al_findclose(struct al_ffblk *info)
{
   (void)info;
}



/* _al_detect_filename_encoding:
 *  File names are UTF-8.
 */
void _al_detect_filename_encoding(void)
{
   set_filename_encoding(U_UTF8);
}
