// The blitter table, the selection of a blitter and the size test that the
// enlarging blitters share.
#include "core/log.h"
#include "video/blit/2xscl.h"
#include "video/blit/des.h"
#include "video/blit/hq.h"
#include "video/blit/interp.h"
#include "video/blit/ntsc.h"
#include "video/blit/std.h"
#include "video/video.h"

// In id order.
const video_blitter *const video_blitters[BLITTER_COUNT] = {
   &blit_normal_record,          // BLITTER_NORMAL
   &blit_des_record,             // BLITTER_DES
   &blit_interpolated_2x_record, // BLITTER_INTERPOLATED_2X
   &blit_2xscl_record,           // BLITTER_2XSCL
   &blit_desii_record,           // BLITTER_DESII
   &blit_super_2xscl_record,     // BLITTER_SUPER_2XSCL
   &blit_ultra_2xscl_record,     // BLITTER_ULTRA_2XSCL
   &blit_hq2x_record,            // BLITTER_HQ2X
   &blit_ntsc_record,            // BLITTER_NTSC
   &blit_interpolated_3x_record, // BLITTER_INTERPOLATED_3X
   &blit_hq3x_record,            // BLITTER_HQ3X
   &blit_hq4x_record,            // BLITTER_HQ4X
   &blit_stretched_record,       // BLITTER_STRETCHED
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
int video_blit_width = 0;
int video_blit_height = 0;
int video_blit_reach = 0;

void video_place_picture(BITMAP *dest, int width, int height, int reach)
{
   video_blit_x = dest->w / 2 - width / 2;
   video_blit_y = dest->h / 2 - height / 2;
   video_blit_width = width;
   video_blit_height = height;
   video_blit_reach = reach;
}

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
   const video_blitter *previous = video_current_blitter;
   const int previous_id = video_blitter_id;
   if (previous && previous->exit)
      previous->exit();

   // An id is checked before it is kept, so that an unknown one never
   // reaches the configuration: it falls back to the automatic choice.
   if (id < BLITTER_AUTOMATIC || id >= BLITTER_COUNT) {
      log_possible_fault(__LINE__, "video");
      id = BLITTER_AUTOMATIC;
   }

   const int width = video_screen_buffer ? video_screen_buffer->w : SCREEN_W;
   const int height = video_screen_buffer ? video_screen_buffer->h : SCREEN_H;
   const int chosen = id == BLITTER_AUTOMATIC ? video_automatic_blitter(width, height) : id;
   if (video_blitters[chosen]->init(video_buffer, video_screen_buffer)) {
      video_blitter_id = id;
      video_current_blitter = video_blitters[chosen];
   } else if (previous && previous->init(video_buffer, video_screen_buffer)) {
      // The blitter could not have its work buffers (its init has said so):
      // the picture stays as it was.
      video_blitter_id = previous_id;
      video_current_blitter = previous;
   } else {
      // Nothing was in force before (or it cannot be had again either): the
      // plain copy, which needs nothing.
      video_blitter_id = BLITTER_NORMAL;
      video_current_blitter = &blit_normal_record;
      video_current_blitter->init(video_buffer, video_screen_buffer);
   }

   if (video_screen_buffer)
      clear_bitmap(video_screen_buffer);
   video_present_whole_buffer();
}

int video_get_blitter(void) { return video_blitter_id; }

bool video_blitter_size_ok(BITMAP *dest, int min_width, int min_height)
{
   if (dest->w >= min_width && dest->h >= min_height)
      return true;
   // The notice lies outside the picture's place.
   video_present_whole_buffer();
   const int th = text_height(font);
   const int x = dest->w / 2;
   const int y = dest->h / 2 - th / 2;
   textout_centre_ex(dest, font, "Your resolution is set too low.", x, y, palette_color[33], -1);
   textprintf_centre_ex(dest, font, x, y + th + 1, palette_color[33], -1,
                        "At least %dx%d pixels are required.", min_width, min_height);
   return false;
}
