// Times hq2x, hq3x and hq4x on a 256x240 picture and prints milliseconds
// per frame and the share of a 60 Hz frame (16.7 ms) that takes.
//   bench_hq [frames]
// Two pictures: one built from 8x8 tiles of four colours each, the way game
// backgrounds look, and one of random noise from 64 colours, where almost
// every neighbour differs and the most patterns with tested pairs turn up.
// Exits 1 when hq4x on the noise takes more than a quarter of the frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "hq/hq.h"

namespace {

const int WIDTH = 256, HEIGHT = 240;
const double FRAME_MS = 1000.0 / 60.0;

typedef void (*enlarger)(const uint16_t *, uint32_t *, int, int, int);

std::vector<uint16_t> make_palette(std::mt19937 &random)
{
   std::vector<uint16_t> palette(64);
   for (uint16_t &c : palette)
      c = uint16_t(random());
   return palette;
}

std::vector<uint16_t> tile_picture(std::mt19937 &random, const std::vector<uint16_t> &palette)
{
   // 32 tiles of 8x8 two-bit pixels, each placed with one of 8 sub-palettes.
   std::vector<std::vector<int>> tiles(32, std::vector<int>(64));
   for (auto &tile : tiles) {
      // Runs along the rows, as drawn shapes have.
      int value = 0;
      for (int &p : tile) {
         if (random() % 4 == 0)
            value = int(random() % 4);
         p = value;
      }
   }
   uint16_t sub[8][4];
   for (auto &s : sub) {
      s[0] = palette[0];
      for (int i = 1; i < 4; i++)
         s[i] = palette[random() % 64];
   }
   std::vector<uint16_t> src(size_t(WIDTH * HEIGHT));
   for (int ty = 0; ty < HEIGHT / 8; ty++)
      for (int tx = 0; tx < WIDTH / 8; tx++) {
         const std::vector<int> &tile = tiles[random() % tiles.size()];
         const uint16_t *colours = sub[(tx / 2 + ty / 2) % 8];
         for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
               src[size_t((ty * 8 + y) * WIDTH + tx * 8 + x)] = colours[tile[size_t(y * 8 + x)]];
      }
   return src;
}

std::vector<uint16_t> noise_picture(std::mt19937 &random, const std::vector<uint16_t> &palette)
{
   std::vector<uint16_t> src(size_t(WIDTH * HEIGHT));
   for (uint16_t &v : src)
      v = palette[random() % palette.size()];
   return src;
}

// Best of several rounds, each the mean over `frames` calls.
double time_ms(enlarger run, int n, const std::vector<uint16_t> &src, int frames)
{
   std::vector<uint32_t> dst(size_t(n * WIDTH) * size_t(n * HEIGHT));
   run(src.data(), dst.data(), WIDTH, HEIGHT, 4 * n * WIDTH); // tables, caches
   double best = 1e9;
   for (int round = 0; round < 5; round++) {
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < frames; i++)
         run(src.data(), dst.data(), WIDTH, HEIGHT, 4 * n * WIDTH);
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      best = std::min(best, ms / frames);
   }
   return best;
}

} // namespace

int main(int argc, char **argv)
{
   int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
   std::mt19937 random(2024);
   std::vector<uint16_t> palette = make_palette(random);
   std::vector<uint16_t> tiles = tile_picture(random, palette);
   std::vector<uint16_t> noise = noise_picture(random, palette);

   struct { const char *name; enlarger run; int n; } scales[] = {
      { "hq2x", hq2x, 2 }, { "hq3x", hq3x, 3 }, { "hq4x", hq4x, 4 },
   };
   double worst_hq4x = 0;
   std::printf("%dx%d frame, best of 5 rounds of %d frames; share of a %.1f ms frame\n", WIDTH, HEIGHT, frames,
               FRAME_MS);
   for (auto &s : scales) {
      double t = time_ms(s.run, s.n, tiles, frames);
      double r = time_ms(s.run, s.n, noise, frames);
      std::printf("%s  tiles %6.3f ms (%5.1f%%)  noise %6.3f ms (%5.1f%%)\n", s.name, t, 100 * t / FRAME_MS, r,
                  100 * r / FRAME_MS);
      if (s.n == 4)
         worst_hq4x = std::max(t, r);
   }
   bool within = worst_hq4x <= FRAME_MS / 4;
   std::printf("hq4x worst case %.3f ms: %s a quarter of the frame (%.2f ms)\n", worst_hq4x,
               within ? "within" : "OVER", FRAME_MS / 4);
   return within ? 0 : 1;
}
