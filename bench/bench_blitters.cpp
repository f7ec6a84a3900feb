// Times every blitter's pass over one frame at 32 bits per pixel, on a
// memory screen buffer of the blitter's own picture size (640 x 480 for the
// normal and the stretched one), and the NTSC engine's table build that
// selecting the NTSC blitter runs. No display is needed.
//   bench_blitters [frames]
// Two frames: 8x8 tiles of four colours each, as game backgrounds are drawn,
// and noise of all 64 colours, where almost every neighbour differs. Prints
// milliseconds per frame and the share of a 60 Hz frame (16.7 ms); exits 1
// when a blitter takes more than a quarter of the frame.
#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "video/data.h"
#include "video/ntsc_filter.h"
#include "video/video.h"

namespace {

const double FRAME_MS = 1000.0 / 60.0;

struct screen_size {
   int width, height;
};

screen_size picture_size(int id)
{
   switch (id) {
   case BLITTER_DES: return {256, 240};
   case BLITTER_NTSC: return {602, 480};
   case BLITTER_INTERPOLATED_3X:
   case BLITTER_HQ3X: return {768, 720};
   case BLITTER_HQ4X: return {1024, 960};
   case BLITTER_NORMAL:
   case BLITTER_STRETCHED: return {640, 480};
   default: return {512, 480};
   }
}

void tile_frame(BITMAP *frame, std::mt19937 &random)
{
   int tiles[16][64];
   for (auto &tile : tiles) {
      int value = 0;
      for (int &p : tile) {
         if (random() % 4 == 0)
            value = int(random() % 4);
         p = value;
      }
   }
   for (int ty = 0; ty < frame->h / 8; ty++)
      for (int tx = 0; tx < frame->w / 8; tx++) {
         const int *tile = tiles[random() % 16];
         const int colours[4] = {0x10, 1 + int(random() % 64), 1 + int(random() % 64), 1 + int(random() % 64)};
         for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
               frame->line[ty * 8 + y][tx * 8 + x] = (unsigned char)colours[tile[y * 8 + x]];
      }
}

void noise_frame(BITMAP *frame, std::mt19937 &random)
{
   for (int y = 0; y < frame->h; y++)
      for (int x = 0; x < frame->w; x++)
         frame->line[y][x] = (unsigned char)(1 + random() % 64);
}

// Best of five rounds, each the mean over `frames` passes.
template <typename Pass> double time_ms(int frames, Pass pass)
{
   pass();
   double best = 1e9;
   for (int round = 0; round < 5; round++) {
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < frames; i++)
         pass();
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      best = std::min(best, ms / frames);
   }
   return best;
}

} // namespace

int main(int argc, char **argv)
{
   const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
      return 1;
   set_config_file("/dev/null");
   set_color_depth(32);
   video_color_depth = 32;
   font = (FONT *)datafile[SMALL_FONT_CLEAN].dat;

   std::printf("32 bits per pixel, best of 5 rounds of %d frames; share of a %.1f ms frame\n", frames, FRAME_MS);
   bool within = true;
   for (int id = 0; id < BLITTER_COUNT; id++) {
      const screen_size size = picture_size(id);
      if (video_create_buffers(size.width, size.height) != 0)
         return 1;
      video_set_palette((const RGB *)datafile[MODERN_NTSC_PALETTE].dat);
      video_set_blitter(id);
      std::mt19937 random(2024);
      double worst = 0;
      double ms[2];
      for (int picture = 0; picture < 2; picture++) {
         (picture == 0 ? tile_frame : noise_frame)(video_buffer, random);
         ms[picture] = time_ms(frames, [] {
            video_current_blitter->blit(video_buffer, video_screen_buffer, video_blit_x, video_blit_y);
         });
         worst = std::max(worst, ms[picture]);
      }
      const bool ok = worst <= FRAME_MS / 4;
      within = within && ok;
      std::printf("%-20s %4dx%-4d tiles %6.3f ms (%4.1f%%)  noise %6.3f ms (%4.1f%%)%s\n", video_blitter_names[id],
                  size.width, size.height, ms[0], 100 * ms[0] / FRAME_MS, ms[1], 100 * ms[1] / FRAME_MS,
                  ok ? "" : "  OVER a quarter of the frame");
      video_set_blitter(BLITTER_NORMAL);
      video_current_blitter = nullptr;
      video_destroy_buffers();
   }

   static ntsc_filter table;
   ntsc_setup setup = {};
   setup.merge_fields = 1;
   const double build = time_ms(frames, [&] { ntsc_init(&table, &setup); });
   std::printf("NTSC table build (at selection): %.3f ms\n", build);
   std::printf("%s a quarter of the frame (%.2f ms)\n", within ? "every blitter within" : "a blitter is OVER",
               FRAME_MS / 4);
   return within ? 0 : 1;
}
END_OF_MAIN()
