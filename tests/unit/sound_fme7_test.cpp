// The FME7-type chip on its own record and through the renderer: the
// envelope shapes, tones with noise, silence until written, and envelope
// periods over their whole range (the longest need more than 32 bits).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "board_fixture.h"
#include "sound/apu.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "sound/exsound_log.h"
#include "sound/fme7.h"
#include "sound_harness.h"

namespace {

class Fme7Chip : public ::testing::Test {
protected:
   sound_rig rig; // the log-domain tables
   apu_fme7_chip chip;
   void SetUp() override { exsound_fme7_reset(&chip, 48000); }
   void reg(int r, int value)
   {
      exsound_fme7_write(&chip, 0xC000, r);
      exsound_fme7_write(&chip, 0xE000, value);
   }
   int render() { return exsound_fme7_render(&chip); }
   int level(int volume) { return exsound_log_to_linear((((~volume) & 0xF) << 12) + 32, 9); }
};

// The level of entry k of each shape's sequence.
int expected_level(int shape, int k)
{
   static const int sequence[16] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 1, 4, 5, 6, 2, 7, 8};
   int m = k % 64;
   switch (sequence[shape]) {
   case 1: return k < 32 ? 31 - k : 0;
   case 2: return k < 32 ? k : 31;
   case 3: return 31 - k % 32;
   case 4: return m < 32 ? 31 - m : m - 32;
   case 5: return k < 32 ? 31 - k : 31;
   case 6: return k % 32;
   case 7: return m < 32 ? m : 63 - m;
   default: return k < 32 ? k : 0;
   }
}

TEST(Fme7Shapes, EachShapeValueWalksItsSequence)
{
   for (int shape = 0; shape < 16; shape++) {
      int position = exsound_fme7_shape_start(shape);
      EXPECT_EQ(exsound_fme7_shape_start(shape + 16), position) << "only the low four bits count";
      for (int k = 0; k < 200; k++) {
         ASSERT_LT(position, EXSOUND_FME7_SHAPE_ENTRIES);
         ASSERT_EQ(exsound_fme7_shapes[position].level, expected_level(shape, k)) << shape << " entry " << k;
         position = exsound_fme7_shapes[position].next;
      }
   }
}

TEST_F(Fme7Chip, ResetAndSilenceUntilWritten)
{
   EXPECT_EQ(chip.volume_bias, 32);
   EXPECT_EQ(chip.noise.shift, 1);
   EXPECT_EQ(chip.noise.output, 1);
   EXPECT_EQ(chip.envelope.position, exsound_fme7_shape_start(0));
   // Every channel on, at full volume and on the envelope: no period has
   // been written, so nothing sounds.
   reg(7, 0x00);
   reg(8, 0x0F);
   reg(9, 0x1F);
   reg(13, 0x0E);
   for (int i = 0; i < 2000; i++)
      ASSERT_EQ(render(), 0) << i;
   EXPECT_EQ(chip.envelope.output, 0);
   // Registers above 13 and other addresses are ignored.
   apu_fme7_chip before = chip;
   reg(14, 0x55);
   reg(0xFF, 0x55);
   exsound_fme7_write(&chip, 0xC001, 3);
   exsound_fme7_write(&chip, 0xE001, 0x77);
   before.address = chip.address;
   EXPECT_EQ(std::memcmp(&before, &chip, sizeof chip), 0);
}

TEST_F(Fme7Chip, RegistersReachTheirChannels)
{
   reg(4, 0x34);
   reg(5, 0xF2); // only the low nibble of the coarse period counts
   reg(10, 0x0C);
   reg(6, 0x3F);
   reg(7, 0x21); // A: tone off, noise on; B: tone on, noise on; C: tone on, noise off
   render();
   EXPECT_EQ(chip.tones[2].period, (0x234 + 1) << 18);
   EXPECT_EQ(chip.tones[2].volume, 0x0C);
   EXPECT_EQ(chip.noise.period, (0x1F + 1) << 18);
   EXPECT_EQ(chip.tones[0].mixer, 2);
   EXPECT_EQ(chip.tones[1].mixer, 3);
   EXPECT_EQ(chip.tones[2].mixer, 1);
   reg(11, 0xFF);
   reg(12, 0xFF);
   render();
   EXPECT_EQ(chip.envelope.period, (int64_t)0x10000 << 18);
}

TEST_F(Fme7Chip, ToneAndNoise)
{
   reg(0, 0x20);
   reg(6, 0x01);
   reg(8, 0x0F);
   const int h = level(15);
   // Tone alone: +-2h (the result is twice the channels' sum).
   reg(7, 0x3E);
   std::set<int> values;
   for (int i = 0; i < 4000; i++)
      values.insert(render());
   EXPECT_EQ(values, (std::set<int>{-2 * h, 2 * h}));
   // Tone and noise: +-2h or 0 for the channel, doubled.
   reg(7, 0x36);
   values.clear();
   for (int i = 0; i < 4000; i++)
      values.insert(render());
   EXPECT_EQ(values, (std::set<int>{-4 * h, 0, 4 * h}));
   // Volume 0 is silent; other volumes step by 3 dB (half an octave... a
   // factor of 2 per two steps).
   reg(8, 0x00);
   for (int i = 0; i < 100; i++)
      ASSERT_EQ(render(), 0);
   EXPECT_NEAR((double)level(13) / level(15), 0.5, 0.001);
}

TEST_F(Fme7Chip, TonePitchAndNoiseSequence)
{
   reg(2, 100);
   reg(7, 0x3D);
   reg(9, 0x0F);
   std::vector<int> samples;
   for (int i = 0; i < 48000; i++)
      samples.push_back(render());
   double expected = 21477270.0 / 192.0 / (2.0 * 101.0);
   EXPECT_NEAR(sound_crossing_frequency(samples, 0, 48000), expected, expected * 0.01);

   // The noise register: 17 bits, never stuck.
   reg(6, 0x00);
   reg(7, 0x37);
   std::set<int> seen;
   int changes = 0, last = chip.noise.output;
   for (int i = 0; i < 48000; i++) {
      render();
      ASSERT_GT(chip.noise.shift, 0);
      ASSERT_LT(chip.noise.shift, 1 << 17);
      changes += chip.noise.output != last;
      last = chip.noise.output;
   }
   EXPECT_GT(changes, 10000);
}

TEST_F(Fme7Chip, EnvelopeDrivesTheVolume)
{
   reg(0, 0x10);
   reg(7, 0x3E);
   reg(8, 0x10);
   reg(11, 0x00);
   reg(12, 0x00); // period 1: 111860.8 / 48000 levels per sample
   reg(13, 0x0D); // up and hold at 31
   for (int i = 0; i < 40; i++)
      render();
   EXPECT_EQ(exsound_fme7_shapes[chip.envelope.position].level, 31);
   EXPECT_EQ(chip.envelope.output, exsound_log_to_linear(32, 9));
   EXPECT_EQ(std::abs(render()), 2 * chip.envelope.output);
   // Shape 9: down and hold at level 0, which is silent.
   reg(13, 0x09);
   for (int i = 0; i < 40; i++)
      render();
   EXPECT_EQ(exsound_fme7_shapes[chip.envelope.position].level, 0);
   EXPECT_EQ(chip.envelope.output, 0);
   EXPECT_EQ(render(), 0);
}

TEST_F(Fme7Chip, EveryEnvelopePeriodFinishesAndStaysInRange)
{
   const int extremes[] = {0x00, 0x01, 0x1F, 0x20, 0x7F, 0x80, 0xFE, 0xFF};
   const int top = exsound_log_to_linear(32, 9);
   for (int coarse : extremes) {
      for (int fine : extremes) {
         exsound_fme7_reset(&chip, 48000);
         reg(0, 0x01);
         reg(7, 0x3E);
         reg(8, 0x10);
         reg(13, 0x0E);
         reg(11, fine);
         reg(12, coarse);
         const int64_t period = ((int64_t)(coarse << 8) + fine + 1) << 18;
         for (int i = 0; i < 2000; i++) {
            int v = render();
            ASSERT_LE(std::abs(v), 2 * top);
            ASSERT_GE(chip.envelope.output, 0);
            ASSERT_LE(chip.envelope.output, top);
            ASSERT_GE(chip.envelope.counter, 0);
            ASSERT_LT(chip.envelope.counter, period);
         }
         ASSERT_EQ(chip.envelope.period, period) << coarse << "/" << fine;
      }
   }
}

// The longest envelopes also through the renderer, as a machine state's chip
// mask can select the chip for any board's writes.
TEST(Fme7Render, LongestEnvelopeThroughTheRenderer)
{
   sound_rig rig;
   rig.context->exsound_chips = APU_EXSOUND_FME7;
   const int writes[][2] = {{0, 0x80}, {7, 0x3E}, {8, 0x10}, {11, 0xFF}, {12, 0xFF}, {13, 0x0A}};
   for (auto w : writes) {
      apu_queue_exsound_write(0xC000, w[0]);
      apu_queue_exsound_write(0xE000, w[1]);
   }
   std::vector<int> samples = rig.render(30);
   // Shape 10 starts at level 31; the counter starts at 0, so the first
   // sample takes a step to 30, and the next is 2^34 / 610909 = 28120
   // samples away: the level holds all the while.
   int level = 2 * exsound_log_to_linear((((~30) & 0x1F) << 11) + 32, 9);
   for (int v : samples)
      ASSERT_TRUE(v == level >> 8 || v == -level >> 8) << v;
   EXPECT_EQ(exsound_fme7_shapes[rig.context->fme7_chip.envelope.position].level, 30);
}

// A VRC6 board passes every write to the sound unit; a machine state can
// name the FME7 type as the chip, which then takes the board's $C000 and
// $E000 writes: the longest envelope must not stop the renderer.
using Fme7OnABoard = BoardSoundTest;

TEST_F(Fme7OnABoard, LongestEnvelopeFromVrc6BoardWrites)
{
   ASSERT_EQ(start(24, 16, 32), 0);
   papu_set_exsound(APU_EXSOUND_FME7);
   const int writes[][2] = {{7, 0x3E}, {0, 0x40}, {8, 0x10}, {11, 0xFF}, {12, 0xFF}, {13, 0x08}};
   for (auto w : writes) {
      poke(0xC000, w[0]);
      poke(0xE000, w[1]);
   }
   std::vector<uint8_t> frame(800 * 2);
   for (int i = 0; i < 3; i++)
      apu_render_mono(frame.data(), 800, 0);
   EXPECT_EQ(apu_current()->fme7_chip.envelope.period, (int64_t)1 << 34);
   EXPECT_GT(apu_current()->fme7_chip.envelope.output, 0);
}

} // namespace
