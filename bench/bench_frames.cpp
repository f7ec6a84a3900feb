// Runs the machine for N frames headless (no display, no pacing) and
// prints frames per second and the ratio to real time.
//   bench_frames [cartridge] [frames] [--skip]
#include <allegro.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/machine.h"
#include "core/rom.h"
#include "video/video.h"

int main(int argc, char **argv)
{
   const char *cartridge = argc > 1 ? argv[1] : nullptr;
   int frames = argc > 2 ? std::atoi(argv[2]) : 600;
   bool skip = argc > 3 && std::strcmp(argv[3], "--skip") == 0;

   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
      return 1;
   if (cartridge) {
      if (rom_load(cartridge, &global_rom) != 0) {
         std::fprintf(stderr, "cannot load %s\n", cartridge);
         return 1;
      }
      rom_is_loaded = 1;
   }
   if (machine_init() != 0)
      return 1;

   // Headless: the frame buffer the PPU draws into (the 256 x 240 picture
   // inside its 272 x 272 base) and a memory bitmap in place of the screen.
   BITMAP *base = create_bitmap_ex(8, 272, 272);
   clear_to_color(base, 0);
   video_buffer = create_sub_bitmap(base, 8, 16, 256, 240);
   screen = create_bitmap_ex(8, 256, 240);

   machine_render_frame = skip ? 0 : 1;
   auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < frames; i++)
      machine_emulate_frame();
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

   double fps = frames / seconds;
   double real_time = machine_type == MACHINE_TYPE_PAL ? 50.0 : 60.0;
   std::printf("%s: %d frames (%s) in %.3f s: %.1f frames/s, %.2fx real time\n",
               cartridge ? cartridge : "(no cartridge)", frames, skip ? "skipped" : "drawn",
               seconds, fps, fps / real_time);
   return 0;
}
END_OF_MAIN()
