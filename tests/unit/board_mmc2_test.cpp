// MMC2 and MMC4: programme banking, the latch-switched pattern tables and
// their shared state chunk.
#include "board_fixture.h"
#include "mmc/mmc2.h"

namespace {

using Mmc2Test = BoardTest;

// 128 KB makes sixteen 8 KB banks. Only the window at $8000 switches; the other three hold banks
// 13, 14 and 15, so writing 5 must leave $A000 on 13.
TEST_F(Mmc2Test, Mmc2ProgrammeLayoutOn128K)
{
   ASSERT_EQ(start(9, 8, 4), 0);
   EXPECT_EQ(mmc_chr_latch_hook, mmc2_update_latch);
   EXPECT_EQ(prg(0x8000), 0);
   EXPECT_EQ(prg(0xA000), 13);
   EXPECT_EQ(prg(0xC000), 14);
   EXPECT_EQ(prg(0xE000), 15);
   poke(0xA000, 5);
   EXPECT_EQ(prg(0x8000), 5);
   EXPECT_EQ(prg(0xA000), 13);
   // $8000-$9FFF is not a register: those writes change nothing.
   for (int address : {0x8000, 0x9FFF}) {
      poke(address, 0x0A);
      EXPECT_EQ(prg(0x8000), 5);
      EXPECT_EQ(list(chr), "0 1 2 3 0 1 2 3");
   }
   // Write handlers are indexed by 2 KB page: $9800 is the last page below the registers, $A000
   // the first that reaches mmc2_write.
   EXPECT_EQ(cpu_write_handlers[0x9800 >> 11], cpu_write_mapped);
   EXPECT_EQ(cpu_write_handlers[0xA000 >> 11], mmc2_write);
}

TEST_F(Mmc2Test, Mmc4Switches16K)
{
   ASSERT_EQ(start(10, 8, 4), 0);
   EXPECT_EQ(mmc2_is_mmc4, 1);
   EXPECT_EQ(prg(0x8000), 0);
   EXPECT_EQ(prg(0xA000), 1);
   EXPECT_EQ(prg(0xC000), 14);
   poke(0xAFFF, 3);
   // The register counts 16 KB banks here, so 3 becomes the 8 KB pair 2 * 3 and 2 * 3 + 1.
   EXPECT_EQ(prg(0x8000), 6);
   EXPECT_EQ(prg(0xA000), 7);
   EXPECT_EQ(prg(0xC000), 14);
}

TEST_F(Mmc2Test, SamePrgValueRemapsNothing)
{
   ASSERT_EQ(start(9, 8, 4), 0);
   poke(0xA000, 2);
   // Plants bank 9 in the page table without telling the board. The pointer is biased by -$8000
   // because the page is indexed with the full CPU address. If the repeated 2 were mapped again,
   // bank 2 would replace the 9.
   cpu_read_pages[0x8000 >> 11] = global_rom.prg_data + 9 * 0x2000 - 0x8000;
   poke(0xA000, 2);
   EXPECT_EQ(prg(0x8000), 9);
   poke(0xA000, 3);
   EXPECT_EQ(prg(0x8000), 3);
}

TEST_F(Mmc2Test, RegistersOfTheSelectedLatchMapAtOnce)
{
   ASSERT_EQ(start(9, 8, 16), 0); // 32 banks of 4 KB
   EXPECT_EQ(list(chr), "0 1 2 3 0 1 2 3");
   // Both latches start at 1, which makes $C000 and $E000 the live registers: 3 * 4 = 12 is the
   // first 1 KB page of the lower table, 5 * 4 = 20 that of the upper.
   poke(0xC000, 3);
   poke(0xE000, 5);
   EXPECT_EQ(list(chr), "12 13 14 15 20 21 22 23");
   // Latch-0 registers wait for their latch.
   poke(0xB000, 7);
   poke(0xD000, 9);
   EXPECT_EQ(list(chr), "12 13 14 15 20 21 22 23");
}

TEST_F(Mmc2Test, TileFdAndFeFlipTheLatchOfTheirTable)
{
   ASSERT_EQ(start(9, 8, 16), 0);
   poke(0xB000, 1);
   poke(0xC000, 2);
   poke(0xD000, 3);
   poke(0xE000, 4);
   EXPECT_EQ(list(chr), "8 9 10 11 16 17 18 19");

   // $1FD0 lies in tile $FD of the table at $1000. It clears latch 1, so that table goes from the
   // 4 in $E000 to the 3 in $D000, pages 12 to 15.
   mmc_chr_latch_hook(0x1FD0);
   EXPECT_EQ(mmc2_latches[1], 0);
   EXPECT_EQ(list(chr), "8 9 10 11 12 13 14 15");
   // Fetching $FD again maps nothing.
   ppu_pattern_page[4] = 3;
   mmc_chr_latch_hook(0x1FDF);
   EXPECT_EQ(ppu_pattern_page[4], 3);
   mmc_chr_latch_hook(0x1FE8);
   EXPECT_EQ(list(chr), "8 9 10 11 16 17 18 19");

   mmc_chr_latch_hook(0x0FD5);
   EXPECT_EQ(list(chr), "4 5 6 7 16 17 18 19");
   // Other tiles and name-table addresses leave the latches alone.
   for (int address : {0x0FC0, 0x0FE0 - 0x100, 0x2FD0, 0x3FE0, 0x1FF0})
      mmc_chr_latch_hook(address);
   EXPECT_EQ(mmc2_latches[0], 0);
   EXPECT_EQ(mmc2_latches[1], 1);
   EXPECT_EQ(list(chr), "4 5 6 7 16 17 18 19");
}

TEST_F(Mmc2Test, MirroringFromF000)
{
   ASSERT_EQ(start(10, 2, 2), 0);
   poke(0xF000, 1);
   EXPECT_EQ(name_tables(), "AABB");
   poke(0xFFFF, 0);
   EXPECT_EQ(name_tables(), "ABAB");
}

TEST_F(Mmc2Test, PatternRamIsRefusedWithoutAMessage)
{
   for (int number : {9, 10}) {
      ::testing::internal::CaptureStdout();
      EXPECT_EQ(start(number, 8, 0), -1);
      std::string out = ::testing::internal::GetCapturedStdout();
      // The exact match leaves room for the start-up banner alone, so the refusal shows only in
      // the return value.
      EXPECT_EQ(out, "Using memory mapper #" + std::to_string(number) + " (MMC" + (number == 9 ? "2" : "4") +
                        ") (8 PRG, 0 CHR).\n\n");
   }
}

TEST_F(Mmc2Test, StateRoundTripOnBothBoards)
{
   for (int number : {9, 10}) {
      SCOPED_TRACE(number);
      ASSERT_EQ(start(number, 8, 16), 0);
      poke(0xA000, 3);
      poke(0xB000, 1);
      poke(0xC000, 2);
      poke(0xD000, 3);
      poke(0xE000, 4);
      // Clears latch 0 while latch 1 stays set. With unequal latches, a load that swapped them
      // would be noticed.
      mmc_chr_latch_hook(0x0FD0);
      const std::string banks = list(chr);
      // This is 3 on MMC2 and 6 on MMC4, so it is recorded rather than written as a constant.
      const int low = prg(0x8000);
      ASSERT_TRUE(save_board());

      poke(0xA000, 6);
      poke(0xB000, 9);
      mmc_chr_latch_hook(0x0FE0);
      mmc_chr_latch_hook(0x1FD0);
      mmc_reset();
      EXPECT_TRUE(load_board());

      EXPECT_EQ(mmc2_prg_register, 3);
      EXPECT_EQ(mmc2_latches[0], 0);
      EXPECT_EQ(mmc2_latches[1], 1);
      EXPECT_EQ(mmc2_chr_registers[0], 1);
      EXPECT_EQ(mmc2_chr_registers[3], 4);
      EXPECT_EQ(prg(0x8000), low);
      EXPECT_EQ(list(chr), banks);
      EXPECT_EQ(list(chr), "4 5 6 7 16 17 18 19");
   }
}

} // namespace
