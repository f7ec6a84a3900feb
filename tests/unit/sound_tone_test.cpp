// Real output: our tone cartridge runs on the machine, its sound goes to the
// raw dump, and the pitch in the dump is that of the timers it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/machine.h"
#include "core/rom.h"
#include "sound/apu.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "sound_dump.h"
#include "sound_harness.h"
#include "test_support.h"

namespace {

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
   ASSERT_EQ(rom_load(path.c_str(), &probe), 0) << "the cartridge loader cannot load " << path;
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
      std::vector<int> samples = test_dump_cartridge(path, c.config, 0, false, 120, [&] {
         ran = (apu_current()->status_register & 0x05) == 0x05;
      });
      // The program's own $4015 write reaches the sound unit's status at
      // once; without it the processor did not run the cartridge at all.
      ASSERT_TRUE(ran) << c.name << ": the processor did not run the cartridge";
      ASSERT_GT(samples.size(), 48000u) << c.name;
      // Skip the first frames, before the program has set the tone up.
      std::vector<int> steady(samples.begin() + samples.size() / 4, samples.end());
      int rate = audio_sample_rate;
      double expected = 1789772.5 / c.timer_steps;
      double measured = sound_crossing_frequency(steady, mean(steady), rate);
      EXPECT_NEAR(measured, expected, expected * 0.01) << c.name;
   }
}

TEST(SoundTone, Mmc5CartridgeExpansionSquareHasItsPitch)
{
   REQUIRE_OWN_ROM(path, "mmc5_sound");
   const char *config = "[audio]\nsample_rate = 48000\nsample_size = 16\npseudo_stereo = 0\n";
   bool ran = false;
   std::vector<int> samples = test_dump_cartridge(path, config, 0, false, 120, [&] {
      const apu_context *c = apu_current();
      ran = c->exsound_chips == APU_EXSOUND_MMC5 && c->mmc5_chip.square_1.state == 1;
   });
   ASSERT_TRUE(ran) << "the processor did not run the cartridge";
   ASSERT_EQ(samples.size(), 120u * 800u);
   // Skip the first frames, before the program has set the tone up.
   std::vector<int> steady(samples.begin() + samples.size() / 4, samples.end());
   const double expected = 1789772.5 / (16.0 * 254.0);
   EXPECT_NEAR(sound_peak_frequency(steady, 48000), expected, expected * 0.01);
   EXPECT_NEAR(sound_crossing_frequency(steady, mean(steady), 48000), expected, expected * 0.01);
   auto range = std::minmax_element(steady.begin(), steady.end());
   EXPECT_GT(*range.second - *range.first, 6000); // a square at volume 15

   // The tone is the expansion chip's: with expansion sound switched off
   // the dump is silent.
   samples = test_dump_cartridge(path, "[audio]\nsample_rate = 48000\nsample_size = 16\npseudo_stereo = 0\n"
                                       "[papu]\nenable_exsound = 0\n", 0, false, 30);
   ASSERT_FALSE(samples.empty());
   EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [&](int v) { return v == samples[0]; }));
}

} // namespace
