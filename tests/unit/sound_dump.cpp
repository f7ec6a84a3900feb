/*
 * Produces raw sound recordings for tests, either by emulating a cartridge or by feeding register
 * writes straight to the sound unit. Both paths load the settings and start the sound unit before
 * recording, then read the finished dump back into memory. They work on shared globals such as the
 * machine type, the loaded ROM and the cycle counter, so runs must follow one another.
 */
#include "sound_dump.h"

#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/rom.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "test_support.h"

static std::vector<int> test_read_dump(void)
{
   std::vector<int> samples;
   FILE *dump = std::fopen(papu_record_name, "rb");
   uint8_t bytes[2];
   // Samples are stored low byte first and offset by 0x8000: bytes 00 80 give 0, and FF FF gives
   // 32767. A dump that can't be opened yields no samples, and an odd trailing byte is dropped.
   while (dump && std::fread(bytes, 1, 2, dump) == 2)
      samples.push_back((bytes[0] | (bytes[1] << 8)) - 0x8000);
   if (dump)
      std::fclose(dump);
   return samples;
}

static std::vector<int> test_run_cartridge(const std::string &path, int warmup, bool reset, int frames,
                                           const std::function<void()> &inspect)
{
   std::vector<int> samples;
   if (rom_load(path.c_str(), &global_rom) != 0)
      return samples;
   rom_is_loaded = 1;
   // No picture: there is no screen to present it on.
   machine_render_frame = 0;
   if (machine_init() == 0) {
      for (int i = 0; i < warmup; i++)
         machine_emulate_frame();
      if (reset)
         machine_reset();
      if (papu_start_record() == 0) {
         for (int i = 0; i < frames; i++)
            machine_emulate_frame();
         if (inspect)
            inspect();
         papu_stop_record();
         samples = test_read_dump();
      }
   }
   // Reached when machine_init or the recording fails too, so a loaded ROM is released on each
   // path.
   rom_free(&global_rom);
   rom_is_loaded = 0;
   return samples;
}

std::vector<int> test_dump_cartridge(const std::string &path, const char *config, int warmup, bool reset,
                                     int frames, const std::function<void()> &inspect)
{
   // Lives until the return, so the dump is read before the folder object is destroyed.
   test_config_folder folder(config);
   std::vector<int> samples;
   if (!folder.ok)
      return samples;
   machine_type = MACHINE_TYPE_NTSC;
   half_speed = 0;
   audio_load_settings();
   bool ready = papu_init() == 0;
   papu_reset();
   if (ready)
      samples = test_run_cartridge(path, warmup, reset, frames, inspect);
   papu_exit();
   return samples;
}

std::vector<int> test_dump_exsound(const char *config, int chips, const std::vector<sound_exsound_write> &writes,
                                   int frames)
{
   test_config_folder folder(config);
   std::vector<int> samples;
   if (!folder.ok)
      return samples;
   machine_type = MACHINE_TYPE_NTSC;
   half_speed = 0;
   audio_load_settings();
   if (papu_init() == 0) {
      papu_reset();
      papu_set_exsound(chips);
      for (const sound_exsound_write &w : writes)
         papu_write_exsound(w.address, w.value);
      if (papu_start_record() == 0) {
         for (int i = 0; i < frames; i++) {
            // No CPU runs here, so the clock is advanced by hand before each papu_process call:
            // 341 dots x 262 lines = 89342.
            cpu_state.cycle_counter += 89342; // one NTSC frame of dots
            papu_process();
         }
         papu_stop_record();
         samples = test_read_dump();
      }
   }
   papu_exit();
   return samples;
}
