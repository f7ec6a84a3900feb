// The N106-type chip on its own record and through the sound core's
// renderer: its RAM, the voices that step and the wave they play.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sound/apu.h"
#include "sound/exsound_log.h"
#include "sound/n106.h"
#include "sound_harness.h"

namespace {

class N106Voice : public ::testing::Test {
protected:
   sound_rig rig;
   apu_n106_chip chip;
   void SetUp() override { exsound_n106_reset(&chip, 48000); }
   void poke_ram(int address, int value)
   {
      exsound_n106_write(&chip, 0xF800, address); // no auto-increment
      exsound_n106_write(&chip, 0x4800, value);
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
   exsound_n106_write(&chip, 0xF800, 0x80 | 0x7E);
   exsound_n106_write(&chip, 0x4800, 0x98);
   exsound_n106_write(&chip, 0x4800, 0x70);
   exsound_n106_write(&chip, 0x4800, 0x0F);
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
   exsound_n106_write(&chip, 0x4801, 0x55);
   exsound_n106_write(&chip, 0xF801, 0x00);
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
   poke_ram(0x7C, 0x05); // length 28, frequency bits 16-17 = 1
   poke_ram(0x7F, 0x0F); // voice count 1, volume 15
   EXPECT_EQ(chip.voice_count, 1);
   exsound_n106_render(&chip);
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
   chip.rate = 4 << 20;
   exsound_n106_render(&chip); // takes the registers, steps to sample 1
   ASSERT_EQ(chip.voices[7].frequency, 1 << 16);
   int volume = apu_attenuation_table[12 * 4];
   for (int i = 2; i < 60; i++) {
      int sample = i % 28;
      int level = exsound_n106_render(&chip);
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
   for (int i = 0; i < 8; i++) {
      apu_queue_exsound_write(0xF800, 0x78 + i);
      apu_queue_exsound_write(0x4800, regs[i]);
   }
   std::vector<int> samples = rig.render(4);
   EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 0);
   EXPECT_LT(*std::min_element(samples.begin(), samples.end()), 0);
}

} // namespace
