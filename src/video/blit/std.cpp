// The normal blitter copies the frame buffer centred, the stretched one
// scales it to the configured size. Allegro converts the palette indices to
// the screen's depth and clips at the edges; the stretched blitter's usual
// size, exactly twice the frame, is drawn here directly.
#include "video/blit/std.h"

#include "video/blit/common.h"

static const char *const std_header = "include/blit/std";

// Stretched copies need equal depths on both sides: the frame is first
// converted into this bitmap of the screen's depth.
static BITMAP *blit_stretch_buffer = nullptr;

bool blit_normal_init(BITMAP *src, BITMAP *dest)
{
   blit_require(src, dest, __LINE__, std_header);
   video_place_picture(dest, src->w, src->h, 0);
   return true;
}

void blit_normal(BITMAP *src, BITMAP *dest, int x, int y)
{
   blit_require(src, dest, __LINE__, std_header);
   blit(src, dest, 0, 0, x, y, src->w, src->h);
}

// Whether the stretch is the exact doubling that blit_stretched_double draws
// (anything clipped goes through Allegro's general stretch).
static bool blit_stretched_doubles(BITMAP *src, BITMAP *dest, int x, int y)
{
   const int w = 2 * src->w, h = 2 * src->h;
   if (video_stretch_width != w || video_stretch_height != h)
      return false;
   if (!is_memory_bitmap(dest) || bitmap_color_depth(src) != 8 || bitmap_color_depth(dest) != video_color_depth)
      return false;
   const int left = dest->clip ? dest->cl : 0, top = dest->clip ? dest->ct : 0;
   const int right = dest->clip ? dest->cr : dest->w, bottom = dest->clip ? dest->cb : dest->h;
   return x >= left && y >= top && x >= 0 && y >= 0 && x + w <= right && y + h <= bottom &&
          x + w <= dest->w && y + h <= dest->h;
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
   // Allegro's general stretch may round a pixel's place either way; the
   // exact doubling draws each pixel in its own 2 x 2 block.
   video_place_picture(dest, video_stretch_width, video_stretch_height, 1);
   if (blit_stretched_doubles(src, dest, video_blit_x, video_blit_y))
      video_blit_reach = 0;
   return true;
}

// Two pixels of value c side by side, as stored at each depth.
template <int Depth> static void blit_put_pair(uint8_t *at, uint32_t c)
{
   if constexpr (Depth == 8) {
      const uint16_t pair = (uint16_t)(c * 0x101u);
      std::memcpy(at, &pair, 2);
   } else if constexpr (Depth == 15 || Depth == 16) {
      const uint32_t pair = c * 0x10001u;
      std::memcpy(at, &pair, 4);
   } else if constexpr (Depth == 24) {
      const uint8_t pair[6] = {(uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16),
                               (uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16)};
      std::memcpy(at, pair, 6);
   } else {
      const uint64_t pair = (uint64_t)c << 32 | c;
      std::memcpy(at, &pair, 8);
   }
}

// The frame at twice its size: each source pixel converted once, written
// as two pixels, and the row written again below; what the presentation
// does not ask for is left as it is. The picture lies wholly inside dest, a
// memory bitmap.
template <int Depth> static void blit_stretched_double(BITMAP *src, BITMAP *dest, int x, int y)
{
   constexpr int bytes = (Depth + 7) / 8;
   uint32_t colors[256];
   for (int i = 0; i < 256; i++)
      colors[i] = blit_depth<Depth>::entry(i);
   const video_span *columns = src->w == 256 && src->h == 240 ? video_columns_to_draw : nullptr;
   for (int sy = 0; sy < src->h; sy++) {
      const int from = columns ? columns[sy].from : 0, to = columns ? columns[sy].to : src->w;
      if (from >= to)
         continue;
      const uint8_t *in = src->line[sy];
      uint8_t *out = dest->line[y + 2 * sy] + (size_t)(x + 2 * from) * bytes;
      for (int sx = from; sx < to; sx++)
         blit_put_pair<Depth>(out + (size_t)(sx - from) * 2 * bytes, colors[in[sx]]);
      std::memcpy(dest->line[y + 2 * sy + 1] + (size_t)(x + 2 * from) * bytes, out, (size_t)(to - from) * 2 * bytes);
   }
}

void blit_stretched(BITMAP *src, BITMAP *dest, int x, int y)
{
   blit_require(src, dest, __LINE__, std_header);
   if (blit_stretched_doubles(src, dest, x, y) && (bitmap_color_depth(dest) == 8 || blit_stretch_buffer)) {
      blit_by_depth(__LINE__, std_header, [&](auto depth) { blit_stretched_double<depth()>(src, dest, x, y); });
      return;
   }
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
