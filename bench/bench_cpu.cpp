// Frames per second of the processor on test cartridges, headless and
// unpaced (no picture is drawn).
//   bench_cpu [frames] [cartridge...]
// Without cartridges it runs nestest (from its reset vector) and the
// official-instruction test.
#include <allegro.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/machine.h"
// The test-cartridge runner is shared with the unit tests.
#include "../tests/unit/rom_harness.cpp"

int main(int argc, char **argv)
{
   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
      return 1;
   const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
   std::vector<std::string> images;
   for (int i = 2; i < argc; i++)
      images.push_back(argv[i]);
   if (images.empty()) {
      const char *root = std::getenv("QELVANE_SHARED_ROMS");
      const std::string base = root ? root : QELVANE_SHARED_ROMS;
      images = {base + "/other/nestest.nes", base + "/instr_test-v5/official_only.nes"};
   }

   int failures = 0;
   for (const std::string &image : images) {
      std::string error;
      if (!rom_harness_start(image, &error)) {
         std::fprintf(stderr, "%s\n", error.c_str());
         failures++;
         continue;
      }
      const uint32_t start_counter = cpu_state.cycle_counter;
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < frames; i++)
         machine_emulate_frame();
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // Dots run, as a difference: right across a wrap, up to 2^32 dots (48,000 frames).
      const double cycles = double(uint32_t(cpu_state.cycle_counter - start_counter)) / 3.0;
      std::printf("%s: %d frames in %.3f s: %.0f frames/s (%.1fx real time), %.1f M processor cycles/s\n",
                  image.c_str(), frames, seconds, frames / seconds, frames / seconds / 60.0,
                  cycles / seconds / 1e6);
      rom_harness_stop();
   }
   return failures ? 1 : 0;
}
END_OF_MAIN()
