// Sunsoft mapper #4: pattern and programme banks, the name tables from
// character ROM, hard reset and the state section.
#include "board_fixture.h"
#include "core/machine.h"
#include "mmc/sunsoft4.h"

namespace {

class Sunsoft4 : public BoardTest {
protected:
   // Eight 16 KB programme banks make 8 KB windows 0 to 15, and 32 character banks of 8 KB make 1
   // KB pages 0 to 255. The expected numbers below count in these units.
   void SetUp() override { ASSERT_EQ(start(68, 8, 32, 0x01), 0); }
   // The character-ROM page a name-table slot reads, or -1.
   static int nt_rom(int slot)
   {
      // The slot's read pointer is turned back into a page number: its distance from the start of
      // character ROM, divided by 1024. A pointer outside that ROM gives -1.
      const uint8_t *read = ppu_name_table_read[slot];
      if (read < global_rom.chr_data || read >= global_rom.chr_data + global_rom.chr_bank_count * 8192)
         return -1;
      // A slot that reads ROM must send its writes to the discard page, so each call that finds a
      // ROM page checks this too.
      EXPECT_EQ(ppu_name_table_write[slot], ppu_discard_page);
      return (int)((read - global_rom.chr_data) / 1024);
   }
   static std::string nt_roms()
   {
      std::string text;
      for (int slot = 0; slot < 4; slot++)
         text = board_join(text, nt_rom(slot));
      return text;
   }
};

TEST_F(Sunsoft4, StartsWithTheLoadersMirroring)
{
   EXPECT_EQ(windows(), "0 1 14 15");
   EXPECT_EQ(list(chr), "0 1 2 3 4 5 6 7");
   EXPECT_EQ(sunsoft4_control, 0); // vertical
   EXPECT_EQ(name_tables(), "ABAB");
   ASSERT_EQ(start(68, 8, 32, 0x00), 0);
   EXPECT_EQ(sunsoft4_control, 1);
   EXPECT_EQ(name_tables(), "AABB");
}

TEST_F(Sunsoft4, PatternAndProgrammeBanks)
{
   // A pattern register counts in 2 KB: value 3 at $9000 covers pages 6 and 7.
   poke(0x9000, 3);
   EXPECT_EQ(chr(2), 6);
   EXPECT_EQ(chr(3), 7);
   // The low address bits play no part: $B123 acts as $B000, and value 10 gives pages 20 and 21.
   poke(0xB123, 10);
   EXPECT_EQ(list(chr), "0 1 6 7 4 5 20 21");
   // The programme register counts in 16 KB, so 5 gives windows 10 and 11, while the last two stay
   // at 14 and 15.
   poke(0xF000, 5);
   EXPECT_EQ(windows(), "10 11 14 15");
}

TEST_F(Sunsoft4, NameTableControl)
{
   // Name-table pages come from the upper half of the 256: 5 reads as 128 + 5 = 133, and 6 as 134.
   poke(0xC000, 5);
   poke(0xD000, 6);
   const struct {
      int control;
      const char *rom_pages;
      const char *ram;
   } cases[] = {
      {0x10, "133 134 133 134", "????"}, {0x11, "133 133 134 134", "????"},
      {0x12, "133 133 133 133", "????"}, {0x13, "134 134 134 134", "????"},
      {0x00, "-1 -1 -1 -1", "ABAB"},     {0x01, "-1 -1 -1 -1", "AABB"},
      {0x02, "-1 -1 -1 -1", "AAAA"},     {0x03, "-1 -1 -1 -1", "BBBB"},
   };
   for (const auto &c : cases) {
      poke(0xE000, c.control);
      EXPECT_EQ(nt_roms(), c.rom_pages) << c.control;
      // A question mark stands for a ROM case, where the RAM layout is not compared.
      if (c.ram[0] != '?') {
         EXPECT_EQ(name_tables(), c.ram) << c.control;
      }
   }
   // Bits 0, 1 and 4 unchanged: nothing happens, not even to the others.
   poke(0xE000, 0x13);
   poke(0xE000, 0xF3);
   EXPECT_EQ(sunsoft4_control, 0x13);
   // A new NT1 applies at once.
   poke(0xD000, 9);
   EXPECT_EQ(nt_roms(), "137 137 137 137");
}

TEST_F(Sunsoft4, RefusesPatternRam)
{
   testing::internal::CaptureStdout();
   EXPECT_EQ(start(68, 8, 0), -1);
   EXPECT_EQ(testing::internal::GetCapturedStdout().find("WARNING"), std::string::npos);
}

TEST_F(Sunsoft4, HardResetKeepsTheRomNameTables)
{
   poke(0xC000, 5);
   poke(0xD000, 6);
   poke(0xE000, 0x10);
   // The reset itself must leave the ROM pages mapped, since the equal control write after it
   // would not map them again.
   machine_reset();
   // The game writes the same control again, which the board ignores.
   poke(0xE000, 0x10);
   EXPECT_EQ(nt_roms(), "133 134 133 134");
   EXPECT_EQ(windows(), "0 1 14 15");
}

TEST_F(Sunsoft4, HardResetBeforeAnyChoiceKeepsTheLoadersMirroring)
{
   ASSERT_EQ(start(68, 8, 32, 0x08), 0); // four screens
   ppu_set_mirroring(PPU_MIRRORING_FOUR_SCREEN);
   machine_reset();
   EXPECT_EQ(name_tables(), "ABCD");
}

TEST_F(Sunsoft4, StateRoundTrip)
{
   poke(0xF000, 3);
   for (int n = 0; n < 4; n++)
      poke(0x8000 + n * 0x1000, 4 + n);
   poke(0xC000, 1);
   poke(0xD000, 2);
   poke(0xE000, 0x11);
   ASSERT_TRUE(save_board());
   std::string bytes = read_file();
   ASSERT_EQ(bytes.size(), 8u + 8 + 8 + 8);
   EXPECT_EQ(bytes.substr(8, 8), "SUNSOFT4");
   EXPECT_EQ(bytes.substr(24), std::string("\x03\x04\x05\x06\x07\x11\x01\x02", 8));
   // Banks and control are changed first, so the expectations after loading can only be met from
   // the stored registers.
   mmc_reset();
   poke(0xE000, 0);
   for (int n = 0; n < 4; n++)
      poke(0x8000 + n * 0x1000, 0);
   ASSERT_TRUE(load_board());
   EXPECT_EQ(windows(), "6 7 14 15");
   EXPECT_EQ(list(chr), "8 9 10 11 12 13 14 15");
   EXPECT_EQ(nt_roms(), "129 129 130 130");
}

} // namespace
