// Frames per second with the sound rendered, beside the same run with the
// sound output off (queued writes applied, nothing rendered).
//   bench_sound [cartridge] [frames] [rate] [interpolate]
// With a cartridge the whole machine runs; without one, a scripted frame
// that keeps all five channels busy is rendered through the sound glue.
#include <allegro.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

#include "core/cpu.h"
#include "core/main.h"
#include "core/rom.h"
#include "sound/apu.h"
#include "sound/audio.h"
#include "sound/papu.h"

static uint8_t bench_memory[0x8000];

static void bench_script(void)
{
   static const struct { uint16_t address; uint8_t value; } writes[] = {
      {0x4015, 0x1F}, {0x4000, 0xBF}, {0x4001, 0x00}, {0x4002, 0xFD}, {0x4003, 0x00},
      {0x4004, 0x7A}, {0x4005, 0x99}, {0x4006, 0x80}, {0x4007, 0x01}, {0x4008, 0xFF},
      {0x400A, 0x40}, {0x400B, 0x00}, {0x400C, 0x36}, {0x400E, 0x05}, {0x400F, 0x00},
      {0x4010, 0x4F}, {0x4012, 0x00}, {0x4013, 0xFF}, {0x4015, 0x1F},
   };
   for (auto w : writes)
      papu_write(w.address, w.value);
}

static double bench_run(bool cartridge, int frames, int output)
{
   audio_enable_output = output;
   papu_reinit();
   if (!cartridge) {
      papu_reset();
      bench_script();
   }
   auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < frames; i++) {
      if (cartridge) {
         machine_emulate_frame();
      } else {
         cpu_state.cycle_counter += 89342; // one NTSC frame of dots
         papu_process();
      }
   }
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   return frames / seconds;
}

int main(int argc, char **argv)
{
   const char *cartridge = argc > 1 && argv[1][0] ? argv[1] : nullptr;
   int frames = argc > 2 ? std::atoi(argv[2]) : 3000;
   int rate = argc > 3 ? std::atoi(argv[3]) : 48000;
   int interpolate = argc > 4 ? std::atoi(argv[4]) : 0;

   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
      return 1;
   set_config_file("/dev/null");
   audio_load_settings();
   audio_sample_rate = rate;
   set_config_int("audio", "interpolate", interpolate);
   if (papu_init() != 0)
      return 1;
   papu_reset();

   bool loaded = false;
   if (cartridge) {
      if (rom_load(cartridge, &global_rom) != 0) {
         std::fprintf(stderr, "cannot load %s\n", cartridge);
         return 1;
      }
      rom_is_loaded = 1;
      if (machine_init() != 0)
         return 1;
      // Frames are emulated without a picture: there is no screen here.
      machine_render_frame = 0;
      loaded = true;
   } else {
      for (int page = 16; page < 32; page++)
         cpu_read_pages[page] = (uint8_t *)((uintptr_t)bench_memory - 0x8000);
      for (int i = 0; i < 0x8000; i++)
         bench_memory[i] = (uint8_t)(i * 37);
   }

   double on = bench_run(loaded, frames, 1);
   double off = bench_run(loaded, frames, 0);
   std::printf("%s: %d frames at %d Hz, %d-bit, %s, anti-alias x%d\n",
               cartridge ? cartridge : "(scripted channels)", frames, audio_sample_rate,
               audio_sample_size, audio_pseudo_stereo ? "stereo" : "mono", 1 << papu_anti_alias);
   std::printf("sound rendered: %.1f frames/s (%.1fx real time)\n", on, on / 60.0);
   std::printf("sound off:      %.1f frames/s (%.1fx real time)\n", off, off / 60.0);
   papu_exit();
   return 0;
}
END_OF_MAIN()
