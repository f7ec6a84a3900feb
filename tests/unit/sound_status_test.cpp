// The processor-side status read of $4015: length counters and the frame
// interrupt flag, in step with the cycle count of each access.
#include <gtest/gtest.h>

#include "sound/apu_status.h"

namespace {

// Starts a fresh unit with channel `channel` enabled and loaded with
// length index `index`, then the sequence restarted by a $4017 write at 0.
void start(int channel, int index, uint8_t frame_mode, uint8_t halt = 0)
{
   apu_status_reset(0);
   apu_status_write(0, 0x4015, 0x0F);
   uint16_t base = (uint16_t)(0x4000 + 4 * channel);
   apu_status_write(0, channel == 2 ? 0x4008 : base, channel == 2 ? (halt ? 0x80 : 0) : (halt ? 0x20 : 0));
   apu_status_write(0, (uint16_t)(base + 3), (uint8_t)(index << 3));
   apu_status_write(0, 0x4017, frame_mode);
}

TEST(SoundStatus, LengthCountersRunOutOnTheHalfFrames)
{
   struct { int channel, index; uint8_t mode; int still_on, gone; } cases[] = {
      // Index 3 loads 2: clocked at 14913 and 29829 in the 4-step sequence.
      {0, 3, 0x00, 29828, 29829},
      {1, 3, 0x40, 29828, 29829},
      {2, 3, 0x00, 29828, 29829},
      {3, 3, 0x00, 29828, 29829},
      // 5-step: one clock at the write, the next at 14913.
      {0, 3, 0x80, 14912, 14913},
      // Index 0 loads 10: five frames of 4 steps.
      {0, 0, 0x00, 4 * 29830 + 29828, 4 * 29830 + 29829},
   };
   for (auto c : cases) {
      start(c.channel, c.index, c.mode);
      int bit = 1 << c.channel;
      EXPECT_EQ(apu_status_read(c.still_on) & bit, bit) << "channel " << c.channel;
      EXPECT_EQ(apu_status_read(c.gone) & bit, 0) << "channel " << c.channel;
   }
}

TEST(SoundStatus, HaltDisableAndReload)
{
   start(0, 3, 0x00, 1);
   EXPECT_EQ(apu_status_read(10 * 29830) & 1, 1); // halted: never counts

   start(0, 3, 0x00);
   apu_status_write(100, 0x4015, 0x00);
   EXPECT_EQ(apu_status_read(101) & 1, 0);       // disabling clears it
   apu_status_write(200, 0x4003, 0x08);
   EXPECT_EQ(apu_status_read(201) & 1, 0);       // and no load while disabled
   apu_status_write(300, 0x4015, 0x01);
   apu_status_write(301, 0x4003, 0x08);
   EXPECT_EQ(apu_status_read(302) & 1, 1);
}

TEST(SoundStatus, FrameInterruptFlag)
{
   struct { uint8_t mode; bool set; } cases[] = {{0x00, true}, {0x40, false}, {0x80, false}, {0xC0, false}};
   for (auto c : cases) {
      apu_status_reset(0);
      apu_status_write(0, 0x4017, c.mode);
      EXPECT_EQ(apu_status_read(29827) & 0x40, 0);
      EXPECT_EQ((apu_status_read(2 * 29830) & 0x40) != 0, c.set) << int(c.mode);
      // Reading cleared it.
      EXPECT_EQ(apu_status_read(2 * 29830 + 1) & 0x40, 0);
   }

   // $00 and $80 leave a raised flag alone; $40 and $C0 clear it.
   struct { uint8_t mode; bool kept; } writes[] = {{0x00, true}, {0x80, true}, {0x40, false}, {0xC0, false}};
   for (auto w : writes) {
      apu_status_reset(0);
      apu_status_write(0, 0x4017, 0x00);
      apu_status_advance(29831);
      apu_status_write(29832, 0x4017, w.mode);
      EXPECT_EQ((apu_status_read(29833) & 0x40) != 0, w.kept) << int(w.mode);
   }
}

TEST(SoundStatus, GapAcrossTheCounterWrap)
{
   // The unit's cycles are compared by difference: a sequence started just
   // before the count wraps still runs out on time.
   apu_status_reset((int32_t)0x7FFFF000);
   int32_t base = (int32_t)0x7FFFF000;
   apu_status_write(base, 0x4017, 0x00);
   apu_status_write(base, 0x4015, 0x01);
   apu_status_write(base, 0x4003, 0x18);
   EXPECT_EQ(apu_status_read((int32_t)((uint32_t)base + 29828u)) & 1, 1);
   EXPECT_EQ(apu_status_read((int32_t)((uint32_t)base + 29829u)) & 1, 0);
}

} // namespace
