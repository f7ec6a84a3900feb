// Shared set-up of the video tests: the video output's bitmaps on a memory
// "screen" of a chosen size and depth, without a display.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include "core/machine.h"
#include "gui/gui.h"
#include "video/data.h"
#include "video/video.h"

inline const int video_test_depths[] = {8, 15, 16, 24, 32};

// The pixel value at the depth in use for palette entry `index`, as Allegro
// converts it.
inline int video_test_entry_color(int index)
{
   if (video_color_depth == 8)
      return index;
   const RGB &c = video_palette[index];
   return makecol(_rgb_scale_6[c.r], _rgb_scale_6[c.g], _rgb_scale_6[c.b]);
}

class VideoScreen {
 public:
   VideoScreen(int depth, int width, int height, int blitter = BLITTER_NORMAL)
   {
      set_color_depth(depth);
      video_color_depth = depth;
      video_keep_buffer = 0;
      video_keep_palette = 0;
      font = (FONT *)datafile[SMALL_FONT_CLEAN].dat;
      video_small_font = (FONT *)datafile[SMALL_FONT].dat;
      // What setting an 8-bit mode does: palette entries are their own pixels.
      if (depth == 8)
         for (int i = 0; i < 256; i++)
            palette_color[i] = i;
      ok = video_create_buffers(width, height) == 0;
      video_brightness = 0;
      video_set_palette((const RGB *)datafile[MODERN_NTSC_PALETTE].dat);
      video_set_blitter(blitter);
   }
   ~VideoScreen()
   {
      if (video_current_blitter && video_current_blitter->exit)
         video_current_blitter->exit();
      video_current_blitter = nullptr;
      video_destroy_buffers();
      gui_active = 0;
      rom_is_loaded = 0;
      video_edge_clipping = 0;
      video_filter_list = 0;
      video_display_status = 0;
      video_message_time = 0;
      video_stretch_width = 512;
      video_stretch_height = 480;
      video_brightness = 0;
   }
   bool ok = false;
};

// Fills the frame buffer with a pattern that uses every NES colour.
inline void video_test_pattern(BITMAP *frame)
{
   for (int y = 0; y < frame->h; y++)
      for (int x = 0; x < frame->w; x++)
         putpixel(frame, x, y, 1 + (x * 7 + y * 3) % 64);
}
