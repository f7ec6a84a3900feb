// 2xSCL and super 2xSCL: each source pixel becomes a 2 x 2 block chosen by
// the Scale2x rule; super 2xSCL blends what the rule leaves unchanged three
// parts to one toward the horizontal neighbour on the sub-pixel's side.
#include "video/blit/2xscl.h"

#include "video/blit/common.h"

// Draws the frame at twice its size in a plain and a super mode that share one template. The init
// only centres the picture, so no state of this file outlives a pass. Each blit tests its bitmaps
// and the screen size, then picks the colour depth once and runs the scl_draw built for that depth
// and mode, which reads neighbours through blit_rows and writes two screen rows per source row.
static const char *const scl_header = "include/blit/2xscl";

enum { SCL_MIN_WIDTH = 512, SCL_MIN_HEIGHT = 480 };

bool blit_2xscl_init(BITMAP *src, BITMAP *dest)
{
   blit_require(src, dest, __LINE__, scl_header);
   video_place_picture(dest, 2 * src->w, 2 * src->h, 1);
   return true;
}

template <int Depth, bool Super> static void scl_draw(BITMAP *src, BITMAP *dest, int x, int y)
{
   const blit_depth<Depth> px;
   const blit_blend_table<Depth> blend;
   blit_rows rows(src, scl_header);
   for (int i = 0; i < src->h; i++, rows.next()) {
      const uintptr_t top = bmp_write_line(dest, y + 2 * i);
      const uintptr_t bottom = bmp_write_line(dest, y + 2 * i + 1);
      for (int j = 0; j < src->w; j++) {
         const int b = rows.above[j], d = rows.row[j - 1], e = rows.row[j], f = rows.row[j + 1];
         const int h = rows.below[j];
         // With b = d = 5 and f = h = 7 the result is 9 (bits 0 and 3): the top-left sub-pixel
         // takes 5, the bottom-right takes 7, and the other two keep e.
         const unsigned rule = blit_scale2x_rule(b, d, f, h);
         uint32_t left_keep, right_keep;
         if constexpr (Super) {
            left_keep = blend.blend_3_1(e, d);
            right_keep = blend.blend_3_1(e, f);
         } else {
            left_keep = right_keep = px.entry(e);
         }
         const int dx = x + 2 * j;
         px.put(top, dx, rule & 1 ? px.entry(d) : left_keep);
         px.put(top, dx + 1, rule & 2 ? px.entry(f) : right_keep);
         px.put(bottom, dx, rule & 4 ? px.entry(d) : left_keep);
         px.put(bottom, dx + 1, rule & 8 ? px.entry(f) : right_keep);
      }
      // One release per source row is enough for both lines, but it must follow the last put to
      // either of them.
      bmp_unwrite_line(dest);
   }
}

template <bool Super> static void scl_blit(BITMAP *src, BITMAP *dest, int x, int y)
{
   blit_require(src, dest, __LINE__, scl_header);
   if (!video_blitter_size_ok(dest, SCL_MIN_WIDTH, SCL_MIN_HEIGHT))
      return;
   // The depth arrives as a type, so decltype(depth)::value is a constant that can select the
   // template.
   blit_by_depth(__LINE__, scl_header,
                 [&](auto depth) { scl_draw<decltype(depth)::value, Super>(src, dest, x, y); });
}

void blit_2xscl(BITMAP *src, BITMAP *dest, int x, int y) { scl_blit<false>(src, dest, x, y); }
void blit_super_2xscl(BITMAP *src, BITMAP *dest, int x, int y) { scl_blit<true>(src, dest, x, y); }

// The null exit is allowed because video_set_blitter tests it before calling; there is nothing to
// free.
const video_blitter blit_2xscl_record = {blit_2xscl_init, nullptr, blit_2xscl};
const video_blitter blit_super_2xscl_record = {blit_2xscl_init, nullptr, blit_super_2xscl};
const video_blitter blit_ultra_2xscl_record = {blit_2xscl_init, nullptr, blit_super_2xscl};
