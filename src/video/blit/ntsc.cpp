// The NTSC blitter. Selecting it builds the engine's table and allocates the
// buffers of colour numbers and of the engine's RGB565 rows; the rows are
// then widened to the screen's depth, each written twice with the mean of
// it and the next one in the in-between row.
#include "video/blit/ntsc.h"

#include <cstdlib>

#include "video/blit/common.h"
#include "video/ntsc_filter.h"

static const char *const ntsc_header = "include/blit/ntsc";

enum { NTSC_OUT_WIDTH = 602, NTSC_OUT_ROWS = 240, NTSC_MIN_WIDTH = 602, NTSC_MIN_HEIGHT = 480 };

static ntsc_filter blit_ntsc_table;
static unsigned char *blit_ntsc_indices = nullptr;
static uint16_t *blit_ntsc_rows = nullptr;

void blit_ntsc_exit(void)
{
   std::free(blit_ntsc_indices);
   std::free(blit_ntsc_rows);
   blit_ntsc_indices = nullptr;
   blit_ntsc_rows = nullptr;
}

bool blit_ntsc_init(BITMAP *src, BITMAP *dest)
{
   blit_require(src, dest, __LINE__, ntsc_header);
   blit_ntsc_exit();
   ntsc_setup setup = {};
   setup.merge_fields = 1;
   ntsc_init(&blit_ntsc_table, &setup);
   blit_ntsc_indices = (unsigned char *)std::malloc((size_t)src->w * (size_t)src->h);
   if (!blit_ntsc_indices) {
      log_possible_fault(__LINE__, ntsc_header);
      return false;
   }
   blit_ntsc_rows = (uint16_t *)std::malloc((size_t)NTSC_OUT_WIDTH * NTSC_OUT_ROWS * sizeof *blit_ntsc_rows);
   if (!blit_ntsc_rows) {
      log_possible_fault(__LINE__, ntsc_header);
      blit_ntsc_exit();
      return false;
   }
   // Each output pixel is made from six input pixels around it (two chunks
   // of three), up to six columns of the frame away; a row blends into the
   // one below.
   video_place_picture(dest, NTSC_OUT_WIDTH, 2 * NTSC_OUT_ROWS, 8);
   return true;
}

// Palette indices to colour numbers: the value 0 of edge clipping wraps to
// 255, which the engine takes as colour 63.
static void ntsc_indices(BITMAP *src)
{
   unsigned char *out = blit_ntsc_indices;
   for (int i = 0; i < src->h; i++) {
      const uint8_t *row = src->line[i];
      for (int j = 0; j < src->w; j++)
         *out++ = (unsigned char)(row[j] - 1);
   }
}

// An RGB565 pixel widened to 8-bit components packed 0x00RRGGBB.
static uint32_t ntsc_widen(uint16_t pixel)
{
   return (uint32_t)((pixel >> 11) * 8) << 16 | (uint32_t)(((pixel >> 5) & 63) * 4) << 8 | (uint32_t)(pixel & 31) * 8;
}

// Each component of two widened colours halved and added (none carries
// into the next: every halved component stays below 128).
static uint32_t ntsc_mean(uint32_t a, uint32_t b)
{
   return ((a >> 1) & 0x7F7F7F) + ((b >> 1) & 0x7F7F7F) + (a & b & 0x010101);
}

template <int Depth> static void ntsc_write(BITMAP *dest, int x, int y)
{
   const blit_depth<Depth> px;
   // Each engine row is widened once: as the row below it is the next one.
   uint32_t rows[2][NTSC_OUT_WIDTH], between[NTSC_OUT_WIDTH];
   for (int j = 0; j < NTSC_OUT_WIDTH; j++)
      rows[0][j] = ntsc_widen(blit_ntsc_rows[j]);
   for (int i = 0; i < NTSC_OUT_ROWS; i++) {
      const uint32_t *row = rows[i & 1];
      uint32_t *next = rows[(i + 1) & 1];
      if (i + 1 < NTSC_OUT_ROWS) {
         const uint16_t *in = blit_ntsc_rows + (i + 1) * NTSC_OUT_WIDTH;
         for (int j = 0; j < NTSC_OUT_WIDTH; j++)
            next[j] = ntsc_widen(in[j]);
      } else {
         std::memcpy(next, row, sizeof rows[0]);
      }
      for (int j = 0; j < NTSC_OUT_WIDTH; j++)
         between[j] = ntsc_mean(row[j], next[j]);
      blit_put_rgb_row(px, bmp_write_line(dest, y + 2 * i), x, row, NTSC_OUT_WIDTH);
      blit_put_rgb_row(px, bmp_write_line(dest, y + 2 * i + 1), x, between, NTSC_OUT_WIDTH);
      bmp_unwrite_line(dest);
   }
}

void blit_ntsc(BITMAP *src, BITMAP *dest, int x, int y)
{
   blit_require(src, dest, __LINE__, ntsc_header);
   if (!video_blitter_size_ok(dest, NTSC_MIN_WIDTH, NTSC_MIN_HEIGHT))
      return;
   if (!blit_ntsc_indices || !blit_ntsc_rows) {
      log_possible_fault(__LINE__, ntsc_header);
      return;
   }
   blit_by_depth(__LINE__, ntsc_header, [&](auto depth) {
      ntsc_indices(src);
      ntsc_blit(&blit_ntsc_table, blit_ntsc_indices, src->w, 0, NTSC_OUT_WIDTH, NTSC_OUT_ROWS, blit_ntsc_rows,
                NTSC_OUT_WIDTH * 2);
      ntsc_write<decltype(depth)::value>(dest, x, y);
   });
}

const video_blitter blit_ntsc_record = {blit_ntsc_init, blit_ntsc_exit, blit_ntsc};
