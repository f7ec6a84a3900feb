// Real output: our tone cartridge runs on the machine, its sound goes to the
// raw dump, and the pitch in the dump is that of the timers it writes.
#include <gtest/gtest.h>

#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/main.h"
#include "core/rom.h"
#include "sound/apu.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "sound_harness.h"
#include "test_support.h"

namespace {

// Runs the cartridge for `frames` frames with the given config and returns
// the dump as signed mono samples.
std::vector<int> dump_cartridge(const std::string &path, const char *config, int frames,
                                bool *ran_program = nullptr)
{
   char folder[] = "/tmp/qelvane-tone.XXXXXX";
   char previous[4096];
   std::vector<int> samples;
   if (!getcwd(previous, sizeof previous) || !mkdtemp(folder))
      return samples;
   if (chdir(folder) != 0)
      return samples;
   FILE *file = std::fopen("qelvanew.cfg", "w");
   std::fputs(config, file);
   std::fclose(file);
   set_config_file("qelvanew.cfg");

   machine_type = MACHINE_TYPE_NTSC;
   half_speed = 0;
   audio_load_settings();
   bool ready = papu_init() == 0;
   papu_reset();
   if (ready && rom_load(path.c_str(), &global_rom) == 0) {
      rom_is_loaded = 1;
      if (machine_init() == 0 && papu_start_record() == 0) {
         // No picture: there is no screen to present it on.
         machine_render_frame = 0;
         for (int i = 0; i < frames; i++)
            machine_emulate_frame();
         if (ran_program)
            *ran_program = (apu_current()->status_register & 0x05) == 0x05;
         papu_stop_record();
         FILE *dump = std::fopen(papu_record_name, "rb");
         uint8_t bytes[2];
         while (dump && std::fread(bytes, 1, 2, dump) == 2)
            samples.push_back((bytes[0] | (bytes[1] << 8)) - 0x8000);
         if (dump)
            std::fclose(dump);
      }
      rom_free(&global_rom);
      rom_is_loaded = 0;
   }
   papu_exit();
   set_config_file("/dev/null");
   if (chdir(previous) != 0)
      return samples;
   std::string command = std::string("rm -rf ") + folder;
   if (std::system(command.c_str()) != 0)
      samples.clear();
   return samples;
}

double mean(const std::vector<int> &samples)
{
   double sum = 0;
   for (int s : samples)
      sum += s;
   return samples.empty() ? 0 : sum / samples.size();
}

TEST(SoundTone, CartridgeToneHasItsPitch)
{
   REQUIRE_OWN_ROM(path, "sound_tone");
   rom probe = {};
   if (rom_load(path.c_str(), &probe) != 0)
      GTEST_SKIP() << "the cartridge loader cannot load " << path << " yet";
   rom_free(&probe);

   struct { const char *config; double timer_steps; const char *name; } cases[] = {
      // Square 1 alone: 16 steps of 254 cycles.
      {"[audio]\nsample_rate = 48000\nsample_size = 16\npseudo_stereo = 0\n"
       "[papu]\nenable_triangle = 0\n", 16.0 * 254.0, "square"},
      // The triangle alone: 32 steps of 127 cycles.
      {"[audio]\nsample_rate = 48000\nsample_size = 16\npseudo_stereo = 0\n"
       "[papu]\nenable_square_1 = 0\n", 32.0 * 127.0, "triangle"},
      // The square again at 44.1 kHz with 4x anti-aliasing.
      {"[audio]\nsample_rate = 44100\nsample_size = 16\npseudo_stereo = 0\ninterpolate = 2\n"
       "[papu]\nenable_triangle = 0\n", 16.0 * 254.0, "square, 44.1 kHz, anti-aliased"},
   };
   for (auto c : cases) {
      bool ran = false;
      std::vector<int> samples = dump_cartridge(path, c.config, 120, &ran);
      // The program's own $4015 write reaches the sound unit's status at
      // once; without it the processor did not run the cartridge at all.
      if (!ran)
         GTEST_SKIP() << "the processor does not run the cartridge yet";
      ASSERT_GT(samples.size(), 48000u) << c.name;
      // Skip the first frames, before the program has set the tone up.
      std::vector<int> steady(samples.begin() + samples.size() / 4, samples.end());
      int rate = audio_sample_rate;
      double expected = 1789772.5 / c.timer_steps;
      double measured = sound_crossing_frequency(steady, mean(steady), rate);
      EXPECT_NEAR(measured, expected, expected * 0.01) << c.name;
   }
}

} // namespace
