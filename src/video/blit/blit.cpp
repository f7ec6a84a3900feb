// The blitter table, the selection of a blitter and the size test that the
// enlarging blitters share.
#include "core/log.h"
#include "video/blit/std.h"
#include "video/video.h"

// In id order; the enlarging blitters that are not part of this build have
// no record, and choosing one falls back as an unknown id does.
const video_blitter *const video_blitters[BLITTER_COUNT] = {
   &blit_normal_record, // BLITTER_NORMAL
   nullptr,             // BLITTER_DES
   nullptr,             // BLITTER_INTERPOLATED_2X
   nullptr,             // BLITTER_2XSCL
   nullptr,             // BLITTER_DESII
   nullptr,             // BLITTER_SUPER_2XSCL
   nullptr,             // BLITTER_ULTRA_2XSCL
   nullptr,             // BLITTER_HQ2X
   nullptr,             // BLITTER_NTSC
   nullptr,             // BLITTER_INTERPOLATED_3X
   nullptr,             // BLITTER_HQ3X
   nullptr,             // BLITTER_HQ4X
   &blit_stretched_record, // BLITTER_STRETCHED
};

const char *const video_blitter_names[BLITTER_COUNT] = {
   "normal",
   "des engine",
   "interpolated (2x)",
   "2xSCL engine",
   "des 2 engine",
   "super 2xSCL engine",
   "ultra 2xSCL engine",
   "hq2x filter",
   "ntsc engine",
   "interpolated (3x)",
   "hq3x filter",
   "hq4x filter",
   "stretched",
};

const video_blitter *video_current_blitter = nullptr;
int video_blit_x = 0;
int video_blit_y = 0;

int video_automatic_blitter(int width, int height)
{
   if (width >= 1024 && height >= 960)
      return BLITTER_HQ4X;
   if (width >= 768 && height >= 720)
      return BLITTER_HQ3X;
   if (width >= 512 && height >= 480)
      return BLITTER_HQ2X;
   return BLITTER_DES;
}

void video_set_blitter(int id)
{
   if (video_current_blitter && video_current_blitter->exit)
      video_current_blitter->exit();

   // An id is checked before it is kept, so that an unknown one never
   // reaches the configuration: it falls back to the automatic choice.
   if (id < BLITTER_AUTOMATIC || id >= BLITTER_COUNT || (id != BLITTER_AUTOMATIC && !video_blitters[id])) {
      log_possible_fault(__LINE__, "video");
      id = BLITTER_AUTOMATIC;
   }
   video_blitter_id = id;

   const int width = video_screen_buffer ? video_screen_buffer->w : SCREEN_W;
   const int height = video_screen_buffer ? video_screen_buffer->h : SCREEN_H;
   const int chosen = id == BLITTER_AUTOMATIC ? video_automatic_blitter(width, height) : id;
   // The automatic choice takes the stretched picture while its enlarger is
   // not part of this build.
   video_current_blitter = video_blitters[chosen] ? video_blitters[chosen] : &blit_stretched_record;

   video_current_blitter->init(video_buffer, video_screen_buffer);
   if (video_screen_buffer)
      clear_bitmap(video_screen_buffer);
}

int video_get_blitter(void) { return video_blitter_id; }

bool video_blitter_size_ok(BITMAP *dest, int min_width, int min_height)
{
   if (dest->w >= min_width && dest->h >= min_height)
      return true;
   const int th = text_height(font);
   const int x = dest->w / 2;
   const int y = dest->h / 2 - th / 2;
   textout_centre_ex(dest, font, "Your resolution is set too low.", x, y, palette_color[33], -1);
   textprintf_centre_ex(dest, font, x, y + th + 1, palette_color[33], -1,
                        "At least %dx%d pixels are required.", min_width, min_height);
   return false;
}
