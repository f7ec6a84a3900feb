// Frames per second with the sound rendered, beside the same run with the
// sound output off (queued writes applied, nothing rendered).
//   bench_sound [cartridge] [frames] [rate] [interpolate]
// With a cartridge the whole machine runs; without one, a scripted frame
// that keeps all five channels busy is rendered through the sound glue,
// without expansion sound and then with each expansion chip sounding all
// its voices beside them.
#include <allegro.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/rom.h"
#include "sound/apu.h"
#include "sound/audio.h"
#include "sound/papu.h"

// Fills the CPU window from 0x8000 to 0xFFFF when no cartridge is loaded, so the delta channel's
// sample fetches have bytes to read.
static uint8_t bench_memory[0x8000];

static void bench_script(void)
{
   // The first 0x4015 write enables the channels before their length registers are written,
   // because a length counter loads only while its channel is enabled. The halt bits then keep the
   // notes from expiring. The sample starts at 0xC000 and runs 255 * 16 + 1 = 4081 bytes, looping
   // because bit 6 of 0x4F is set.
   static const struct { uint16_t address; uint8_t value; } writes[] = {
      {0x4015, 0x1F}, {0x4000, 0xBF}, {0x4001, 0x00}, {0x4002, 0xFD}, {0x4003, 0x00},
      {0x4004, 0x7A}, {0x4005, 0x99}, {0x4006, 0x80}, {0x4007, 0x01}, {0x4008, 0xFF},
      {0x400A, 0x40}, {0x400B, 0x00}, {0x400C, 0x36}, {0x400E, 0x05}, {0x400F, 0x00},
      {0x4010, 0x4F}, {0x4012, 0x00}, {0x4013, 0xFF}, {0x4015, 0x1F},
   };
   for (auto w : writes)
      papu_write(w.address, w.value);
}

struct bench_write {
   uint16_t address;
   uint8_t value;
};

// Register/value pairs through a chip's address latch.
static void bench_latched(uint16_t latch, uint16_t data, std::initializer_list<bench_write> registers)
{
   for (bench_write r : registers) {
      // The latch selects the register that the next data write fills, so the two writes must stay
      // paired and in this order.
      papu_write_exsound(latch, (uint8_t)r.address);
      papu_write_exsound(data, r.value);
   }
}

static void bench_writes(std::initializer_list<bench_write> writes)
{
   for (bench_write w : writes)
      papu_write_exsound(w.address, w.value);
}

// Every voice of the chip sounding.
static void bench_chip_script(int chip)
{
   // APU_EXSOUND_NONE reaches the default and writes nothing, leaving only the five built-in
   // channels.
   switch (chip) {
   case APU_EXSOUND_VRC6:
      // The sawtooth adds its rate six times per cycle: 0x24 gives 36 * 6 = 216, which stays
      // within its 8-bit accumulator.
      bench_writes({{0x9000, 0x7F}, {0x9001, 0xFD}, {0x9002, 0x80}, {0xA000, 0x3A}, {0xA001, 0x40},
                    {0xA002, 0x81}, {0xB000, 0x24}, {0xB001, 0x80}, {0xB002, 0x80}});
      break;
   case APU_EXSOUND_VRC7:
      // Six channels on built-in instruments (vibrato and tremolo among
      // them), keyed on.
      for (int n = 0; n < 6; n++)
         bench_latched(0x9010, 0x9030, {{(uint16_t)(0x30 + n), (uint8_t)((n + 1) << 4 | 2)},
                                        {(uint16_t)(0x10 + n), (uint8_t)(0x40 + 23 * n)},
                                        {(uint16_t)(0x20 + n), (uint8_t)(0x18 + (n & 1))}});
      break;
   case APU_EXSOUND_FDS:
      bench_writes({{0x4080, 0x41}, {0x408A, 0x80}, {0x4082, 0x07}, {0x4083, 0x04}, {0x4086, 0x20},
                    {0x4087, 0x00}, {0x4088, 0x01}, {0x4088, 0x07}, {0x4089, 0x01}});
      break;
   case APU_EXSOUND_MMC5:
      // The enable write to 0x5015 comes first so that 0x5003 and 0x5007 can load the length
      // counters.
      bench_writes({{0x5015, 0x03}, {0x5000, 0xBF}, {0x5002, 0xFD}, {0x5003, 0x00}, {0x5004, 0x3F},
                    {0x5006, 0x80}, {0x5007, 0x00}});
      break;
   case APU_EXSOUND_N106:
      // Sets address 0 with auto-increment, on which all the 0x4800 writes below depend. The 64
      // wave bytes leave the address at 0x40, where eight voices of eight registers fill it up to
      // 0x7F. The last byte, 0x7F, also turns on all eight voices.
      bench_writes({{0xF800, 0x80}});
      for (int i = 0; i < 64; i++)
         bench_writes({{0x4800, (uint8_t)(i * 37)}});
      for (int v = 0; v < 8; v++)
         bench_writes({{0x4800, 0x40}, {0x4800, 0}, {0x4800, (uint8_t)(0x10 + v)}, {0x4800, 0},
                       {0x4800, 0x10}, {0x4800, 0}, {0x4800, (uint8_t)(v * 4)}, {0x4800, 0x7F}});
      break;
   case APU_EXSOUND_FME7:
      // Register 7 is active low: 0x30 leaves the three tones on and noise on the first voice
      // only. Register 10 puts the third voice under the envelope, which the write to register 13
      // restarts.
      bench_latched(0xC000, 0xE000, {{0, 0x80}, {1, 0}, {2, 0x60}, {3, 1}, {4, 0x30}, {5, 0}, {6, 0x08},
                                     {7, 0x30}, {8, 0x0F}, {9, 0x0C}, {10, 0x10}, {11, 0x40}, {12, 0}, {13, 0x0E}});
      break;
   default:
      break;
   }
}

// Returns frames per second. A cartridge is not restarted here, so successive runs continue the
// same game, and `chip` counts only in the scripted case.
static double bench_run(bool cartridge, int frames, int output, int chip = APU_EXSOUND_NONE)
{
   audio_enable_output = output;
   papu_reinit();
   if (!cartridge) {
      papu_reset();
      bench_script();
      // The chip is selected before its registers are written, and after the reset that clears the
      // previous run's sound state.
      papu_set_exsound(chip);
      bench_chip_script(chip);
   }
   auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < frames; i++) {
      if (cartridge) {
         machine_emulate_frame();
      } else {
         // 341 dots * 262 lines = 89342. No processor runs here, so the clock is moved by hand
         // before papu_process renders the elapsed time.
         cpu_state.cycle_counter += 89342; // one NTSC frame of dots
         papu_process();
      }
   }
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   return frames / seconds;
}

int main(int argc, char **argv)
{
   // An empty first argument also selects the script, so frames and rate can be given without a
   // cartridge.
   const char *cartridge = argc > 1 && argv[1][0] ? argv[1] : nullptr;
   int frames = argc > 2 ? std::atoi(argv[2]) : 3000;
   int rate = argc > 3 ? std::atoi(argv[3]) : 48000;
   int interpolate = argc > 4 ? std::atoi(argv[4]) : 0;

   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
      return 1;
   // An empty configuration keeps the user's own settings from changing the result.
   set_config_file("/dev/null");
   audio_load_settings();
   // Set after the settings are loaded, so that the command line's rate wins, and before papu_init
   // starts the sound.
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
      cpu_map_read_window(0x8000, 0x8000, bench_memory, cpu_read_mapped);
      // 37 is odd, so any 256 consecutive bytes hold each value once.
      for (int i = 0; i < 0x8000; i++)
         bench_memory[i] = (uint8_t)(i * 37);
   }

   // The added 1 keeps at least one frame when `frames` is below 4.
   bench_run(loaded, frames / 4 + 1, 1); // warm up
   double on = bench_run(loaded, frames, 1);
   double off = bench_run(loaded, frames, 0);
   std::printf("%s: %d frames at %d Hz, %d-bit, %s, anti-alias x%d\n",
               cartridge ? cartridge : "(scripted channels)", frames, audio_sample_rate,
               audio_sample_size, audio_pseudo_stereo ? "stereo" : "mono", 1 << papu_anti_alias);
   std::printf("sound rendered: %.1f frames/s (%.1fx real time)\n", on, on / 60.0);
   if (!loaded)
      for (const apu_exsound_chip &chip : apu_exsound_chip_list) {
         // Compare times, not rates: 2000 frames/s without the chip and 1600 with it mean 0.625 -
         // 0.5 = 0.125 ms more per frame.
         double with = bench_run(false, frames, 1, chip.mask);
         std::printf("  with %-5s    %.1f frames/s (%.1fx real time)\n", chip.name, with, with / 60.0);
      }
   std::printf("sound off:      %.1f frames/s (%.1fx real time)\n", off, off / 60.0);
   papu_exit();
   return 0;
}
END_OF_MAIN()
