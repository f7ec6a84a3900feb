// The discrete boards: one latch each (NINA-001: three registers), their
// refusals and their state chunks.
#include "board_fixture.h"
#include "mmc/aorom.h"
#include "mmc/cnrom.h"
#include "mmc/dreams.h"
#include "mmc/ffe_f3.h"
#include "mmc/gnrom.h"
#include "mmc/nina.h"
#include "mmc/unrom.h"

namespace {

using DiscreteTest = BoardTest;

// A latch value and what the machine shows after it: the 8 KB programme
// banks at $8000, $A000, $C000 and $E000 and the pattern slots (-1 for RAM).
struct latch_case {
   // Names the row in a failure message through SCOPED_TRACE; number picks the board.
   const char *board;
   // Programme banks count 16 KB and character banks 8 KB, while the expected values count 8 KB
   // and 1 KB, so 8 programme banks run from 0 to 15 and 4 character banks give pages 0 to 31.
   int number, prg_banks, chr_banks;
   int address, value;
   int prg[4];
   // Written as list() joins the slots, single spaces and no trailing one, because the two are
   // compared as text.
   const char *chr;
};

// Worked rows: UNROM value 5 is 16 KB bank 5, so 8 KB banks 10 and 11, with the last pair 14 and
// 15 fixed above; $0B wraps on 8 banks to 3, giving 6 and 7. GNROM $21 takes 32 KB bank 2 (8 to
// 11) from the high digit and character bank 1 (pages 8 to 15) from the low one; Color Dreams has
// the digits the other way round. FFE $3C splits into programme bank 7 (value >> 3) and character
// bank 4 (value & 7), leaving 2 and 3 at $C000.
const latch_case latch_cases[] = {
   {"UNROM", 2, 8, 0, 0x8000, 5, {10, 11, 14, 15}, "-1 -1 -1 -1 -1 -1 -1 -1"},
   {"UNROM wraps", 2, 8, 0, 0xFFFF, 0x0B, {6, 7, 14, 15}, "-1 -1 -1 -1 -1 -1 -1 -1"},
   {"CNROM", 3, 2, 4, 0x8000, 3, {0, 1, 2, 3}, "24 25 26 27 28 29 30 31"},
   {"CNROM masks to 32 banks", 3, 2, 4, 0xC123, 0x21, {0, 1, 2, 3}, "8 9 10 11 12 13 14 15"},
   {"AOROM", 7, 16, 0, 0x8000, 5, {20, 21, 22, 23}, "-1 -1 -1 -1 -1 -1 -1 -1"},
   {"GNROM $21", 66, 8, 4, 0x8000, 0x21, {8, 9, 10, 11}, "8 9 10 11 12 13 14 15"},
   {"GNROM $FF on 128 KB", 66, 8, 16, 0xFFF0, 0xFF, {12, 13, 14, 15}, "120 121 122 123 124 125 126 127"},
   {"Color Dreams", 11, 8, 8, 0x8000, 0x51, {4, 5, 6, 7}, "40 41 42 43 44 45 46 47"},
   {"Color Dreams bit 7 unused", 11, 8, 8, 0x8000, 0xF2, {8, 9, 10, 11}, "56 57 58 59 60 61 62 63"},
   {"NINA-001 $7FFD", 34, 8, 2, 0x7FFD, 2, {8, 9, 10, 11}, "0 1 2 3 4 5 6 7"},
   {"NINA-001 $8000", 34, 8, 2, 0x8000, 1, {4, 5, 6, 7}, "0 1 2 3 4 5 6 7"},
   {"NINA-001 $7FFE", 34, 8, 2, 0x7FFE, 3, {0, 1, 2, 3}, "12 13 14 15 4 5 6 7"},
   {"NINA-001 $7FFF", 34, 8, 2, 0x7FFF, 2, {0, 1, 2, 3}, "0 1 2 3 8 9 10 11"},
   {"NINA-001 $7FFC", 34, 8, 2, 0x7FFC, 3, {0, 1, 2, 3}, "0 1 2 3 4 5 6 7"},
   {"FFE F3xxx $0B", 8, 8, 4, 0x8000, 0x0B, {2, 3, 2, 3}, "24 25 26 27 28 29 30 31"},
   {"FFE F3xxx $3C", 8, 8, 8, 0x8000, 0x3C, {14, 15, 2, 3}, "32 33 34 35 36 37 38 39"},
};

TEST_F(DiscreteTest, LatchSelectsBanks)
{
   for (const latch_case &c : latch_cases) {
      SCOPED_TRACE(c.board);
      // start() frees the previous cartridge and builds a new one, so no latch value carries over
      // from the row before.
      ASSERT_EQ(start(c.number, c.prg_banks, c.chr_banks), 0);
      poke(c.address, c.value);
      EXPECT_EQ(prg(0x8000), c.prg[0]);
      EXPECT_EQ(prg(0xA000), c.prg[1]);
      EXPECT_EQ(prg(0xC000), c.prg[2]);
      EXPECT_EQ(prg(0xE000), c.prg[3]);
      // chr gives -2 when the data port, background and sprites disagree about a slot, so this one
      // comparison covers all three views.
      EXPECT_EQ(list(chr), c.chr);
   }
}

TEST_F(DiscreteTest, StartUpBanks)
{
   const struct {
      int number, prg_banks, chr_banks;
      int prg[4];
      const char *chr;
   } cases[] = {
      {2, 8, 0, {0, 1, 14, 15}, "-1 -1 -1 -1 -1 -1 -1 -1"},
      {3, 2, 4, {0, 1, 2, 3}, "0 1 2 3 4 5 6 7"},
      {7, 8, 0, {0, 1, 2, 3}, "-1 -1 -1 -1 -1 -1 -1 -1"},
      {66, 8, 4, {0, 1, 2, 3}, "0 1 2 3 4 5 6 7"},
      {11, 8, 4, {0, 1, 2, 3}, "0 1 2 3 4 5 6 7"},
      {34, 8, 2, {0, 1, 2, 3}, "0 1 2 3 4 5 6 7"},
      {8, 8, 4, {0, 1, 2, 3}, "0 1 2 3 4 5 6 7"},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.number);
      ASSERT_EQ(start(c.number, c.prg_banks, c.chr_banks), 0);
      poke(0x8000, 0x37); // a latch value, then a hard reset
      // On NINA-001 this moves slots 0 to 3 to pages 12 to 15, which the reset has to undo.
      poke(0x7FFE, 3);
      mmc_reset();
      EXPECT_EQ(prg(0x8000), c.prg[0]);
      EXPECT_EQ(prg(0xA000), c.prg[1]);
      EXPECT_EQ(prg(0xC000), c.prg[2]);
      EXPECT_EQ(prg(0xE000), c.prg[3]);
      EXPECT_EQ(list(chr), c.chr);
   }
}

TEST_F(DiscreteTest, BoardsThatNeedCharacterRomRefusePatternRam)
{
   // A refusal is the user's image, not a fault of the program: no warning
   // box (it would go to standard output without a display).
   for (int number : {3, 66, 11, 8}) {
      SCOPED_TRACE(number);
      ::testing::internal::CaptureStdout();
      // Zero character banks leave the image without character ROM; the board's refusal comes back
      // through mmc_init as -1.
      int result = start(number, 2, 0);
      std::string out = ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(result, -1);
      // The board line comes first: the board decides after it.
      EXPECT_EQ(out.rfind("Using memory mapper #", 0), 0u) << out;
      EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
   }
   // These boards accept the same image, so the refusal depends on the board and not on missing
   // character ROM alone.
   for (int number : {2, 7, 34}) {
      SCOPED_TRACE(number);
      EXPECT_EQ(start(number, 2, 0), 0);
   }
}

TEST_F(DiscreteTest, UnromAndAoromShowPatternRamEvenWithCharacterRom)
{
   for (int number : {2, 7}) {
      SCOPED_TRACE(number);
      ASSERT_EQ(start(number, 4, 1), 0);
      EXPECT_EQ(mmc_uses_chr_ram(), 1);
      EXPECT_EQ(list(chr), "-1 -1 -1 -1 -1 -1 -1 -1");
      // A -1 in the list only says that a slot is not character ROM; the pointer proves that slot
      // 3 reads pattern RAM at its own offset, $0C00.
      EXPECT_EQ(ppu_pattern_read[3], ppu_pattern_ram + 3 * 0x400);
   }
}

TEST_F(DiscreteTest, AoromOneScreenPages)
{
   // Header bit 0 makes start() set vertical mirroring first, so AAAA shows that the board
   // replaces it.
   ASSERT_EQ(start(7, 16, 0, 0x09), 0); // even a four-screen header
   EXPECT_EQ(mmc_get_name_table_count(), 2);
   EXPECT_EQ(name_tables(), "AAAA");
   // Bit 4 picks the name-table page and the low bits the 32 KB bank: $10 is page B with bank 0,
   // and $05 below is page A with bank 5, whose first 8 KB bank is 20.
   poke(0x8000, 0x10);
   EXPECT_EQ(ppu_get_mirroring(), PPU_MIRRORING_ONE_SCREEN_B);
   EXPECT_EQ(name_tables(), "BBBB");
   EXPECT_EQ(prg(0x8000), 0);
   mmc_reset(); // keeps the mirroring
   EXPECT_EQ(name_tables(), "BBBB");
   poke(0x8000, 0x05);
   EXPECT_EQ(name_tables(), "AAAA");
   EXPECT_EQ(prg(0x8000), 20);
}

TEST_F(DiscreteTest, HeaderMirroringStaysOnTheOtherBoards)
{
   for (int number : {2, 3, 66, 11, 34, 8}) {
      SCOPED_TRACE(number);
      ASSERT_EQ(start(number, 2, 1, 0x01), 0);
      // Sets every latch bit, including bit 4, which would switch the page on AOROM.
      poke(0x8000, 0xFF);
      EXPECT_EQ(name_tables(), "ABAB");
      ASSERT_EQ(start(number, 2, 1, 0x00), 0);
      poke(0x8000, 0xFF);
      EXPECT_EQ(name_tables(), "AABB");
   }
}

TEST_F(DiscreteTest, NinaTakesTheWritesOfTheLastWorkRamPage)
{
   ASSERT_EQ(start(34, 8, 2), 0);
   // The map is indexed in 2 KB pages: $7800 >> 11 is 15 and $8000 >> 11 is 16. Page 15 must have
   // no direct memory pointer, as its writes belong to the register handler.
   EXPECT_EQ(cpu_write_pages[0x7800 >> 11], nullptr);
   EXPECT_EQ(cpu_write_handlers[0x7800 >> 11], nina_write);
   EXPECT_EQ(cpu_write_handlers[0x8000 >> 11], nina_write_prg);
   // Pattern RAM: the registers are kept but no slot moves.
   ASSERT_EQ(start(34, 8, 0), 0);
   poke(0x7FFE, 2);
   poke(0x7FFF, 3);
   EXPECT_EQ(nina_chr_registers[0], 2);
   EXPECT_EQ(nina_chr_registers[1], 3);
   // Pattern RAM pages are numbered below PPU_PATTERN_PAGE_ROM, and here each checked slot still
   // shows the page of its own number.
   EXPECT_EQ(ppu_pattern_page[0], 0);
   EXPECT_EQ(ppu_pattern_page[7], 7);
}

// Each board's chunk: set a value, save, scramble, reset, load, compare.
TEST_F(DiscreteTest, StateRoundTrip)
{
   const struct {
      int number, prg_banks, chr_banks;
      int address, value;
      uint8_t *reg;
   } cases[] = {
      {2, 8, 0, 0x8000, 0x05, &unrom_register},  {3, 2, 4, 0x8000, 0x23, &cnrom_register},
      {7, 16, 0, 0x8000, 0x13, &aorom_register}, {66, 8, 4, 0x8000, 0x31, &gnrom_register},
      {11, 8, 8, 0x8000, 0x52, &dreams_register}, {8, 8, 4, 0x8000, 0x1A, &ffe_f3_register},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.number);
      ASSERT_EQ(start(c.number, c.prg_banks, c.chr_banks), 0);
      poke(c.address, c.value);
      // The expected view is taken from the running board before saving, so the loaded state is
      // compared with what the same value really showed.
      const int banks[4] = {prg(0x8000), prg(0xA000), prg(0xC000), prg(0xE000)};
      const std::string patterns = list(chr);
      const std::string tables = name_tables();
      ASSERT_TRUE(save_board());
      // Two opposite values and a reset move the board away from the saved state, so loading must
      // restore the banks as well as the register.
      poke(c.address, 0x00);
      poke(c.address, 0xFF);
      mmc_reset();
      EXPECT_TRUE(load_board());
      // The register must come back as the whole byte written, not masked to the bank count:
      // CNROM's $23 stays $23 although it shows bank 3 of 4.
      EXPECT_EQ(*c.reg, c.value);
      EXPECT_EQ(prg(0x8000), banks[0]);
      EXPECT_EQ(prg(0xA000), banks[1]);
      EXPECT_EQ(prg(0xC000), banks[2]);
      EXPECT_EQ(prg(0xE000), banks[3]);
      EXPECT_EQ(list(chr), patterns);
      EXPECT_EQ(name_tables(), tables);
   }

   // NINA-001 is checked apart from the table because it has three registers to restore, not one.
   ASSERT_EQ(start(34, 8, 2), 0);
   poke(0x7FFD, 3);
   poke(0x7FFE, 2);
   poke(0x7FFF, 1);
   ASSERT_TRUE(save_board());
   // $8000 reaches the same programme register as $7FFD, so this overwrites the saved 3.
   poke(0x8000, 0);
   poke(0x7FFE, 0);
   mmc_reset();
   EXPECT_TRUE(load_board());
   EXPECT_EQ(nina_prg_register, 3);
   EXPECT_EQ(nina_chr_registers[0], 2);
   EXPECT_EQ(nina_chr_registers[1], 1);
   // 32 KB bank 3 starts at 8 KB bank 12. The character registers count 4 KB, so 2 gives pages 8
   // to 11 and 1 gives pages 4 to 7.
   EXPECT_EQ(prg(0x8000), 12);
   EXPECT_EQ(list(chr), "8 9 10 11 4 5 6 7");
}

TEST_F(DiscreteTest, StateOperationsWithoutAFileEndTheProgram)
{
   // The mapper pointer used below is set by mmc_find_mapper inside start(), so a cartridge must
   // be running first.
   ASSERT_EQ(start(66, 2, 1), 0);
   // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program and
   // the load can be tried next.
   EXPECT_EXIT(global_rom.mapper->save_state(nullptr, 0x100), ::testing::ExitedWithCode(255), "");
   EXPECT_EXIT(global_rom.mapper->load_state(nullptr, 0x100), ::testing::ExitedWithCode(255), "");
}

} // namespace
