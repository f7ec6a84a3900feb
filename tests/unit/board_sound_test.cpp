// The boards' writes reaching the sound unit, and the expansion chip each
// board selects kept over a hard reset.
#include <utility>
#include <vector>

#include "board_fixture.h"
#include "core/machine.h"
#include "sound/apu.h"

namespace {

// The start() and poke() calls come from the base fixture; this class adds only a view of the
// writes that the sound unit has yet to take.
class BoardSound : public BoardSoundTest {
protected:
   static std::vector<std::pair<int, int>> queued()
   {
      std::vector<std::pair<int, int>> writes;
      apu_context *c = apu_current();
      // Reads the ring from tail to head without moving either index, so the writes stay queued.
      // The mask wraps the index, and equal ends give an empty list.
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
   // Empties the queue, so that only the pokes below are counted.
   apu_current()->exsound_tail = tail;
   poke(0x9001, 0x11); // VRC6V: reaches the sound unit as $9002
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
   // The 3 written above is not read back.
   EXPECT_EQ(peek(0x5015), 0);
   machine_reset();
   EXPECT_EQ(apu_current()->exsound_chips, APU_EXSOUND_MMC5);
}

} // namespace
