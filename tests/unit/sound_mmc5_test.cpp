// The MMC5-type chip on its own record: reset, the length counter and its
// enable, the silent periods, duty and envelope, the fade after the length
// runs out, and the PCM registers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "sound/apu.h"
#include "sound/exsound_log.h"
#include "sound/mmc5.h"
#include "sound_harness.h"

namespace {

class Mmc5Chip : public ::testing::Test {
protected:
   sound_rig rig; // the log-domain tables
   apu_mmc5_chip chip;
   apu_mmc5_square &square = chip.square_1;
   void SetUp() override { exsound_mmc5_reset(&chip, 48000); }
   void write(int address, int value) { exsound_mmc5_write(&chip, address, value); }
   int render() { return exsound_render_mmc5_square(&square); }
   // Square 1 at a period, constant volume 15, half duty, length held.
   void tone(int period)
   {
      write(0x5015, 0x01);
      write(0x5000, 0xBF);
      write(0x5002, period & 0xFF);
      write(0x5003, period >> 8);
   }
   bool sounds(int renders)
   {
      bool heard = false;
      for (int i = 0; i < renders; i++)
         heard = render() != 0 || heard;
      return heard;
   }
};

TEST_F(Mmc5Chip, ResetLeavesBothSquaresDisabled)
{
   for (const apu_mmc5_square *s : {&chip.square_1, &chip.square_2}) {
      EXPECT_EQ(s->state, 0);
      EXPECT_EQ(s->output_bias, 32);
      EXPECT_EQ(s->sample_rate, 48000);
      EXPECT_EQ(s->changed, 1 | 4 | 8);
   }
   write(0x5000, 0xBF);
   write(0x5002, 0x80);
   EXPECT_FALSE(sounds(1000));
   // Disabled, the counters stand still.
   EXPECT_EQ(square.duty_counter, 0);
   EXPECT_EQ(square.duty_step, 0);
   EXPECT_EQ(square.envelope_counter, 0);
}

TEST_F(Mmc5Chip, LengthLoadsOnlyWhileEnabled)
{
   write(0x5000, 0x1F); // bit 5 clear: the length counts
   write(0x5002, 0x80);
   write(0x5003, 0x08); // length index 1: 135 sixty-fourths
   render();
   EXPECT_EQ(square.length, 0);
   write(0x5015, 0x01);
   render();
   EXPECT_EQ(square.state & 2, 2); // expired at once: nothing was loaded
   write(0x5003, 0x08);
   render();
   EXPECT_EQ(square.state, 1);
   EXPECT_EQ(square.length, 48000 * 135 / 64 - 1);
   // Disabling clears it; square 2 through bit 1.
   write(0x5015, 0x02);
   EXPECT_EQ(square.length, 0);
   EXPECT_EQ(square.state, 0);
   EXPECT_EQ(chip.square_2.state, 1);
}

TEST_F(Mmc5Chip, LengthCountsDownUnlessHalted)
{
   tone(0x80);
   write(0x5000, 0x1F);
   write(0x5003, 0x18); // index 3: one sixty-fourth, 750 samples
   EXPECT_TRUE(sounds(749));
   EXPECT_EQ(square.state, 1);
   render();
   render();
   EXPECT_EQ(square.state, 3);
   // Halted by bit 5: the count stands.
   write(0x5000, 0x3F);
   write(0x5003, 0x18);
   for (int i = 0; i < 2000; i++)
      render();
   EXPECT_EQ(square.length, 750);
}

TEST_F(Mmc5Chip, SilentPeriods)
{
   const struct {
      int period;
      bool sounds;
   } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {0x3FE, true}, {0x3FF, false}, {0x7FF, false}};
   for (const auto &c : cases) {
      exsound_mmc5_reset(&chip, 48000);
      tone(c.period);
      EXPECT_EQ(sounds(4000), c.sounds) << c.period;
   }
}

TEST_F(Mmc5Chip, DutyThresholds)
{
   const struct {
      int r0, low_sixteenths;
   } cases[] = {{0x3F, 2}, {0x7F, 4}, {0xBF, 8}, {0xFF, 12}};
   for (const auto &c : cases) {
      exsound_mmc5_reset(&chip, 48000);
      tone(0x40);
      write(0x5000, c.r0);
      int low = 0, total = 24000;
      for (int i = 0; i < total; i++)
         low += render() < 0;
      EXPECT_NEAR(low * 16.0 / total, c.low_sixteenths, 0.1) << c.r0;
   }
}

TEST_F(Mmc5Chip, EnvelopeDecaysAndLoops)
{
   tone(0x80);
   write(0x5000, 0x80); // envelope, period 1, no loop
   write(0x5003, 0x00); // starts the envelope
   // step >> 6 against 1 << 26: a step per 219.9 samples, stopping at 15.
   for (int i = 0; i < 219 * 14; i++)
      render();
   EXPECT_EQ(square.envelope_step, 14);
   for (int i = 0; i < 2000; i++)
      render();
   EXPECT_EQ(square.envelope_step, 15);
   // With the loop bit it wraps.
   write(0x5000, 0xA0);
   write(0x5003, 0x00);
   int wraps = 0, last = 0;
   for (int i = 0; i < 48000; i++) {
      render();
      wraps += square.envelope_step < last;
      last = square.envelope_step;
   }
   EXPECT_NEAR(wraps, 48000 / 16 / 220, 1);
}

TEST_F(Mmc5Chip, LevelFadesOutAfterTheLength)
{
   tone(0x20);
   write(0x5000, 0x9F);
   write(0x5003, 0x18); // 750 samples
   for (int i = 0; i < 751; i++)
      render();
   EXPECT_EQ(square.state, 3);
   // 0x60 more attenuation per sample: about an octave per 85 samples.
   int peak_before = 0, peak_after = 0;
   for (int i = 0; i < 85; i++)
      peak_before = std::max(peak_before, std::abs(render()));
   for (int i = 0; i < 85; i++)
      peak_after = std::max(peak_after, std::abs(render()));
   EXPECT_NEAR((double)peak_after / peak_before, 0.5, 0.05);
   for (int i = 0; i < 0x3E000 / 0x60; i++)
      render();
   EXPECT_FALSE(sounds(1000));
   EXPECT_LE(square.fade, 0x3DFFF + 0x60);
   // A new length brings it back at full level.
   write(0x5003, 0x08);
   EXPECT_TRUE(sounds(10));
   EXPECT_EQ(square.fade, 0);
}

TEST_F(Mmc5Chip, PcmAndOtherRegistersMakeNoSound)
{
   apu_mmc5_chip before;
   std::memcpy(&before, &chip, sizeof chip);
   for (int address : {0x5001, 0x5005, 0x5008, 0x5010, 0x5011, 0x5012, 0x5014, 0x5016, 0x5100, 0x4015})
      write(address, 0xFF);
   EXPECT_EQ(std::memcmp(&before, &chip, sizeof chip), 0);
   // A PCM level written while a square plays changes nothing either.
   tone(0x80);
   apu_mmc5_chip twin;
   std::memcpy(&twin, &chip, sizeof chip);
   for (int i = 0; i < 2000; i++) {
      write(0x5011, i & 0xFF);
      write(0x5010, i & 1);
      ASSERT_EQ(render(), exsound_render_mmc5_square(&twin.square_1)) << i;
   }
}

} // namespace
