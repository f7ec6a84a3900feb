// des and des 2.
#include "video/blit/des.h"

#include "video/blit/2xscl.h"
#include "video/blit/common.h"

// Turns the four sub-pixel indices of blit_scale2x into mixed colours, either averaged into one
// pixel at the frame's own size or mixed further into a doubled picture. The first way adds packed
// colour components from a table built for the pass; the second works on finished pixel values,
// which des_mix takes apart and joins again. Both read the frame through blit_rows and run inside
// blit_by_depth, after the bitmap and screen size tests.
static const char *const des_header = "include/blit/des";

enum { DES_MIN_WIDTH = 256, DES_MIN_HEIGHT = 240, DESII_MIN_WIDTH = 512, DESII_MIN_HEIGHT = 480 };

bool blit_des_init(BITMAP *src, BITMAP *dest)
{
   blit_require(src, dest, __LINE__, des_header);
   video_place_picture(dest, src->w, src->h, 1);
   return true;
}

bool blit_desii_init(BITMAP *src, BITMAP *dest)
{
   blit_require(src, dest, __LINE__, des_header);
   video_place_picture(dest, 2 * src->w, 2 * src->h, 1);
   return true;
}

// The 8-bit components of every entry of Allegro's current palette, packed
// 10 bits apart so that four of them add up without carrying.
static void des_components(uint32_t out[256])
{
   for (int i = 0; i < 256; i++) {
      const RGB &c = _current_palette[i];
      // Four components of 255 add up to 1020, which still fits in a 10-bit field.
      out[i] = (uint32_t)(_rgb_scale_6[c.r] << 20 | _rgb_scale_6[c.g] << 10 | _rgb_scale_6[c.b]);
   }
}

template <int Depth> static void des_draw(BITMAP *src, BITMAP *dest, int x, int y)
{
   const blit_depth<Depth> px;
   uint32_t components[256];
   // Rebuilt in each pass, so a palette change shows in the next picture drawn.
   des_components(components);
   blit_rows rows(src, des_header);
   for (int i = 0; i < src->h; i++, rows.next()) {
      const uintptr_t line = bmp_write_line(dest, y + i);
      for (int j = 0; j < src->w; j++) {
         int sub[4];
         blit_scale2x(rows.above[j], rows.row[j - 1], rows.row[j], rows.row[j + 1], rows.below[j], sub);
         const uint32_t sum = components[sub[0]] + components[sub[1]] + components[sub[2]] + components[sub[3]];
         // Red is the topmost field and needs no mask, while green and blue must shed the fields
         // above them. Three sub-pixels with red 255 and one with red 0 give 765 / 4 = 191, as the
         // division drops the remainder.
         px.put(line, x + j, px.color((int)(sum >> 20) / 4, (int)((sum >> 10) & 1023) / 4, (int)(sum & 1023) / 4));
      }
      bmp_unwrite_line(dest);
   }
}

// Three parts s and one part t, per 8-bit component of the two pixel values.
template <int Depth> static uint32_t des_mix(const blit_depth<Depth> &px, uint32_t s, uint32_t t)
{
   // At 8 bits s and t are palette indices, which cannot be averaged themselves, so the components
   // are read from the palette and the result is matched back to an index by px.color. Components
   // of 200 and 100 give 700 / 4 = 175.
   return px.color((3 * px.red(s) + px.red(t)) / 4, (3 * px.green(s) + px.green(t)) / 4,
                    (3 * px.blue(s) + px.blue(t)) / 4);
}

template <int Depth> static void desii_draw(BITMAP *src, BITMAP *dest, int x, int y)
{
   const blit_depth<Depth> px;
   const blit_blend_table<Depth> blend;
   blit_rows rows(src, des_header);
   for (int i = 0; i < src->h; i++, rows.next()) {
      const uintptr_t top = bmp_write_line(dest, y + 2 * i);
      const uintptr_t bottom = bmp_write_line(dest, y + 2 * i + 1);
      for (int j = 0; j < src->w; j++) {
         // The rule never looks at the diagonal neighbour; below_right enters only through the
         // blend of the bottom-right sub-pixel.
         const int e = rows.row[j], f = rows.row[j + 1], h = rows.below[j], below_right = rows.below[j + 1];
         int sub[4];
         blit_scale2x(rows.above[j], rows.row[j - 1], e, f, h, sub);
         const int dx = x + 2 * j;
         // There is no neighbour to blend here: where the rule keeps e both inputs are equal, and
         // where it takes the left pixel, e still supplies a quarter.
         px.put(top, dx, des_mix(px, px.entry(sub[0]), px.entry(e)));
         // Where the rule keeps e, the result is about 15/16 e and 1/16 f; where it takes f, about
         // 13/16 f and 3/16 e.
         px.put(top, dx + 1, des_mix(px, px.entry(sub[1]), blend.blend_3_1(e, f)));
         px.put(bottom, dx, des_mix(px, px.entry(sub[2]), blend.blend_3_1(e, h)));
         px.put(bottom, dx + 1, des_mix(px, px.entry(sub[3]), blend.blend_3_1(e, below_right)));
      }
      bmp_unwrite_line(dest);
   }
}

void blit_des(BITMAP *src, BITMAP *dest, int x, int y)
{
   blit_require(src, dest, __LINE__, des_header);
   // Tested in each pass, before any line of dest is addressed; on failure the notice replaces the
   // picture.
   if (!video_blitter_size_ok(dest, DES_MIN_WIDTH, DES_MIN_HEIGHT))
      return;
   blit_by_depth(__LINE__, des_header, [&](auto depth) { des_draw<decltype(depth)::value>(src, dest, x, y); });
}

void blit_desii(BITMAP *src, BITMAP *dest, int x, int y)
{
   blit_require(src, dest, __LINE__, des_header);
   if (!video_blitter_size_ok(dest, DESII_MIN_WIDTH, DESII_MIN_HEIGHT))
      return;
   blit_by_depth(__LINE__, des_header, [&](auto depth) { desii_draw<decltype(depth)::value>(src, dest, x, y); });
}

const video_blitter blit_des_record = {blit_des_init, nullptr, blit_des};
const video_blitter blit_desii_record = {blit_desii_init, nullptr, blit_desii};
