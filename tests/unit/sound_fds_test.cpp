// The wavetable chip on its own record: reset, the register decoder with its
// edge cases, the sweep and the volume envelope, mute, and phases that wrap
// without overflow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "sound/apu.h"
#include "sound/exsound_log.h"
#include "sound/fds.h"
#include "sound_harness.h"

namespace {

class FdsChip : public ::testing::Test {
protected:
   sound_rig rig; // the log-domain tables
   apu_fds_chip chip;
   void SetUp() override { exsound_fds_reset(&chip, 48000); }
   void write(int address, int value) { exsound_fds_write(&chip, address, value); }
   void carrier_frequency(int f)
   {
      write(0x4082, f & 0xFF);
      write(0x4083, (f >> 8) & 0x0F);
   }
};

TEST_F(FdsChip, ResetIsASilentSquareWave)
{
   EXPECT_EQ(chip.volume_bias, 32);
   for (const apu_fds_operator *op : {&chip.modulator, &chip.carrier}) {
      EXPECT_EQ(op->enabled, 1);
      EXPECT_EQ(op->output_shift, 8);
      EXPECT_EQ(op->frequency, 0u);
   }
   for (int i = 0; i < 64; i++)
      EXPECT_EQ(chip.carrier.wave[i], exsound_volume_log(i < 32 ? 31 : -32)) << i;
   for (int i = 0; i < 1000; i++)
      ASSERT_EQ(exsound_fds_render(&chip), 0);
   // A frequency alone makes it sound (the volume gain is 0 but the level
   // is not quite silent, so give it a gain).
   write(0x4080, 0xBF);
   carrier_frequency(0x400);
   int high = 0, low = 0;
   for (int i = 0; i < 2000; i++) {
      int v = exsound_fds_render(&chip);
      high += v > 0;
      low += v < 0;
   }
   EXPECT_NEAR(high, low, 120);
}

TEST_F(FdsChip, RegisterWrites)
{
   write(0x4040, 0x3F);
   write(0x407F, 0x00);
   EXPECT_EQ(chip.carrier.wave[0], exsound_volume_log(31));
   EXPECT_EQ(chip.carrier.wave[63], exsound_volume_log(-32));

   write(0x4080, 0x80 | 0x25);
   EXPECT_EQ(chip.carrier.gain, 0x25u);
   EXPECT_EQ(chip.carrier.mode, 0);
   write(0x4080, 0x45);
   EXPECT_EQ(chip.carrier.period, 6 << 23);
   EXPECT_EQ(chip.carrier.mode, 0xC5);

   // The frequency's two parts keep each other.
   write(0x4082, 0xAB);
   write(0x4083, 0x8C); // bit 7: the carrier off
   EXPECT_EQ(chip.carrier.frequency, 0xCABu << 7);
   EXPECT_EQ(chip.carrier.enabled, 0);
   write(0x4082, 0x01);
   EXPECT_EQ(chip.carrier.frequency, 0xC01u << 7);
   write(0x4083, 0x03);
   EXPECT_EQ(chip.carrier.frequency, 0x301u << 7);
   EXPECT_EQ(chip.carrier.enabled, 1);

   write(0x4086, 0x34);
   write(0x4087, 0x82);
   EXPECT_EQ(chip.modulator.frequency, 0x234u << 7);
   EXPECT_EQ(chip.modulator.enabled, 0);

   // The modulation table: two entries per write, from the index $4084 and
   // $4087 reset, wrapping at 64.
   const int steps[8] = {0, 1, 2, 3, -4, -3, -2, -1};
   for (int i = 0; i < 32; i++)
      write(0x4088, i & 7);
   for (int value : {4, 0x0D}) // past the end: entries 0-3 again
      write(0x4088, value);
   EXPECT_EQ(chip.table_index, 4);
   for (int i = 0; i < 64; i++)
      EXPECT_EQ(chip.modulator.wave[i], exsound_volume_log(i < 4 ? steps[4 + i / 2] : steps[(i / 2) & 7])) << i;
   write(0x4087, 0x00);
   EXPECT_EQ(chip.table_index, 0);
   write(0x4088, 0);
   write(0x4084, 0x00);
   EXPECT_EQ(chip.table_index, 0);

   write(0x4089, 0x82);
   EXPECT_EQ(chip.modulator.output_shift, 6);
   EXPECT_EQ(chip.mute, 1);
   write(0x408A, 0x83);
   EXPECT_EQ(chip.carrier.output_shift, 5);
   EXPECT_EQ(chip.envelope_enable, 1);

   // $4081 and addresses outside the chip change nothing.
   apu_fds_chip before;
   std::memcpy(&before, &chip, sizeof chip);
   for (int address : {0x4081, 0x403F, 0x408B, 0x4090, 0x5000})
      write(address, 0x5A);
   EXPECT_EQ(std::memcmp(&before, &chip, sizeof chip), 0);
}

TEST_F(FdsChip, SweepTargetFromFourZeroEightyFive)
{
   const uint32_t f = 0x100 << 7;
   const struct {
      int value;
      uint32_t target;
   } cases[] = {
      {0x01, f + (f >> 5)},
      {0x20, 2 * f},
      {0x5F, f + ((95 * f) >> 5)},
      {0x60, 2 * f},         // 96 counts as -32
      {0x7F, f + f / 32},    // 127 counts as -1
      {0x80, f},             // bit 7 is not looked at
      {0x00, f},             // 0 leaves the target as it was
   };
   carrier_frequency(0x100);
   for (const auto &c : cases) {
      write(0x4085, c.value);
      EXPECT_EQ(chip.carrier.sweep_target, c.target) << c.value;
   }
}

TEST_F(FdsChip, FrequencySweepsToItsTarget)
{
   carrier_frequency(0x100);
   write(0x4085, 0x20); // target 2F
   const uint32_t f = 0x100 << 7, target = 2 * f;
   write(0x4084, 0x02); // upward, period 2 << 5
   EXPECT_EQ(chip.modulator.period, 64);
   EXPECT_EQ(chip.modulator.mode, 0x80);
   EXPECT_EQ(chip.modulator.gain, (target - f) / 64);
   for (int i = 0; i < 64 * 63; i++)
      exsound_fds_render(&chip);
   EXPECT_EQ(chip.carrier.frequency, f + 63 * ((target - f) / 64));
   for (int i = 0; i < 64 * 2; i++)
      exsound_fds_render(&chip);
   EXPECT_EQ(chip.carrier.frequency, target); // stops at the target

   // Downward runs while F is above half the target, down to the target.
   carrier_frequency(0x300); // also stops the sweep
   EXPECT_EQ(chip.modulator.mode, 0);
   write(0x4084, 0x41);
   EXPECT_EQ(chip.modulator.mode, 0xC0);
   for (int i = 0; i < 32 * 70; i++)
      exsound_fds_render(&chip);
   EXPECT_EQ(chip.carrier.frequency, target);

   // m = 0: the target at once.
   carrier_frequency(0x080);
   write(0x4084, 0x00);
   EXPECT_EQ(chip.modulator.mode, 1);
   exsound_fds_render(&chip);
   EXPECT_EQ(chip.carrier.frequency, target);

   // Without a target the write sets no sweep.
   exsound_fds_reset(&chip, 48000);
   write(0x4084, 0x05);
   EXPECT_EQ(chip.modulator.mode, 0);
   EXPECT_EQ(chip.modulator.period, 0);
}

TEST_F(FdsChip, SweepCountdownSetsTheTarget)
{
   carrier_frequency(0x3F0);
   write(0x4085, 0x20);
   const uint32_t f = 0x3F0 << 7, target = 2 * f;
   write(0x4084, 0x80 | 0x3D); // n = 2: a countdown of 2 << 10
   EXPECT_EQ(chip.modulator.sweep_countdown, 2 << 10);
   EXPECT_EQ(chip.modulator.countdown_target, 2 * f / 63 + 0x3D * target / 63);
   for (int i = 0; i < (2 << 10) - 1; i++)
      exsound_fds_render(&chip);
   EXPECT_EQ(chip.carrier.frequency, f);
   exsound_fds_render(&chip);
   EXPECT_EQ(chip.modulator.mode, 1);
   EXPECT_EQ(chip.carrier.sweep_target, 2 * f / 63 + 0x3D * target / 63);
   EXPECT_EQ(chip.carrier.frequency, chip.carrier.sweep_target);
   // n = 0 counts one render.
   write(0x4084, 0xBF);
   EXPECT_EQ(chip.modulator.sweep_countdown, 1);
}

TEST_F(FdsChip, VolumeEnvelope)
{
   write(0x4080, 0x40); // rising, period 1 << 23
   write(0x408A, 0x80);
   carrier_frequency(0x200);
   // step >> 10 = 152727 per output sample: one level per 54.9 samples.
   for (int i = 0; i < 549; i++)
      exsound_fds_render(&chip);
   EXPECT_EQ(chip.carrier.gain, 10u);
   for (int i = 0; i < 5000; i++)
      exsound_fds_render(&chip);
   EXPECT_EQ(chip.carrier.gain, 31u);
   write(0x4080, 0x00); // falling
   for (int i = 0; i < 5000; i++)
      exsound_fds_render(&chip);
   EXPECT_EQ(chip.carrier.gain, 0u);
   // Without the envelope enable the gain stands.
   write(0x4080, 0x40);
   write(0x408A, 0x00);
   for (int i = 0; i < 1000; i++)
      exsound_fds_render(&chip);
   EXPECT_EQ(chip.carrier.gain, 0u);
}

TEST_F(FdsChip, MuteGivesSilenceWhileTheChipRuns)
{
   write(0x4080, 0x40);
   write(0x408A, 0x80);
   carrier_frequency(0x300);
   write(0x4086, 0x20);
   write(0x4087, 0x00);
   apu_fds_chip loud;
   std::memcpy(&loud, &chip, sizeof chip);
   write(0x4089, 0x80);
   bool heard = false;
   for (int i = 0; i < 3000; i++) {
      ASSERT_EQ(exsound_fds_render(&chip), 0);
      heard = exsound_fds_render(&loud) != 0 || heard;
   }
   EXPECT_TRUE(heard);
   // The wave and the envelope ran on just the same; the wave memory takes
   // writes meanwhile.
   EXPECT_EQ(chip.carrier.phase, loud.carrier.phase);
   EXPECT_EQ(chip.modulator.phase, loud.modulator.phase);
   EXPECT_EQ(chip.carrier.gain, loud.carrier.gain);
   EXPECT_EQ(chip.output, loud.output);
   write(0x4050, 0x3F);
   EXPECT_EQ(chip.carrier.wave[0x10], exsound_volume_log(31));
   write(0x4089, 0x00);
   std::memcpy(loud.carrier.wave, chip.carrier.wave, sizeof loud.carrier.wave);
   EXPECT_EQ(exsound_fds_render(&chip), exsound_fds_render(&loud));
}

TEST_F(FdsChip, PhasesWrapWithoutOverflow)
{
   // The highest frequency, one wave step per render, the modulator off.
   write(0x4080, 0xA0);
   carrier_frequency(0xFFF);
   write(0x4087, 0x80);
   chip.step = 0x800000;
   const uint32_t f = 0xFFFu << 7;
   for (int i = 1; i <= 100000; i++) {
      int v = exsound_fds_render(&chip);
      ASSERT_LE(std::abs(v), 1 << 22);
      ASSERT_EQ(chip.carrier.phase, (uint32_t)(f * (uint64_t)i)) << i;
   }
}

} // namespace
