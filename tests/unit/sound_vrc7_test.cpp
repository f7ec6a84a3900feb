// The FM chip on its own record: its tables and oscillators, the register
// decoder with its instrument rules, the key and envelope, and phases that
// wrap without overflow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "sound/apu.h"
#include "sound/exsound_log.h"
#include "sound/vrc7.h"
#include "sound_harness.h"

namespace {

class Vrc7Chip : public ::testing::Test {
protected:
   sound_rig rig; // the log-domain tables
   apu_vrc7_chip chip;
   void SetUp() override { exsound_vrc7_reset(&chip, 48000); }
   void reg(int r, int value)
   {
      exsound_vrc7_write(&chip, 0x9010, r);
      exsound_vrc7_write(&chip, 0x9030, value);
   }
   // Takes the channels' pending changes without computing an FM sample.
   void apply()
   {
      int steps[6];
      for (int n = 0; n < 6; n++) {
         steps[n] = chip.channels[n].step;
         chip.channels[n].step = 0;
      }
      exsound_vrc7_render(&chip);
      for (int n = 0; n < 6; n++)
         chip.channels[n].step = steps[n];
   }
   // Exactly one FM sample per render.
   void one_fm_sample_per_render()
   {
      for (apu_vrc7_channel &channel : chip.channels) {
         channel.step = 0x40000;
         channel.sample_counter = 0;
      }
   }
   void custom(const int (&bytes)[8])
   {
      for (int i = 0; i < 8; i++)
         reg(i, bytes[i]);
   }
   bool silent(int renders)
   {
      for (int i = 0; i < renders; i++)
         if (exsound_vrc7_render(&chip) != 0)
            return false;
      return true;
   }
};

// A carrier sine at full level with attack rate 15, sustained.
const int pure_sine[8] = {0x21, 0x21, 0x3F, 0x00, 0x00, 0xF0, 0x0F, 0x0F};

TEST_F(Vrc7Chip, SineTableQuarterPointsAndSymmetry)
{
   const int *sine = exsound_vrc7_full_sine;
   EXPECT_EQ(sine[0], 0x40000);
   EXPECT_EQ(sine[256], 0);
   EXPECT_EQ(sine[512], 0x40001);
   EXPECT_EQ(sine[768], 1);
   EXPECT_EQ(sine[1], 60198); // 2 x trunc(-4096 x log2(sin(2 pi / 1024)))
   EXPECT_NEAR(sine[128], 4096, 2); // sin 45 degrees: half an octave down
   for (int k = 1; k < 256; k++) {
      ASSERT_EQ(sine[512 - k], sine[k]) << k;
      ASSERT_EQ(sine[512 + k], sine[k] + 1) << k;
      ASSERT_EQ(sine[1024 - k], sine[k] + 1) << k;
      ASSERT_EQ(sine[k] % 2, 0) << k;
      ASSERT_LE(sine[k + 1 < 256 ? k + 1 : 255], sine[k]) << k; // rising to the peak
   }
   for (int k = 0; k < 1024; k++)
      ASSERT_EQ(exsound_vrc7_half_sine[k], k < 512 ? sine[k] : 0x40000) << k;
   // Through the conversion, the peak is the full level and the zero silent.
   EXPECT_EQ(exsound_log_to_linear(sine[256], 9), 1 << 21);
   EXPECT_EQ(exsound_log_to_linear(sine[768], 9), -(1 << 21));
   EXPECT_EQ(exsound_log_to_linear(sine[0], 9), 0);
}

// At 45 degrees and its mirrors the level is exactly half an octave down:
// -4096 x log2(sin) is exactly 2048, so the entries are 4096 (4097 where the
// sine is negative), not one step less.
TEST_F(Vrc7Chip, SineTableEntriesAtFortyFiveDegreesAreExact)
{
   const struct { const char *name; int index; int full; int half; } cases[] = {
      {"45 degrees", 128, 4096, 4096},
      {"135 degrees", 384, 4096, 4096},
      {"225 degrees, negative", 640, 4097, 0x40000},
      {"315 degrees, negative", 896, 4097, 0x40000},
   };
   for (const auto &c : cases) {
      EXPECT_EQ(exsound_vrc7_full_sine[c.index], c.full) << c.name;
      EXPECT_EQ(exsound_vrc7_half_sine[c.index], c.half) << c.name;
   }
}

// Every other entry is the formula's value, here computed in double
// precision: none of them lies near a whole number, where the two precisions
// could part.
TEST_F(Vrc7Chip, SineTableOtherEntriesFollowTheFormula)
{
   const double pi = 3.14159265358979323846;
   for (int k = 1; k < 256; k++) {
      if (k == 128)
         continue;
      const int v = 2 * (int)(-4096.0 * std::log2(std::sin(2.0 * pi * k / 1024.0)));
      ASSERT_EQ(exsound_vrc7_full_sine[k], v) << k;
      ASSERT_EQ(exsound_vrc7_full_sine[512 - k], v) << k;
      ASSERT_EQ(exsound_vrc7_full_sine[512 + k], v + 1) << k;
      ASSERT_EQ(exsound_vrc7_full_sine[1024 - k], v + 1) << k;
   }
}

TEST_F(Vrc7Chip, TremoloAndVibratoOscillators)
{
   EXPECT_EQ(exsound_vrc7_am_period(), 13759225);
   EXPECT_EQ(exsound_vrc7_pm_period(), 7954553);
   EXPECT_EQ(exsound_vrc7_am_table[0], 1638);
   EXPECT_EQ(exsound_vrc7_am_table[64], 3276);
   EXPECT_EQ(exsound_vrc7_pm_table[0], 65536);
   EXPECT_EQ(exsound_vrc7_pm_table[64], 66068);
   EXPECT_EQ(exsound_vrc7_pm_table[192], 65008);
   for (int k = 0; k < 256; k++) {
      ASSERT_GE(exsound_vrc7_am_table[k], 0);
      ASSERT_LE(exsound_vrc7_am_table[k], 3276);
   }
   const struct {
      const apu_vrc7_oscillator &oscillator;
      const int *table;
      int period;
      int entries_per_second; // 49715.9 FM samples / 52.4873 or / 30.3442
   } cases[] = {
      {chip.am, exsound_vrc7_am_table, 13759225, 947},
      {chip.pm, exsound_vrc7_pm_table, 7954553, 1638},
   };
   for (const auto &c : cases) {
      EXPECT_EQ(c.oscillator.period, c.period);
      EXPECT_EQ(c.oscillator.index_mask, 255);
      EXPECT_EQ(c.oscillator.table, c.table);
      EXPECT_EQ(c.oscillator.output, c.table[0]);
   }
   // One second of output: 3.7 and 6.4 turns of the tables.
   int turns[2] = {0, 0}, last[2] = {0, 0};
   for (int i = 0; i < 48000; i++) {
      exsound_vrc7_render(&chip);
      const apu_vrc7_oscillator *o[2] = {&chip.am, &chip.pm};
      for (int j = 0; j < 2; j++) {
         if (o[j]->index < last[j])
            turns[j]++;
         last[j] = o[j]->index;
         ASSERT_EQ(o[j]->output, o[j]->table[o[j]->index]);
      }
   }
   EXPECT_NEAR(turns[0] * 256 + last[0], cases[0].entries_per_second, 1);
   EXPECT_NEAR(turns[1] * 256 + last[1], cases[1].entries_per_second, 1);
}

TEST_F(Vrc7Chip, ResetState)
{
   EXPECT_EQ(chip.master_attenuation, 32);
   for (const apu_vrc7_channel &channel : chip.channels) {
      EXPECT_EQ(channel.instrument_number, 16);
      EXPECT_EQ(channel.feedback_shift, 31);
      EXPECT_EQ(channel.output, 0x40000);
      EXPECT_EQ(channel.modulator.sine, exsound_vrc7_full_sine);
      EXPECT_EQ(channel.carrier.sine, exsound_vrc7_full_sine);
      EXPECT_EQ(channel.carrier.envelope_state, 0);
      for (int byte : channel.instrument)
         EXPECT_EQ(byte, 0);
   }
   EXPECT_TRUE(silent(2000));

   // A key write on the all-zero instrument: attack shift 15, decay and
   // release rate 0, sustain level 0.
   reg(0x20, 0x10);
   apply();
   for (const apu_vrc7_operator *op : {&chip.channels[0].modulator, &chip.channels[0].carrier}) {
      EXPECT_EQ(op->attack_shift, 15);
      EXPECT_EQ(op->decay_rate, 0);
      EXPECT_EQ(op->release_rate, 0);
      EXPECT_EQ(op->sustain_level, 0);
      EXPECT_EQ(op->envelope_state, 1);
   }
}

TEST_F(Vrc7Chip, IgnoredRegistersAndAddresses)
{
   apu_vrc7_chip before;
   const int ignored[][2] = {{0x08, 0x11}, {0x0F, 0x22}, {0x16, 0x33}, {0x1F, 0x44}, {0x26, 0x10},
                             {0x2F, 0x10}, {0x36, 0x30}, {0x3F, 0x30}, {0x40, 0x55}, {0xFF, 0x66}};
   for (auto w : ignored) {
      reg(w[0], w[1]);
      std::memcpy(&before, &chip, sizeof chip);
      reg(w[0], w[1]);
      // Only the latch differs from a chip that never saw the write.
      EXPECT_EQ(std::memcmp(&before, &chip, sizeof chip), 0) << std::hex << w[0];
   }
   // Other addresses neither latch nor write.
   exsound_vrc7_write(&chip, 0x9011, 0x10);
   exsound_vrc7_write(&chip, 0x9031, 0x99);
   exsound_vrc7_write(&chip, 0x8000, 0x10);
   EXPECT_EQ(chip.address, 0xFF);
   EXPECT_EQ(std::memcmp(&before, &chip, sizeof chip), 0);
   // The last channel's registers do reach it.
   reg(0x15, 0x77);
   EXPECT_EQ(chip.channels[5].frequency_low, 0x77);
   EXPECT_EQ(chip.channels[5].changed, 2);
}

TEST_F(Vrc7Chip, CustomInstrumentReachesAChannelAtItsNextInstrumentWrite)
{
   custom(pure_sine);
   EXPECT_EQ(chip.custom_changed, 0x3F);
   reg(0x10, 0x40);
   for (int byte : chip.channels[0].instrument)
      EXPECT_EQ(byte, 0);
   EXPECT_TRUE(silent(2000)); // no key yet

   reg(0x30, 0x00);
   EXPECT_EQ(chip.channels[0].instrument_number, 16);
   EXPECT_EQ(std::memcmp(chip.channels[0].instrument, pure_sine, sizeof pure_sine), 0);
   EXPECT_EQ(chip.custom_changed, 0x3E);
   EXPECT_EQ(chip.channels[0].changed & 4, 4);
   EXPECT_TRUE(silent(2000)); // still no key

   reg(0x20, 0x18); // key on, block 4
   EXPECT_FALSE(silent(2000));

   // A further change of the custom instrument waits for the next $3x write,
   // and a $30 write while the channel's copy is current takes nothing.
   apu_vrc7_channel &channel = chip.channels[0];
   channel.changed = 0;
   reg(0x30, 0x05);
   EXPECT_EQ(channel.changed, 0);
   EXPECT_EQ(channel.carrier.total_level, 20);
   reg(0x01, 0x22);
   EXPECT_EQ(channel.instrument[1], 0x21);
   reg(0x30, 0x00);
   EXPECT_EQ(channel.instrument[1], 0x22);
   EXPECT_EQ(channel.changed, 4);
}

TEST_F(Vrc7Chip, BuiltInInstrumentsAndTheirVolumeWrites)
{
   reg(0x33, 0x3A); // channel 3: instrument 3, volume 10
   apu_vrc7_channel &channel = chip.channels[3];
   EXPECT_EQ(channel.instrument_number, 3);
   for (int i = 0; i < 8; i++)
      EXPECT_EQ(channel.instrument[i], exsound_vrc7_instruments[2][i]) << i;
   EXPECT_EQ(channel.carrier.total_level, 40);
   apply();
   // 01 51 4F 04 D8 E0 0F 0F: feedback 4 (shift 23), modulator level 15,
   // key scales 1 and 0, the carrier with key-scaled rates and multiplier 1.
   EXPECT_EQ(channel.feedback_shift, 23);
   EXPECT_EQ(channel.modulator.total_level, 0x0F);
   EXPECT_EQ(channel.modulator.key_scale, 1);
   EXPECT_EQ(channel.carrier.key_scale, 0);
   EXPECT_EQ(channel.carrier.vibrato, 1);
   EXPECT_EQ(channel.modulator.attack_rate4, 13 * 4);
   EXPECT_EQ(channel.modulator.decay_rate4, 8 * 4);
   EXPECT_EQ(channel.carrier.sustain_level, 0);
   EXPECT_EQ(channel.carrier.release_rate4, 15 * 4);

   // Naming the instrument already in use only sets the volume.
   channel.changed = 0;
   reg(0x33, 0x37);
   EXPECT_EQ(channel.changed, 0);
   EXPECT_EQ(channel.carrier.total_level, 28);
   reg(0x33, 0xF0);
   EXPECT_EQ(channel.instrument_number, 15);
   EXPECT_EQ(channel.changed, 4);

   // Feedback shifts by bits 0-2 of byte 3, and the half sines.
   const struct {
      int byte3, shift;
      bool half_modulator, half_carrier;
   } cases[] = {{0x00, 31, false, false}, {0x01, 26, false, false}, {0x0F, 20, true, false}, {0x12, 25, false, true}};
   for (const auto &c : cases) {
      int bytes[8] = {0, 0, 0, c.byte3, 0, 0, 0, 0};
      custom(bytes);
      reg(0x30, 0x00);
      apply();
      EXPECT_EQ(chip.channels[0].feedback_shift, c.shift) << c.byte3;
      EXPECT_EQ(chip.channels[0].modulator.sine == exsound_vrc7_half_sine, c.half_modulator) << c.byte3;
      EXPECT_EQ(chip.channels[0].carrier.sine == exsound_vrc7_half_sine, c.half_carrier) << c.byte3;
   }
}

TEST_F(Vrc7Chip, KeyOnAfterKeyOffRestartsTheEnvelope)
{
   int slow[8] = {0x21, 0x21, 0x00, 0x00, 0x40, 0x40, 0x0F, 0x0F};
   custom(slow);
   reg(0x30, 0x00);
   reg(0x10, 0x80);
   reg(0x20, 0x18);
   apply();
   apu_vrc7_channel &channel = chip.channels[0];
   for (const apu_vrc7_operator *op : {&channel.modulator, &channel.carrier}) {
      EXPECT_EQ(op->envelope_state, 1);
      EXPECT_EQ(op->envelope, 0x3F0000);
      EXPECT_EQ(op->attack_shift, 11);
   }
   for (int i = 0; i < 300; i++)
      exsound_vrc7_render(&chip);
   int during_attack = channel.carrier.envelope;
   EXPECT_LT(during_attack, 0x3F0000);
   EXPECT_EQ(channel.carrier.envelope_state, 1);

   // A $2x write that keeps the key on restarts nothing.
   reg(0x20, 0x18);
   apply();
   EXPECT_EQ(channel.carrier.envelope, during_attack);

   reg(0x20, 0x08); // key off: released
   apply();
   EXPECT_EQ(channel.modulator.envelope_state, 5);
   EXPECT_EQ(channel.carrier.envelope_state, 5);
   for (int i = 0; i < 100; i++)
      exsound_vrc7_render(&chip);
   EXPECT_GT(channel.carrier.envelope, during_attack);

   reg(0x20, 0x38); // on again, with sustain: attack from the top
   apply();
   for (const apu_vrc7_operator *op : {&channel.modulator, &channel.carrier}) {
      EXPECT_EQ(op->envelope_state, 1);
      EXPECT_EQ(op->envelope, 0x3F0000);
      EXPECT_EQ(op->sustain, 1);
   }
}

TEST_F(Vrc7Chip, EnvelopeStates)
{
   // Attack rate 15 without key scaling: shift 0, at the top in one FM
   // sample, which also takes the first decay step; then decay to the
   // sustain level and hold (sustained) or go on into the release (not
   // sustained).
   int bytes[8] = {0x20, 0x00, 0x00, 0x00, 0xF8, 0xF8, 0x1F, 0x1F};
   custom(bytes);
   reg(0x30, 0x00);
   reg(0x20, 0x10);
   apply();
   one_fm_sample_per_render();
   apu_vrc7_channel &channel = chip.channels[0];
   EXPECT_EQ(channel.carrier.attack_shift, 0);
   EXPECT_EQ(channel.carrier.decay_rate, 32);
   exsound_vrc7_render(&chip);
   EXPECT_EQ(channel.carrier.envelope, 32);
   EXPECT_EQ(channel.carrier.envelope_state, 2);
   const int sustain = 1 << 18;
   EXPECT_EQ(channel.carrier.sustain_level, sustain);
   for (int i = 0; i < sustain / 32 + 2; i++)
      exsound_vrc7_render(&chip);
   EXPECT_EQ(channel.modulator.envelope_state, 4); // sustained: holds
   EXPECT_EQ(channel.carrier.envelope_state, 3);   // decays on
   int held = channel.modulator.envelope;
   for (int i = 0; i < 1000; i++)
      exsound_vrc7_render(&chip);
   EXPECT_EQ(channel.modulator.envelope, held);
   // Release rate 15 x 4 = 60: off once past 0xFFFFFF.
   for (int i = 0; i < 0x1000000 / 60 + 10; i++)
      exsound_vrc7_render(&chip);
   EXPECT_EQ(channel.carrier.envelope_state, 0);
   // Key off from the hold: a sustained operator without the channel's
   // sustain bit releases at its release rate.
   reg(0x20, 0x00);
   apply();
   EXPECT_EQ(channel.modulator.envelope_state, 5);
   EXPECT_EQ(channel.carrier.envelope_state, 0); // off stays off
   exsound_vrc7_render(&chip);
   EXPECT_EQ(channel.modulator.envelope, held + 60);
}

TEST_F(Vrc7Chip, KeyScaledRates)
{
   // Carrier with key-scaled rates and key scale 3: k = block-and-key & 15.
   int bytes[8] = {0x00, 0x10, 0x00, 0xC0, 0x00, 0x45, 0x00, 0x0C};
   custom(bytes);
   reg(0x30, 0x00);
   reg(0x20, 0x1F);
   apply();
   const apu_vrc7_operator &carrier = chip.channels[0].carrier;
   EXPECT_EQ(carrier.attack_shift, 15 - ((16 + 15) >> 2));
   EXPECT_EQ(carrier.decay_rate, 20 + 15);
   EXPECT_EQ(carrier.release_rate, std::min(48 + 15, 63));
   // Key scale 1: k = 15 >> 2.
   bytes[3] = 0x40;
   custom(bytes);
   reg(0x30, 0x00);
   apply();
   EXPECT_EQ(carrier.decay_rate, 20 + 3);
}

TEST_F(Vrc7Chip, PhasesWrapWithoutOverflow)
{
   // The fastest phase: multiplier 30, f = 511, block 7, for two seconds.
   int bytes[8] = {0x2F, 0x2F, 0x00, 0x07, 0xF0, 0xF0, 0x00, 0x00};
   custom(bytes);
   reg(0x30, 0x00);
   reg(0x10, 0xFF);
   reg(0x20, 0x1F);
   apply();
   one_fm_sample_per_render();
   const uint32_t increment = 30 * 511 << 7;
   EXPECT_EQ(chip.channels[0].carrier.phase_increment, (int)increment);
   for (int i = 1; i <= 100000; i++) {
      int v = exsound_vrc7_render(&chip);
      ASSERT_LE(std::abs(v), 6 << 21);
      ASSERT_EQ(chip.channels[0].carrier.phase, (uint32_t)(increment * (uint64_t)i)) << i;
   }
}

} // namespace
