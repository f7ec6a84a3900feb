// What the blitters share: the argument check, the choice of the colour
// depth once per pass, pixel writers and colour conversions for each depth,
// the frame's rows with their outside neighbours, and the 3:1 palette blend.
#pragma once

#include <allegro.h>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/log.h"
#include "video/video.h"

// A null bitmap is a broken assumption, reported with the blitter's header.
inline void blit_require(BITMAP *src, BITMAP *dest, int line, const char *header)
{
   if (!src || !dest)
      log_assertion_failed(line, header);
}

// ---------------------------------------------------------------- depths

// Pixel writing and colour conversion at one colour depth, made once per
// pass. The conversions give what video_create_color, palette_color and
// Allegro's getr/getg/getb give at that depth, without choosing the depth
// again for every pixel; the colour shifts are read once.
template <int Depth> class blit_depth {
   static_assert(Depth == 8 || Depth == 15 || Depth == 16 || Depth == 24 || Depth == 32);

 public:
   blit_depth()
      : r_(Depth == 15   ? _rgb_r_shift_15
           : Depth == 16 ? _rgb_r_shift_16
           : Depth == 24 ? _rgb_r_shift_24
                         : _rgb_r_shift_32),
        g_(Depth == 15   ? _rgb_g_shift_15
           : Depth == 16 ? _rgb_g_shift_16
           : Depth == 24 ? _rgb_g_shift_24
                         : _rgb_g_shift_32),
        b_(Depth == 15   ? _rgb_b_shift_15
           : Depth == 16 ? _rgb_b_shift_16
           : Depth == 24 ? _rgb_b_shift_24
                         : _rgb_b_shift_32)
   {
   }

   // Writes pixel value `value` at column x of the row whose address
   // bmp_write_line returned.
   static void put(uintptr_t line, int x, uint32_t value)
   {
      if constexpr (Depth == 8) {
         ((uint8_t *)line)[x] = (uint8_t)value;
      } else if constexpr (Depth == 15 || Depth == 16) {
         ((uint16_t *)line)[x] = (uint16_t)value;
      } else if constexpr (Depth == 24) {
         uint8_t *p = (uint8_t *)line + 3 * x;
         p[0] = (uint8_t)value;
         p[1] = (uint8_t)(value >> 8);
         p[2] = (uint8_t)(value >> 16);
      } else {
         ((uint32_t *)line)[x] = value;
      }
   }

   // The pixel value for 8-bit components, as video_create_color makes it.
   uint32_t color(int red, int green, int blue) const
   {
      if constexpr (Depth >= 24)
         return (uint32_t)(red << r_ | green << g_ | blue << b_);
      else
         return rgb_table[(red >> 2) * 4096 + (green >> 2) * 64 + (blue >> 2)];
   }

   // The pixel value of palette entry `index`: the index itself at 8 bits.
   static uint32_t entry(int index)
   {
      if constexpr (Depth == 8)
         return (uint32_t)index;
      else
         return (uint32_t)palette_color[index];
   }

   // The 8-bit components of a pixel value, as Allegro's getr, getg, getb.
   int red(uint32_t c) const
   {
      if constexpr (Depth == 8) return _rgb_scale_6[_current_palette[c].r];
      else if constexpr (Depth >= 24) return (int)(c >> r_) & 0xFF;
      else return _rgb_scale_5[(c >> r_) & 0x1F];
   }
   int green(uint32_t c) const
   {
      if constexpr (Depth == 8) return _rgb_scale_6[_current_palette[c].g];
      else if constexpr (Depth >= 24) return (int)(c >> g_) & 0xFF;
      else if constexpr (Depth == 16) return _rgb_scale_6[(c >> g_) & 0x3F];
      else return _rgb_scale_5[(c >> g_) & 0x1F];
   }
   int blue(uint32_t c) const
   {
      if constexpr (Depth == 8) return _rgb_scale_6[_current_palette[c].b];
      else if constexpr (Depth >= 24) return (int)(c >> b_) & 0xFF;
      else return _rgb_scale_5[(c >> b_) & 0x1F];
   }

   // At 24 and 32 bits: the pixel value of a 0x00RRGGBB colour is that
   // colour itself (the usual order of the components).
   bool plain_order() const { return Depth >= 24 && r_ == 16 && g_ == 8 && b_ == 0; }

 private:
   const int r_, g_, b_;
};

// Writes count 0x00RRGGBB colours to a row of the line, from x on; a plain
// copy where the depth's pixel is the colour itself.
template <int Depth>
void blit_put_rgb_row(const blit_depth<Depth> &px, uintptr_t line, int x, const uint32_t *colors, int count)
{
   if constexpr (Depth == 32) {
      if (px.plain_order()) {
         std::memcpy((uint32_t *)line + x, colors, (size_t)count * sizeof *colors);
         return;
      }
   }
   for (int j = 0; j < count; j++)
      px.put(line, x + j, px.color((int)(colors[j] >> 16) & 0xFF, (int)(colors[j] >> 8) & 0xFF, (int)colors[j] & 0xFF));
}

// Calls draw(std::integral_constant<int, depth>) for the depth in use. Any
// other depth (which video_init never lets happen) shows the possible-code
// fault once for the pass and draws nothing.
template <typename Draw> void blit_by_depth(int line, const char *header, Draw &&draw)
{
   switch (video_color_depth) {
   case 8: draw(std::integral_constant<int, 8>()); break;
   case 15: draw(std::integral_constant<int, 15>()); break;
   case 16: draw(std::integral_constant<int, 16>()); break;
   case 24: draw(std::integral_constant<int, 24>()); break;
   case 32: draw(std::integral_constant<int, 32>()); break;
   default: log_possible_fault(line, header); break;
   }
}

// ---------------------------------------------------------------- the frame's rows

// The widest frame the neighbourhood filters take: the frame buffer's.
enum { BLIT_FRAME_MAX_WIDTH = 256 };

// Walks the frame row by row, holding the rows above, at and below the
// current one, each padded with index 0 on both sides; a row outside the
// frame is all index 0. So every neighbour outside the frame reads as index
// 0, and nothing is read from the margins around the frame (which the PPU
// writes into): above[j], row[j] and below[j] are valid for j = -1 to width.
class blit_rows {
 public:
   blit_rows(BITMAP *src, const char *header) : src_(src)
   {
      if (src->w > BLIT_FRAME_MAX_WIDTH)
         log_assertion_failed(__LINE__, header);
      std::memset(buffer_, 0, sizeof buffer_);
      above = buffer_[0] + 1;
      row = buffer_[1] + 1;
      below = buffer_[2] + 1;
      load(row, 0);
      load(below, 1);
   }

   // Moves on to the next row.
   void next()
   {
      uint8_t *oldest = above;
      above = row;
      row = below;
      below = oldest;
      load(below, ++y_ + 1);
   }

   uint8_t *above, *row, *below;

 private:
   void load(uint8_t *into, int y)
   {
      if (y >= 0 && y < src_->h)
         std::memcpy(into, src_->line[y], (size_t)src_->w);
      else
         std::memset(into, 0, (size_t)src_->w);
   }

   BITMAP *src_;
   int y_ = 0;
   uint8_t buffer_[3][BLIT_FRAME_MAX_WIDTH + 2];
};

// ---------------------------------------------------------------- the 3:1 blend

// The colour three parts palette entry e and one part entry n of the screen
// palette, as the pixel value of video_create_color(3 e + n) per component
// (6-bit components, so each sum lies in 0 to 252 and is not rescaled).
// Built once per pass from video_palette; each blend is then a sum of two
// table words and, at 8 to 16 bits, one colour table read.
template <int Depth> class blit_blend_table {
 public:
   blit_blend_table()
   {
      const blit_depth<Depth> px;
      for (int i = 0; i < 256; i++) {
         const RGB &c = video_palette[i];
         if constexpr (Depth >= 24)
            // The components' sums stay below 256, so they never carry into
            // each other inside the pixel value.
            base_[i] = px.color(c.r, c.g, c.b);
         else
            base_[i] = (uint32_t)(c.r << 16 | c.g << 8 | c.b);
      }
   }

   uint32_t blend_3_1(int e, int n) const
   {
      const uint32_t sum = 3 * base_[e] + base_[n];
      if constexpr (Depth >= 24)
         return sum;
      else
         return rgb_table[((sum >> 18) & 63) * 4096 + ((sum >> 10) & 63) * 64 + ((sum >> 2) & 63)];
   }

 private:
   uint32_t base_[256];
};
