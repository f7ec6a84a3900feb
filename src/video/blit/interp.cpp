// Interpolated 2x and 3x.
#include "video/blit/interp.h"

#include "video/blit/common.h"

// Enlarges the frame by fixed position alone: which neighbour a sub-pixel leans toward depends on
// its place in the block, never on comparing pixels. Both sizes build a blend table for the pass,
// walk the rows through blit_rows, and write one block per source pixel. The inits centre the
// picture for their factor, and the blits refuse a screen below their minimum before choosing the
// depth.
static const char *const interp_header = "include/blit/interp";

enum { INTERP_2X_MIN_WIDTH = 512, INTERP_2X_MIN_HEIGHT = 480, INTERP_3X_MIN_WIDTH = 768, INTERP_3X_MIN_HEIGHT = 720 };

bool blit_interpolated_2x_init(BITMAP *src, BITMAP *dest)
{
   blit_require(src, dest, __LINE__, interp_header);
   video_place_picture(dest, 2 * src->w, 2 * src->h, 1);
   return true;
}

bool blit_interpolated_3x_init(BITMAP *src, BITMAP *dest)
{
   blit_require(src, dest, __LINE__, interp_header);
   video_place_picture(dest, 3 * src->w, 3 * src->h, 1);
   return true;
}

template <int Depth> static void interp_2x_draw(BITMAP *src, BITMAP *dest, int x, int y)
{
   const blit_depth<Depth> px;
   const blit_blend_table<Depth> blend;
   blit_rows rows(src, interp_header);
   // rows.next() runs after the body, so above, row and below always belong to source row i.
   for (int i = 0; i < src->h; i++, rows.next()) {
      const uintptr_t top = bmp_write_line(dest, y + 2 * i);
      const uintptr_t bottom = bmp_write_line(dest, y + 2 * i + 1);
      for (int j = 0; j < src->w; j++) {
         const int e = rows.row[j];
         const int dx = x + 2 * j;
         px.put(top, dx, px.entry(e));
         // In the last column the right neighbour is the padding, so the edge blends a quarter of
         // palette entry 0; the last row does the same with the row below it.
         px.put(top, dx + 1, blend.blend_3_1(e, rows.row[j + 1]));
         px.put(bottom, dx, blend.blend_3_1(e, rows.below[j]));
         px.put(bottom, dx + 1, blend.blend_3_1(e, rows.below[j + 1]));
      }
      bmp_unwrite_line(dest);
   }
}

template <int Depth> static void interp_3x_draw(BITMAP *src, BITMAP *dest, int x, int y)
{
   const blit_depth<Depth> px;
   const blit_blend_table<Depth> blend;
   blit_rows rows(src, interp_header);
   for (int i = 0; i < src->h; i++, rows.next()) {
      // The block's three rows, each with the source row it looks toward.
      const uintptr_t lines[3] = {bmp_write_line(dest, y + 3 * i), bmp_write_line(dest, y + 3 * i + 1),
                                  bmp_write_line(dest, y + 3 * i + 2)};
      // This must be filled again for each source row, because rows.next() rotates the three
      // pointers.
      const uint8_t *toward[3] = {rows.above, rows.row, rows.below};
      for (int j = 0; j < src->w; j++) {
         const int e = rows.row[j];
         const int dx = x + 3 * j;
         // Row r picks the source row and c - 1 the column offset, so r = 0, c = 2 leans toward
         // above[j + 1], the upper-right neighbour. The centre would blend e with itself; writing
         // its entry directly keeps the exact index at 8 bits instead of the one the colour table
         // finds. Elsewhere, 6-bit components of 40 in e and 20 in the neighbour sum to 140 of at
         // most 252.
         for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
               px.put(lines[r], dx + c,
                       r == 1 && c == 1 ? px.entry(e) : blend.blend_3_1(e, toward[r][j + c - 1]));
      }
      bmp_unwrite_line(dest);
   }
}

void blit_interpolated_2x(BITMAP *src, BITMAP *dest, int x, int y)
{
   blit_require(src, dest, __LINE__, interp_header);
   // The minimum is a constant and is not worked out from src, so it has to be kept in step with
   // the frame size and the factor.
   if (!video_blitter_size_ok(dest, INTERP_2X_MIN_WIDTH, INTERP_2X_MIN_HEIGHT))
      return;
   blit_by_depth(__LINE__, interp_header,
                 [&](auto depth) { interp_2x_draw<decltype(depth)::value>(src, dest, x, y); });
}

void blit_interpolated_3x(BITMAP *src, BITMAP *dest, int x, int y)
{
   blit_require(src, dest, __LINE__, interp_header);
   if (!video_blitter_size_ok(dest, INTERP_3X_MIN_WIDTH, INTERP_3X_MIN_HEIGHT))
      return;
   blit_by_depth(__LINE__, interp_header,
                 [&](auto depth) { interp_3x_draw<decltype(depth)::value>(src, dest, x, y); });
}

// Neither record has an exit, since the tables live on the stack of a single pass.
const video_blitter blit_interpolated_2x_record = {blit_interpolated_2x_init, nullptr, blit_interpolated_2x};
const video_blitter blit_interpolated_3x_record = {blit_interpolated_3x_init, nullptr, blit_interpolated_3x};
