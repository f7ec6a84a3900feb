// Shared set-up of the video tests: the video output's bitmaps on a memory
// "screen" of a chosen size and depth, without a display.
#pragma once

#include <allegro.h>
#include <cctype>
#include <gtest/gtest.h>
#include <string>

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

// Runs the selected blitter once over the frame buffer into the screen buffer.
inline void video_test_blit(void)
{
   video_current_blitter->blit(video_buffer, video_screen_buffer, video_blit_x, video_blit_y);
}

// The pixel value at the depth in use for 8-bit components as the colour
// routines make it: at 8 to 16 bits the colour table's entry for the 6-bit
// colour (Allegro's makecol of it scaled back to 8 bits), at 24 and 32 bits
// the components themselves.
inline int video_test_color(int red, int green, int blue)
{
   if (video_color_depth <= 16)
      return makecol(red / 4 * 255 / 63, green / 4 * 255 / 63, blue / 4 * 255 / 63);
   return makecol(red, green, blue);
}

// The colour three parts entry e and one part entry n of the screen palette.
inline int video_test_blend(int e, int n)
{
   const RGB &a = video_palette[e], &b = video_palette[n];
   return video_test_color(3 * a.r + b.r, 3 * a.g + b.g, 3 * a.b + b.b);
}

// A test name for a blitter: its name with what a test name cannot hold
// turned into underscores ("interpolated (2x)" gives "interpolated_2x").
inline std::string video_test_blitter_name(int id)
{
   std::string name;
   for (const char *c = video_blitter_names[id]; *c; c++) {
      if (std::isalnum((unsigned char)*c))
         name += *c;
      else if (!name.empty() && name.back() != '_')
         name += '_';
   }
   while (!name.empty() && name.back() == '_')
      name.pop_back();
   return name;
}

inline std::string video_test_depth_name(int depth) { return "at_" + std::to_string(depth) + "_bits"; }

// A screen palette for the filter tests: entry 0 black, 1 black, 2 white,
// 3 to 9 distinct colours, 10 and 11 one colour under two indices; the rest
// a spread of colours.
inline const RGB *video_test_palette(void)
{
   static PALETTE palette;
   static const unsigned char chosen[12][3] = {
      {0, 0, 0},    {0, 0, 0},   {63, 63, 63}, {63, 0, 0},  {0, 63, 0},   {0, 0, 63},
      {40, 20, 10}, {10, 50, 30}, {32, 32, 32}, {60, 40, 0}, {20, 30, 50}, {20, 30, 50},
   };
   for (int i = 0; i < 256; i++) {
      palette[i].r = i < 12 ? chosen[i][0] : (i * 5) % 64;
      palette[i].g = i < 12 ? chosen[i][1] : (i * 11) % 64;
      palette[i].b = i < 12 ? chosen[i][2] : (i * 23) % 64;
      palette[i].filler = 0;
   }
   return palette;
}

// Fills the base of the frame buffer outside the frame, where the PPU may
// write past a row's end, with one value.
inline void video_test_poison_margins(int value)
{
   for (int y = 0; y < video_base_buffer->h; y++)
      for (int x = 0; x < video_base_buffer->w; x++)
         if (x < 8 || x >= 8 + 256 || y < 16 || y >= 16 + 240)
            putpixel(video_base_buffer, x, y, value);
}
