// hq2x, hq3x and hq4x. The work buffers are allocated when one of them is
// selected and freed by the shared exit: the frame in RGB565 and the
// enlarged picture in 32-bit 0x00RRGGBB pixels.
#include "video/blit/hq.h"

#include <cstdlib>
#include <cstring>

#include "hq/hq.h"
#include "video/blit/common.h"

static const char *const hq_header = "include/blit/hq";

static uint16_t *hq_colors = nullptr;
static uint32_t *hq_enlarged = nullptr;
// The factor the buffers were allocated for.
static int hq_factor = 0;

typedef void (*hq_enlarger)(const uint16_t *src, uint32_t *dst, int width, int height, int pitch);

uint16_t blit_hq_rgb565(const RGB &entry)
{
   const int red = _rgb_scale_6[entry.r], green = _rgb_scale_6[entry.g], blue = _rgb_scale_6[entry.b];
   return (uint16_t)(((red << 8) & 0xF800) | ((green << 3) & 0x07E0) | ((blue >> 3) & 0x001F));
}

void blit_hq_exit(void)
{
   std::free(hq_colors);
   std::free(hq_enlarged);
   hq_colors = nullptr;
   hq_enlarged = nullptr;
   hq_factor = 0;
}

static bool hq_init(BITMAP *src, BITMAP *dest, int factor)
{
   blit_require(src, dest, __LINE__, hq_header);
   blit_hq_exit();
   const size_t pixels = (size_t)src->w * (size_t)src->h;
   hq_colors = (uint16_t *)std::malloc(pixels * sizeof *hq_colors);
   if (!hq_colors) {
      log_possible_fault(__LINE__, hq_header);
      return false;
   }
   hq_enlarged = (uint32_t *)std::malloc(pixels * (size_t)(factor * factor) * sizeof *hq_enlarged);
   if (!hq_enlarged) {
      log_possible_fault(__LINE__, hq_header);
      blit_hq_exit();
      return false;
   }
   hq_factor = factor;
   video_place_picture(dest, factor * src->w, factor * src->h, 1);
   return true;
}

bool blit_hq2x_init(BITMAP *src, BITMAP *dest) { return hq_init(src, dest, 2); }
bool blit_hq3x_init(BITMAP *src, BITMAP *dest) { return hq_init(src, dest, 3); }
bool blit_hq4x_init(BITMAP *src, BITMAP *dest) { return hq_init(src, dest, 4); }

// The frame in RGB565 through the palette in force (brightness included).
static void hq_convert(BITMAP *src)
{
   uint16_t colors[256];
   for (int i = 0; i < 256; i++)
      colors[i] = blit_hq_rgb565(_current_palette[i]);
   uint16_t *out = hq_colors;
   for (int i = 0; i < src->h; i++) {
      const uint8_t *row = src->line[i];
      for (int j = 0; j < src->w; j++)
         *out++ = colors[row[j]];
   }
}

template <int Depth> static void hq_write(BITMAP *dest, int x, int y, int width, int height)
{
   const blit_depth<Depth> px;
   const uint32_t *in = hq_enlarged;
   for (int i = 0; i < height; i++, in += width) {
      blit_put_rgb_row(px, bmp_write_line(dest, y + i), x, in, width);
      bmp_unwrite_line(dest);
   }
}

static void hq_blit(BITMAP *src, BITMAP *dest, int x, int y, int factor, hq_enlarger enlarge)
{
   blit_require(src, dest, __LINE__, hq_header);
   // The minimum screen is the picture of the 256 x 240 frame.
   if (!video_blitter_size_ok(dest, factor * 256, factor * 240))
      return;
   // No work buffers, or none for this factor.
   if (hq_factor != factor) {
      log_possible_fault(__LINE__, hq_header);
      return;
   }
   blit_by_depth(__LINE__, hq_header, [&](auto depth) {
      hq_convert(src);
      enlarge(hq_colors, hq_enlarged, src->w, src->h, src->w * factor * 4);
      hq_write<decltype(depth)::value>(dest, x, y, factor * src->w, factor * src->h);
   });
}

void blit_hq2x(BITMAP *src, BITMAP *dest, int x, int y) { hq_blit(src, dest, x, y, 2, hq2x); }
void blit_hq3x(BITMAP *src, BITMAP *dest, int x, int y) { hq_blit(src, dest, x, y, 3, hq3x); }
void blit_hq4x(BITMAP *src, BITMAP *dest, int x, int y) { hq_blit(src, dest, x, y, 4, hq4x); }

const video_blitter blit_hq2x_record = {blit_hq2x_init, blit_hq_exit, blit_hq2x};
const video_blitter blit_hq3x_record = {blit_hq3x_init, blit_hq_exit, blit_hq3x};
const video_blitter blit_hq4x_record = {blit_hq4x_init, blit_hq_exit, blit_hq4x};
