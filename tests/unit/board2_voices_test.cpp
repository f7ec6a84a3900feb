// The log-domain conversions and the VRC6- and N106-type voices, on their
// chip records and through the sound core's renderer; and the boards'
// writes reaching the sound unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <allegro.h>
#include <cstring>
#include <vector>

#include "board2_fixture.h"
#include "core/machine.h"
#include "mmc/mmc5.h"
#include "mmc/vrc6.h"
#include "sound/apu.h"
#include "sound/audio.h"
#include "sound/exsound_log.h"
#include "sound/n106.h"
#include "sound/papu.h"
#include "sound/vrc6.h"
#include "sound_harness.h"

namespace {

TEST(ExsoundLog, TablesAndConversion)
{
   sound_rig rig; // builds the tables
   // The table covers one octave in 4096 steps, from 1 << 30 down to just above 1 << 29.
   EXPECT_EQ(apu_exp_table[0], 1073741824);
   EXPECT_EQ(apu_exp_table[4095], 536961771);
   // Attenuations are logarithms with 8192 to the octave: 64 is full level, 16 is a quarter of it,
   // hence two octaves or 16384. Zero has no logarithm and gets 15 octaves. Entries are even
   // because bit 0 of a logarithm carries the sign.
   EXPECT_EQ(apu_attenuation_table[0], 122880);
   EXPECT_EQ(apu_attenuation_table[1], 49152);
   EXPECT_EQ(apu_attenuation_table[16], 16384);
   EXPECT_EQ(apu_attenuation_table[64], 0);
   for (int i = 0; i <= 64; i++)
      EXPECT_EQ(apu_attenuation_table[i] % 2, 0) << i;

   // The table value is shifted right by the octaves plus the second argument: (1 << 30) >> 7 = 1
   // << 23. A total shift of 30 gives 0, not 1.
   EXPECT_EQ(exsound_log_to_linear(0, 7), 1 << 23);
   EXPECT_EQ(exsound_log_to_linear(1, 7), -(1 << 23));
   EXPECT_EQ(exsound_log_to_linear(8192, 7), 1 << 22); // one octave down
   EXPECT_EQ(exsound_log_to_linear(8192 * 22, 7), 2);
   EXPECT_EQ(exsound_log_to_linear(8192 * 23, 7), 0); // total shift 30
   // 0x2BFFE is 21 octaves and 4095 steps, so the result is 536961771 >> 29 = 1. At 0x2C000 the
   // total shift reaches 30.
   EXPECT_EQ(exsound_log_to_linear(0x2BFFE, 8), 1);
   EXPECT_EQ(exsound_log_to_linear(0x2BFFF, 8), -1);
   EXPECT_EQ(exsound_log_to_linear(0x2C000, 8), 0);
   EXPECT_EQ(exsound_volume_log(-16), 16385);
   EXPECT_EQ(exsound_volume_log(16), 16384);

   // Exact quotients, also where a double would round the wrong way.
   EXPECT_EQ(exsound_scaled_quotient(21477270, 18, 48000 * 12), 9774544);
   EXPECT_EQ(exsound_scaled_quotient(21477270, 20, 48000 * 45), 10426180);
   // The first argument is shifted left by the second, divided by the third, and the fraction
   // dropped: 7 * 8 / 3 = 18.
   EXPECT_EQ(exsound_scaled_quotient(7, 3, 3), 18);
   EXPECT_EQ(exsound_scaled_quotient(1, 30, 3), 357913941);
}

class Vrc6Voice : public ::testing::Test {
protected:
   sound_rig rig; // the tables
   apu_vrc6_chip chip;
   void SetUp() override { exsound_vrc6_reset(&chip, 48000); }
   void write(int address, int value) { exsound_vrc6_write(&chip, address, value); }
   // One duty step per render: the rate equals the period.
   void one_step_per_sample(apu_vrc6_pulse &pulse)
   {
      // This render takes the written registers into the period, so it must come before the rate
      // is copied from it.
      exsound_vrc6_render_pulse(&chip, &pulse);
      pulse.rate = pulse.period;
      pulse.phase = 0;
   }
};

TEST_F(Vrc6Voice, ResetRatesAndSilence)
{
   // Clocks per sample with 18 fraction bits: 21477270 / 12 / 48000 is about 37.287, times 1 <<
   // 18. The sawtooth runs at half that rate.
   EXPECT_EQ(chip.pulse_1.rate, 9774544);
   EXPECT_EQ(chip.pulse_2.rate, 9774544);
   EXPECT_EQ(chip.sawtooth.rate, 9774544 / 2);
   EXPECT_EQ(chip.volume_offset, 32);
   for (int i = 0; i < 100; i++)
      ASSERT_EQ(exsound_vrc6_render(&chip), 0);
}

TEST_F(Vrc6Voice, PulseLevels)
{
   // Bit 7 of the first register holds the output high whatever the duty. Volume 15 is 15/64 of 1
   // << 23, or 1966080, which the offset of 32 lowers slightly. Volume 0 still gives 255, since
   // its attenuation is finite.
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
   // Bits 4-6 hold the duty, and a step sounds when its number is above it: duty 3 leaves steps
   // 0-3 low and 4-15 high.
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
      // A question mark left over would betray a step that was not reached; 32 renders pass the 16
      // steps twice.
      std::string seen(16, '?');
      for (int i = 0; i < 32; i++) {
         int level = exsound_vrc6_render_pulse(&chip, &chip.pulse_2);
         seen[chip.pulse_2.step] = level ? '1' : '0';
      }
      EXPECT_EQ(seen, c.pattern) << c.r0;
   }
}

TEST_F(Vrc6Voice, PeriodFromTheHighRegisterAlone)
{
   // The low four bits are the high part of the period and one is added: with the low register at
   // 0, 0x83 gives 3 * 256 + 0 + 1, in units of 1 << 18. A render must follow the write before the
   // period changes.
   write(0x9002, 0x83);
   exsound_vrc6_render(&chip);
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
   // Six steps add 42 each and reach 252, and the seventh clears the accumulator. The level comes
   // from the top five bits of the byte: 126 >> 3 = 15.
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
   // The pulse swings between 0 and 7659 rather than around zero, so its crossings are counted at
   // 3000.
   EXPECT_NEAR(sound_crossing_frequency(samples, 3000, 48000), expected, expected * 0.01);
   EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 1960888 >> 8);

   sound_rig saw_rig;
   saw_rig.context->exsound_chips = APU_EXSOUND_VRC6;
   apu_queue_exsound_write(0xB000, 36);
   apu_queue_exsound_write(0xB001, 253);
   apu_queue_exsound_write(0xB002, 0x80);
   samples = saw_rig.render(10);
   expected = 1789772.5 / (14.0 * 254.0);
   // The first step, 36 >> 3 = 4, gives about 2042, just over the threshold of 2000, so a ramp
   // crosses it upwards once.
   EXPECT_NEAR(sound_crossing_frequency(samples, 2000, 48000), expected, expected * 0.01);

   // The expansion switch off: no voice is stepped.
   sound_rig off;
   off.context->exsound_chips = APU_EXSOUND_VRC6;
   apu_enable_channel(APU_CHANNEL_EXSOUND, 0);
   // 0x8F would hold a constant full level, so zeros here prove the switch and not a low stretch
   // of the wave.
   apu_queue_exsound_write(0x9000, 0x8F);
   apu_queue_exsound_write(0x9002, 0x80);
   samples = off.render(1);
   EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int s) { return s == 0; }));
}

class N106Voice : public ::testing::Test {
protected:
   sound_rig rig;
   apu_n106_chip chip;
   void SetUp() override { n106_chip_reset(&chip, 48000); }
   void poke_ram(int address, int value)
   {
      n106_chip_write(&chip, 0xF800, address); // no auto-increment
      n106_chip_write(&chip, 0x4800, value);
   }
};

TEST_F(N106Voice, ResetAndRam)
{
   EXPECT_EQ(chip.rate, 10426180);
   EXPECT_EQ(chip.voice_count, 8);
   EXPECT_EQ(chip.auto_increment, 1);
   EXPECT_EQ(chip.volume_offset, 32);
   for (const apu_n106_voice &voice : chip.voices) {
      EXPECT_EQ(voice.wave_length, 0x400000);
      EXPECT_EQ(voice.volume_log, apu_attenuation_table[0]);
   }
   // Auto-increment from $F800 bit 7, wrapping at 128.
   n106_chip_write(&chip, 0xF800, 0x80 | 0x7E);
   n106_chip_write(&chip, 0x4800, 0x98);
   n106_chip_write(&chip, 0x4800, 0x70);
   n106_chip_write(&chip, 0x4800, 0x0F);
   EXPECT_EQ(chip.ram[0x7E], 0x98);
   EXPECT_EQ(chip.ram[0x7F], 0x70);
   EXPECT_EQ(chip.ram[0x00], 0x0F);
   EXPECT_EQ(chip.ram_address, 1);
   EXPECT_EQ(chip.voice_count, 8); // $70 at $7F: ((7) & 7) + 1
   // Nibble logs: 8 silent, above positive, below negative.
   EXPECT_EQ(chip.nibble_logs[2 * 0x7E], apu_attenuation_table[0]);      // 8
   EXPECT_EQ(chip.nibble_logs[2 * 0x7E + 1], apu_attenuation_table[4]);  // 9
   EXPECT_EQ(chip.nibble_logs[0], apu_attenuation_table[28]);            // 15
   EXPECT_EQ(chip.nibble_logs[1], apu_attenuation_table[32] + 1);        // 0
   // Other addresses are ignored.
   n106_chip_write(&chip, 0x4801, 0x55);
   n106_chip_write(&chip, 0xF801, 0x00);
   EXPECT_EQ(chip.ram[1], 0);
   EXPECT_EQ(chip.ram_address, 1);
}

TEST_F(N106Voice, OnlyTheLastVoicesStep)
{
   // Voice 0 and voice 7 both get a frequency; one voice sounds.
   poke_ram(0x40, 0x00);
   poke_ram(0x42, 0x00);
   poke_ram(0x44, 0x01);
   poke_ram(0x78, 0x00);
   poke_ram(0x7A, 0x00);
   // Bits 2-4 take four samples each off a length of 32: 0x05 has 1 there, so 32 - 4 = 28.
   poke_ram(0x7C, 0x05); // length 28, frequency bits 16-17 = 1
   poke_ram(0x7F, 0x0F); // voice count 1, volume 15
   EXPECT_EQ(chip.voice_count, 1);
   n106_chip_render(&chip);
   EXPECT_EQ(chip.voices[0].frequency, 0);
   EXPECT_EQ(chip.voices[0].position, 0);
   EXPECT_NE(chip.voices[7].position, 0);
   EXPECT_EQ(chip.voices[7].wave_length, 28 << 18);
}

TEST_F(N106Voice, WaveStepping)
{
   // One sample of the wave per output sample: frequency 1 << 16 added four
   // times a sample (the rate is four of one voice's clock shares). 28
   // samples long.
   for (int a = 0; a < 14; a++)
      poke_ram(a, (a * 0x11 + 0x21) & 0xFF);
   poke_ram(0x78, 0x00);
   poke_ram(0x7A, 0x00);
   poke_ram(0x7C, 0x05); // length 28, frequency bits 16-17 = 1
   poke_ram(0x7E, 0x00);
   poke_ram(0x7F, 0x0C); // voice count 1, volume 12
   // A whole 1 << 20 of the rate clocks the voice once, so four additions of 1 << 16 move the
   // position by 1 << 18, one sample.
   chip.rate = 4 << 20;
   n106_chip_render(&chip); // takes the registers, steps to sample 1
   ASSERT_EQ(chip.voices[7].frequency, 1 << 16);
   int volume = apu_attenuation_table[12 * 4];
   // Counting starts at 2 because the render above already reached sample 1, and the run passes
   // the end of the wave at 28 and 56.
   for (int i = 2; i < 60; i++) {
      int sample = i % 28;
      int level = n106_chip_render(&chip);
      int expected = exsound_log_to_linear(chip.nibble_logs[sample] + volume + 32, 8);
      ASSERT_EQ(level, expected) << i;
      ASSERT_EQ(chip.voices[7].position >> 18, sample) << i;
   }
}

TEST(N106Render, ThroughTheRendererWhenSelected)
{
   sound_rig rig;
   rig.context->exsound_chips = APU_EXSOUND_N106;
   apu_queue_exsound_write(0xF800, 0x80);
   for (int a = 0; a < 8; a++)
      apu_queue_exsound_write(0x4800, a < 4 ? 0xFF : 0x00); // a square wave
   // Voice 7: a low frequency, 16 samples from offset 0, volume 15, alone.
   const int regs[8] = {0x00, 0, 0x40, 0, 0x10, 0, 0x00, 0x0F};
   // The address is set before each value with bit 7 clear, which also ends the auto-increment
   // used for the wave. 0x10 in the fifth byte makes the length 32 - 16 = 16, the eight bytes just
   // written.
   for (int i = 0; i < 8; i++) {
      apu_queue_exsound_write(0xF800, 0x78 + i);
      apu_queue_exsound_write(0x4800, regs[i]);
   }
   std::vector<int> samples = rig.render(4);
   // Samples of 15 lie above the centre of 8 and samples of 0 below it, so the output must reach
   // both sides of zero.
   EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 0);
   EXPECT_LT(*std::min_element(samples.begin(), samples.end()), 0);
}

// ---------------------------------------------------------------- boards to sound

class BoardSound : public Board2Test {
protected:
   void SetUp() override
   {
      set_config_file("/dev/null");
      audio_load_settings();
      ASSERT_EQ(papu_init(), 0);
      papu_reset();
   }
   void TearDown() override
   {
      papu_exit();
      Board2Test::TearDown();
   }
   static std::vector<std::pair<int, int>> queued()
   {
      std::vector<std::pair<int, int>> writes;
      apu_context *c = apu_current();
      // Walks from the oldest entry to the head without taking anything out; the mask wraps the
      // index round the ring.
      for (int i = c->exsound_tail; i != c->exsound_head; i = (i + 1) & APU_QUEUE_MASK)
         writes.push_back({c->exsound_queue[i].register_address, c->exsound_queue[i].register_value});
      return writes;
   }
};

TEST_F(BoardSound, Vrc6PassesEveryWriteAndKeepsItsChipOverAReset)
{
   ASSERT_EQ(start(26, 16, 32), 0);
   EXPECT_EQ(apu_current()->exsound_chips, APU_EXSOUND_VRC6);
   int tail = apu_current()->exsound_head;
   // Moving the tail up to the head empties the queue, so writes queued earlier are not listed.
   apu_current()->exsound_tail = tail;
   poke(0x9001, 0x11); // VRC6V: reaches the sound unit as $9002
   // $8001 is no bank register, yet it is passed on too, with its address lines exchanged. $B003
   // has both lines set and stays the same.
   poke(0x8001, 0x22);
   poke(0xB003, 0x0C);
   auto writes = queued();
   ASSERT_EQ(writes.size(), 3u);
   EXPECT_EQ(writes[0], std::make_pair(0x9002, 0x11));
   EXPECT_EQ(writes[1], std::make_pair(0x8002, 0x22));
   EXPECT_EQ(writes[2], std::make_pair(0xB003, 0x0C));

   machine_reset();
   EXPECT_EQ(apu_current()->exsound_chips, APU_EXSOUND_VRC6);
}

TEST_F(BoardSound, Mmc5PassesItsSoundWritesAndKeepsItsChip)
{
   ASSERT_EQ(start(5, 16, 32), 0);
   EXPECT_EQ(apu_current()->exsound_chips, APU_EXSOUND_MMC5);
   apu_current()->exsound_tail = apu_current()->exsound_head;
   poke(0x5000, 0x3F);
   poke(0x5015, 0x03);
   poke(0x5100, 0x01); // not a sound register
   auto writes = queued();
   ASSERT_EQ(writes.size(), 2u);
   EXPECT_EQ(writes[0], std::make_pair(0x5000, 0x3F));
   EXPECT_EQ(writes[1], std::make_pair(0x5015, 0x03));
   // The register reads back 0, not the 3 just written.
   EXPECT_EQ(peek(0x5015), 0);
   machine_reset();
   EXPECT_EQ(apu_current()->exsound_chips, APU_EXSOUND_MMC5);
}

} // namespace
