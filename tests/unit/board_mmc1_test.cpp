// MMC1: the serial port, the banking modes, the outer bank of large
// cartridges and the state chunk.
#include "board_fixture.h"
#include "mmc/mmc1.h"

namespace {

class Mmc1Test : public BoardTest {
protected:
   // Five serial writes, bit 0 first.
   static void serial(int address, int value)
   {
      for (int bit = 0; bit < 5; bit++)
         poke(address, (value >> bit) & 1);
   }
};

TEST_F(Mmc1Test, StartsIn16KModeWithTheLastBankFixedAndOneScreenA)
{
   ASSERT_EQ(start(1, 8, 4), 0);
   EXPECT_EQ(mmc1_registers[MMC1_CONTROL], 0x0C);
   EXPECT_EQ(prg(0x8000), 0);
   EXPECT_EQ(prg(0xA000), 1);
   EXPECT_EQ(prg(0xC000), 14);
   EXPECT_EQ(prg(0xFFFF), 15);
   EXPECT_EQ(ppu_get_mirroring(), PPU_MIRRORING_ONE_SCREEN_A);
   EXPECT_EQ(name_tables(), "AAAA");
   EXPECT_EQ(list(chr), "0 1 2 3 4 5 6 7");
}

TEST_F(Mmc1Test, SerialControlWriteSelects32KModeAndVerticalMirroring)
{
   ASSERT_EQ(start(1, 8, 4), 0);
   serial(0xE000, 5);
   EXPECT_EQ(prg(0x8000), 10); // 16 KB mode, bit 2 set: PRG & 15 at $8000
   EXPECT_EQ(prg(0xC000), 14);
   // Bits 0, 1, 0, 0, 0: control = 2.
   for (int bit : {0, 1, 0, 0, 0})
      poke(0x8000, bit);
   EXPECT_EQ(mmc1_registers[MMC1_CONTROL], 2);
   EXPECT_EQ(ppu_get_mirroring(), PPU_MIRRORING_VERTICAL);
   EXPECT_EQ(name_tables(), "ABAB");
   // 32 KB mode: 16 KB banks 4 and 5.
   EXPECT_EQ(prg(0x8000), 8);
   EXPECT_EQ(prg(0xC000), 10);
   EXPECT_EQ(prg(0xE000), 11);
}

TEST_F(Mmc1Test, MirroringCodesOfTheControlRegister)
{
   ASSERT_EQ(start(1, 2, 1), 0);
   const struct {
      int control;
      int code;
      const char *tables;
   } cases[] = {
      {0x0C, PPU_MIRRORING_ONE_SCREEN_A, "AAAA"},
      {0x0D, PPU_MIRRORING_ONE_SCREEN_B, "BBBB"},
      {0x0E, PPU_MIRRORING_VERTICAL, "ABAB"},
      {0x0F, PPU_MIRRORING_HORIZONTAL, "AABB"},
   };
   for (const auto &c : cases) {
      serial(0x9FFF, c.control);
      EXPECT_EQ(ppu_get_mirroring(), c.code) << c.control;
      EXPECT_EQ(name_tables(), c.tables) << c.control;
   }
}

TEST_F(Mmc1Test, SixteenKModeWithBit2ClearSwitchesC000)
{
   ASSERT_EQ(start(1, 8, 0), 0);
   serial(0x8000, 0x08);
   serial(0xE000, 3);
   EXPECT_EQ(prg(0x8000), 0);
   EXPECT_EQ(prg(0xC000), 6);
}

TEST_F(Mmc1Test, ResetBitDiscardsCollectedBitsAndKeepsOtherControlBits)
{
   ASSERT_EQ(start(1, 8, 4), 0);
   serial(0x8000, 0x12); // 32 KB mode, 4 KB pattern mode, vertical
   ASSERT_EQ(mmc1_registers[MMC1_CONTROL], 0x12);
   poke(0x8000, 1);
   poke(0x8000, 1);
   poke(0x8000, 0x80);
   EXPECT_EQ(mmc1_registers[MMC1_CONTROL], 0x1E);
   EXPECT_EQ(mmc1_shift_count, 0);
   EXPECT_EQ(mmc1_shift_value, 0);
   // A fresh sequence of five bits follows.
   serial(0x8000, 0x03);
   EXPECT_EQ(mmc1_registers[MMC1_CONTROL], 0x03);
}

TEST_F(Mmc1Test, WritingAnotherRegisterLosesTheCollectedBits)
{
   ASSERT_EQ(start(1, 8, 4), 0);
   for (int i = 0; i < 3; i++)
      poke(0xE000, 1);
   // Control gets five bits of its own: 0, 1, 1, 1, 0 = $0E.
   for (int bit : {0, 1, 1, 1, 0})
      poke(0x8000, bit);
   EXPECT_EQ(mmc1_registers[MMC1_CONTROL], 0x0E);
   EXPECT_EQ(mmc1_registers[MMC1_PRG], 0);
   EXPECT_EQ(prg(0x8000), 0);
}

TEST_F(Mmc1Test, PatternBanksIn4KAnd8KModes)
{
   ASSERT_EQ(start(1, 2, 8), 0); // 64 KB of character ROM: 16 banks of 4 KB
   serial(0xA000, 5);
   // 8 KB mode: CHR0 & $FE, i.e. 4 KB banks 4 and 5.
   EXPECT_EQ(list(chr), "16 17 18 19 20 21 22 23");
   serial(0xC000, 9); // CHR1 does nothing in 8 KB mode
   EXPECT_EQ(list(chr), "16 17 18 19 20 21 22 23");
   serial(0x8000, 0x1C); // 4 KB mode: both registers apply at once
   EXPECT_EQ(list(chr), "20 21 22 23 36 37 38 39");
   serial(0xC000, 2);
   EXPECT_EQ(list(chr), "20 21 22 23 8 9 10 11");
   serial(0xA000, 7);
   EXPECT_EQ(list(chr), "28 29 30 31 8 9 10 11");
}

TEST_F(Mmc1Test, OuterBankOfA512KCartridge)
{
   ASSERT_EQ(start(1, 32, 0), 0);
   serial(0xE000, 0x05);
   EXPECT_EQ(prg(0x8000), 10);
   EXPECT_EQ(prg(0xC000), 30); // bank 15 of the first 256 KB
   // Pattern RAM: bit 4 of CHR0 still moves the programme banks.
   serial(0xA000, 0x10);
   EXPECT_EQ(prg(0x8000), 2 * (16 + 5));
   EXPECT_EQ(prg(0xC000), 2 * 31);
   EXPECT_EQ(ppu_pattern_page[0], 0);
   EXPECT_EQ(ppu_pattern_page[7], 7);
   serial(0xA000, 0x00);
   EXPECT_EQ(prg(0x8000), 10);
   EXPECT_EQ(prg(0xC000), 30);
   // The PRG register alone does not recompute the outer bank.
   serial(0xA000, 0x10);
   serial(0xE000, 0x02);
   EXPECT_EQ(prg(0x8000), 2 * 18);
}

TEST_F(Mmc1Test, OuterBankIn4KPatternMode)
{
   ASSERT_EQ(start(1, 32, 0), 0);
   serial(0x8000, 0x1C); // 16 KB mode, bit 2 set, 4 KB pattern mode
   serial(0xA000, 0x10);
   EXPECT_EQ(mmc1_outer_bank, 1);
   serial(0xC000, 0x10);
   EXPECT_EQ(mmc1_outer_bank, 3);
   // Outer bank 3 asks for 16 KB bank 48, which 32 banks fold onto 16.
   EXPECT_EQ(prg(0x8000), 32);
}

TEST_F(Mmc1Test, PatternBit4IsMaskedAwayOnA256KCartridge)
{
   ASSERT_EQ(start(1, 16, 0), 0);
   serial(0xE000, 0x03);
   serial(0xA000, 0x10);
   EXPECT_EQ(prg(0x8000), 6);
   EXPECT_EQ(prg(0xC000), 30);
}

TEST_F(Mmc1Test, StateSavedMidSequenceResumesAfterLoading)
{
   ASSERT_EQ(start(1, 8, 8), 0);
   serial(0x8000, 0x1E);
   serial(0xA000, 3);
   serial(0xC000, 6);
   serial(0xE000, 2);
   poke(0xE000, 1);
   poke(0xE000, 0); // two bits of a PRG sequence collected
   ASSERT_TRUE(save_board());
   const std::string banks = list(chr);

   // Scramble everything, then reset as the state reader does.
   serial(0x8000, 0x0C);
   serial(0xA000, 9);
   mmc_reset();
   poke(0x8000, 1);
   EXPECT_TRUE(load_board());

   EXPECT_EQ(mmc1_registers[MMC1_CONTROL], 0x1E);
   EXPECT_EQ(mmc1_registers[MMC1_CHR0], 3);
   EXPECT_EQ(mmc1_registers[MMC1_CHR1], 6);
   EXPECT_EQ(mmc1_registers[MMC1_PRG], 2);
   EXPECT_EQ(ppu_get_mirroring(), PPU_MIRRORING_VERTICAL);
   EXPECT_EQ(prg(0x8000), 4);
   EXPECT_EQ(prg(0xC000), 14);
   EXPECT_EQ(list(chr), banks);
   // Three more bits complete the sequence: 1, 0 then 1, 1, 0 = %01101.
   poke(0xE000, 1);
   poke(0xE000, 1);
   poke(0xE000, 0);
   EXPECT_EQ(mmc1_registers[MMC1_PRG], 0x0D);
   EXPECT_EQ(prg(0x8000), 10); // bank 13 of 8 folds onto 5
}

TEST_F(Mmc1Test, StateChunkHoldsShiftStateThenRegisters)
{
   ASSERT_EQ(start(1, 8, 8), 0);
   serial(0xC000, 6);
   poke(0xA000, 1);
   ASSERT_TRUE(save_board());
   PACKFILE *file = pack_fopen(state_path().c_str(), F_READ);
   ASSERT_NE(file, nullptr);
   PACKFILE *section = pack_fopen_chunk(file, 0);
   ASSERT_NE(section, nullptr);
   char name[8];
   ASSERT_EQ(pack_fread(name, 8, section), 8);
   EXPECT_EQ(std::string(name, 8), std::string("MMC1\0\0\0\0", 8));
   PACKFILE *board = pack_fopen_chunk(section, 0);
   ASSERT_NE(board, nullptr);
   uint8_t bytes[8];
   EXPECT_EQ(pack_fread(bytes, 8, board), 7);
   const uint8_t expected[7] = {1, 1, 1, 0x0C, 0, 6, 0};
   EXPECT_EQ(std::memcmp(bytes, expected, 7), 0);
   pack_fclose_chunk(board);
   pack_fclose_chunk(section);
   pack_fclose(file);
}

} // namespace
