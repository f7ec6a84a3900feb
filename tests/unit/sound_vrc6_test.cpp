// The VRC6-type chip on its own record and through the sound core's
// renderer: rates, levels, duty, periods and the sawtooth.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sound/apu.h"
#include "sound/exsound_log.h"
#include "sound/vrc6.h"
#include "sound_harness.h"

namespace {

// Checks the VRC6 pulse and sawtooth voices, mostly by driving one chip record directly and
// reading its fields between renders. The rig member comes first because rendering needs its
// tables, and SetUp resets the chip before each test. Register writes take effect on the period
// only when a voice is next rendered, so the tests write, render, then inspect. The last test
// instead queues its writes and measures pitch and peak in the mixed output.
class Vrc6Voice : public ::testing::Test {
protected:
   sound_rig rig; // the tables
   apu_vrc6_chip chip;
   void SetUp() override { exsound_vrc6_reset(&chip, 48000); }
   void write(int address, int value) { exsound_vrc6_write(&chip, address, value); }
   // One duty step per render: the rate equals the period.
   void one_step_per_sample(apu_vrc6_pulse &pulse)
   {
      // This render makes the voice take its pending period; copying the period before it would
      // pick up a stale value.
      exsound_vrc6_render_pulse(&chip, &pulse);
      pulse.rate = pulse.period;
      pulse.phase = 0;
   }
};

TEST_F(Vrc6Voice, ResetRatesAndSilence)
{
   // Rates are cycles per sample in 18-bit fixed point: 1789772.5 / 48000 x 2^18 = 9774544. The
   // sawtooth runs at half that, so its 7 steps last 14 periods.
   EXPECT_EQ(chip.pulse_1.rate, 9774544);
   EXPECT_EQ(chip.pulse_2.rate, 9774544);
   EXPECT_EQ(chip.sawtooth.rate, 9774544 / 2);
   EXPECT_EQ(chip.volume_offset, 32);
   for (int i = 0; i < 100; i++)
      ASSERT_EQ(exsound_vrc6_render(&chip), 0);
}

TEST_F(Vrc6Voice, PulseLevels)
{
   // Bit 7 of the first register holds the output high whatever the duty step, hence one level for
   // all 50 renders. Volume 0 still gives 255, which the renderer's shift by 8 turns into 0.
   const struct {
      int r0, level;
   } cases[] = {{0x8F, 1960888}, {0x81, 130717}, {0x80, 255}};
   for (const auto &c : cases) {
      write(0x9000, c.r0);
      write(0x9001, 0x40);
      write(0x9002, 0x80);
      for (int i = 0; i < 50; i++)
         ASSERT_EQ(exsound_vrc6_render_pulse(&chip, &chip.pulse_1), c.level) << c.r0;
   }
   // Bit 7 of the third register clear: silent.
   write(0x9002, 0x00);
   EXPECT_EQ(exsound_vrc6_render_pulse(&chip, &chip.pulse_1), 0);
}

TEST_F(Vrc6Voice, PulseDuty)
{
   // Bits 4-6 give the duty: the first duty + 1 steps are low, so $3F (duty 3) has 4 low and 12
   // high.
   const struct {
      int r0;
      const char *pattern; // steps 0-15
   } cases[] = {
      {0x7F, "0000000011111111"},
      {0x0F, "0111111111111111"},
      {0x3F, "0000111111111111"},
   };
   for (const auto &c : cases) {
      exsound_vrc6_reset(&chip, 48000);
      write(0xA000, c.r0);
      write(0xA001, 10);
      write(0xA002, 0x80);
      one_step_per_sample(chip.pulse_2);
      std::string seen(16, '?');
      for (int i = 0; i < 32; i++) {
         int level = exsound_vrc6_render_pulse(&chip, &chip.pulse_2);
         // Filed under the step the chip reports, so the starting step does not matter; a step
         // never reached would stay '?'.
         seen[chip.pulse_2.step] = level ? '1' : '0';
      }
      EXPECT_EQ(seen, c.pattern) << c.r0;
   }
}

TEST_F(Vrc6Voice, PeriodFromTheHighRegisterAlone)
{
   write(0x9002, 0x83);
   exsound_vrc6_render(&chip);
   // Bit 7 is the enable and only the low bits count: $83 gives 3 x 256, plus 1, or 769 cycles.
   EXPECT_EQ(chip.pulse_1.period, (3 * 256 + 1) << 18);
   write(0x9001, 0x10);
   exsound_vrc6_render(&chip);
   EXPECT_EQ(chip.pulse_1.period, (0x10 + 3 * 256 + 1) << 18);
   // The low register alone changes the duty, not the period.
   write(0x9003, 0x55); // ignored
   write(0x9000, 0x12);
   exsound_vrc6_render(&chip);
   EXPECT_EQ(chip.pulse_1.period, (0x10 + 3 * 256 + 1) << 18);
   EXPECT_EQ(chip.pulse_1.registers[0], 0x12);
}

TEST_F(Vrc6Voice, SawtoothRampsAndResets)
{
   write(0xB000, 42);
   write(0xB001, 20);
   write(0xB002, 0x80);
   exsound_vrc6_render_sawtooth(&chip);
   chip.sawtooth.rate = chip.sawtooth.period;
   chip.sawtooth.phase = 0;
   chip.sawtooth.step = 0;
   chip.sawtooth.accumulator = 0;
   // Each step adds 42 up to 6 x 42 = 252, and the seventh returns to 0. The level uses the
   // accumulator's top five bits, so 126 selects entry 15.
   const int accumulators[] = {42, 84, 126, 168, 210, 252, 0, 42};
   for (int expected : accumulators) {
      int level = exsound_vrc6_render_sawtooth(&chip);
      EXPECT_EQ(chip.sawtooth.accumulator, expected);
      EXPECT_EQ(level, exsound_log_to_linear(apu_attenuation_table[(expected >> 3) & 31] + 32, 7));
   }
   // 252 is index 31, the loudest.
   EXPECT_GT(exsound_log_to_linear(apu_attenuation_table[31] + 32, 7),
             exsound_log_to_linear(apu_attenuation_table[26] + 32, 7));
}

TEST_F(Vrc6Voice, PitchThroughTheRenderer)
{
   // Period 253: 1789772.5 / (16 x 254) = 440.4 Hz; sawtooth 1789772.5 /
   // (14 x 254) = 503.3 Hz.
   rig.context->exsound_chips = APU_EXSOUND_VRC6;
   apu_queue_exsound_write(0x9000, 0x7F);
   apu_queue_exsound_write(0x9001, 253);
   apu_queue_exsound_write(0x9002, 0x80);
   std::vector<int> samples = rig.render(10);
   double expected = 1789772.5 / (16.0 * 254.0);
   EXPECT_NEAR(sound_crossing_frequency(samples, 3000, 48000), expected, expected * 0.01);
   // The peak is one full-volume pulse, 7659, so no other voice adds to it.
   EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 1960888 >> 8);

   sound_rig saw_rig;
   saw_rig.context->exsound_chips = APU_EXSOUND_VRC6;
   apu_queue_exsound_write(0xB000, 36);
   apu_queue_exsound_write(0xB001, 253);
   apu_queue_exsound_write(0xB002, 0x80);
   samples = saw_rig.render(10);
   expected = 1789772.5 / (14.0 * 254.0);
   EXPECT_NEAR(sound_crossing_frequency(samples, 2000, 48000), expected, expected * 0.01);

   // The expansion switch off: no voice is stepped.
   sound_rig off;
   off.context->exsound_chips = APU_EXSOUND_VRC6;
   apu_enable_channel(APU_CHANNEL_EXSOUND, 0);
   // $8F would hold a constant nonzero level, so a voice still running could not pass as silence.
   apu_queue_exsound_write(0x9000, 0x8F);
   apu_queue_exsound_write(0x9002, 0x80);
   samples = off.render(1);
   EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int s) { return s == 0; }));
}

} // namespace
