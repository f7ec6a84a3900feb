// The normal blitter copies the frame buffer centred, the stretched one
// scales it to the configured size. Allegro converts the palette indices to
// the screen's depth and clips at the edges.
#include "video/blit/std.h"

#include "video/blit/common.h"

static const char *const std_header = "include/blit/std";

// Stretched copies need equal depths on both sides: the frame is first
// converted into this bitmap of the screen's depth.
static BITMAP *blit_stretch_buffer = nullptr;

bool blit_normal_init(BITMAP *src, BITMAP *dest)
{
   blit_require(src, dest, __LINE__, std_header);
   video_blit_x = dest->w / 2 - src->w / 2;
   video_blit_y = dest->h / 2 - src->h / 2;
   return true;
}

void blit_normal(BITMAP *src, BITMAP *dest, int x, int y)
{
   blit_require(src, dest, __LINE__, std_header);
   blit(src, dest, 0, 0, x, y, src->w, src->h);
}

bool blit_stretched_init(BITMAP *src, BITMAP *dest)
{
   blit_require(src, dest, __LINE__, std_header);
   if (bitmap_color_depth(dest) != 8) {
      if (blit_stretch_buffer)
         destroy_bitmap(blit_stretch_buffer);
      blit_stretch_buffer = create_bitmap_ex(bitmap_color_depth(dest), src->w, src->h);
      if (!blit_stretch_buffer) {
         log_possible_fault(__LINE__, std_header);
         return false;
      }
   }
   video_blit_x = dest->w / 2 - video_stretch_width / 2;
   video_blit_y = dest->h / 2 - video_stretch_height / 2;
   return true;
}

void blit_stretched(BITMAP *src, BITMAP *dest, int x, int y)
{
   blit_require(src, dest, __LINE__, std_header);
   if (bitmap_color_depth(dest) == 8) {
      stretch_blit(src, dest, 0, 0, src->w, src->h, x, y, video_stretch_width, video_stretch_height);
      return;
   }
   if (!blit_stretch_buffer) {
      log_possible_fault(__LINE__, std_header);
      return;
   }
   blit(src, blit_stretch_buffer, 0, 0, 0, 0, src->w, src->h);
   stretch_blit(blit_stretch_buffer, dest, 0, 0, src->w, src->h, x, y, video_stretch_width,
                video_stretch_height);
}

void blit_stretched_exit(void)
{
   if (blit_stretch_buffer)
      destroy_bitmap(blit_stretch_buffer);
   blit_stretch_buffer = nullptr;
}

const video_blitter blit_normal_record = {blit_normal_init, nullptr, blit_normal};
const video_blitter blit_stretched_record = {blit_stretched_init, blit_stretched_exit, blit_stretched};
