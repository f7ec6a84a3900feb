// MMC5: programme modes and work RAM, the two pattern sets, name tables,
// ExRAM, the multiplier, the line interrupt, reset and the state section.
#include "board_fixture.h"

#include "core/machine.h"
#include "core/ppu.h"
#include "mmc/mmc5.h"

namespace {

class Mmc5 : public BoardTest {
protected:
   // 256 KB of programme ROM, 256 KB of character ROM.
   void SetUp() override { ASSERT_EQ(start(5, 16, 32), 0); }
   static void write(int address, int value) { mmc5_write((uint16_t)address, (uint8_t)value); }
   static void enable_ram_writes()
   {
      write(0x5102, 2);
      write(0x5103, 1);
   }
};

TEST_F(Mmc5, StartsWithTheLastBankEverywhereAndTheFillTable)
{
   // 8 KB bank $7F through the map of a 256 KB image: bank 31.
   EXPECT_EQ(windows(), "31 31 31 31");
   EXPECT_EQ(list(chr), "255 255 255 255 255 255 255 255");
   EXPECT_EQ(mmc_name_table_count, 4);
   for (int slot = 0; slot < 4; slot++) {
      EXPECT_EQ(ppu_name_table_read[slot], mmc5_fill_table) << slot;
      EXPECT_EQ(ppu_name_table_write[slot], ppu_discard_page) << slot;
   }
   EXPECT_EQ(mmc5_fill_table[0], 0xFF);
   EXPECT_EQ(mmc5_fill_table[1023], 0xFF);
   EXPECT_EQ(mmc_line_end_hook, mmc5_clock_line);
   // The $5000 pages answer through the board's handlers.
   EXPECT_EQ(cpu_read_pages[0x5000 >> 11], nullptr);
   EXPECT_EQ(cpu_read_handlers[0x5800 >> 11], mmc5_read_exram);
}

TEST_F(Mmc5, RefusesPatternRam)
{
   EXPECT_EQ(start(5, 2, 0), 1);
}

TEST_F(Mmc5, ProgrammeModes)
{
   struct mode_case {
      int mode, r5114, r5115, r5116, r5117;
      const char *windows;
   } cases[] = {
      // Mode 0: 32 KB from $5117 >> 2.
      {0, 0x80, 0x80, 0x80, 0x85, "4 5 6 7"},
      {0, 0x80, 0x80, 0x80, 0x8B, "8 9 10 11"},
      // Mode 1: 16 KB from $5115 >> 1 and from $5117 >> 1.
      {1, 0x80, 0x87, 0x80, 0x8D, "6 7 12 13"},
      // Mode 2: 16 KB from $5115, 8 KB from $5116 and $5117.
      {2, 0x80, 0x83, 0x89, 0x8E, "2 3 9 14"},
      // Mode 3: four 8 KB banks.
      {3, 0x81, 0x93, 0x85, 0x87, "1 19 5 7"},
      // $5117 counts as ROM whatever bit 7 says.
      {3, 0x81, 0x82, 0x83, 0x04, "1 2 3 4"},
   };
   for (const mode_case &c : cases) {
      write(0x5114, c.r5114);
      write(0x5115, c.r5115);
      write(0x5116, c.r5116);
      write(0x5117, c.r5117);
      write(0x5100, c.mode);
      EXPECT_EQ(windows(), c.windows) << "mode " << c.mode;
      // ROM windows keep what they show when written.
      for (int address = 0x8000; address < 0x10000; address += 0x2000)
         poke(address, 0xAA);
      EXPECT_EQ(windows(), c.windows) << "mode " << c.mode;
   }
}

TEST_F(Mmc5, WorkRamInTheProgrammeWindows)
{
   enable_ram_writes();
   write(0x5100, 3);
   write(0x5114, 0x00); // RAM bank 0: page 0 of the 8 KB cartridge
   write(0x5116, 0x05); // RAM bank 5: no page
   poke(0x8000, 0x42);
   poke(0xC000, 0x43);
   EXPECT_EQ(peek(0x8000), 0x42);
   EXPECT_EQ(mmc5_work_ram[0], 0x42);
   EXPECT_EQ(peek(0xC000), 0);
   // $5113 is $FF after start-up: bank 7, no page on this cartridge.
   EXPECT_EQ(peek(0x6000), 0);
   write(0x5113, 0);
   EXPECT_EQ(peek(0x6000), 0x42);
   // Mode 1 puts a RAM pair at $8000 and $A000: bank v & $FE, then v | 1.
   write(0x5100, 1);
   write(0x5115, 0x01);
   poke(0xA001, 0x44);
   EXPECT_EQ(peek(0x8000), 0x42);
   EXPECT_EQ(peek(0x6001), 0x44);
}

TEST_F(Mmc5, WorkRamSizeFollowsTheProgrammeChecksum)
{
   // 32 KB: banks 0-3 are pages 0-3.
   ASSERT_EQ(start(5, 16, 32, 0, 0x11EAAD26), 0);
   EXPECT_EQ(mmc5_work_ram_kb, 32);
   enable_ram_writes();
   write(0x5113, 2);
   poke(0x6000, 0x77);
   EXPECT_EQ(mmc5_work_ram[2 * 0x2000], 0x77);
   write(0x5113, 4);
   EXPECT_EQ(peek(0x6000), 0);
   // 16 KB: banks 4-7 are page 1.
   ASSERT_EQ(start(5, 16, 32, 0, 0xF4CD4998), 0);
   EXPECT_EQ(mmc5_work_ram_kb, 16);
   enable_ram_writes();
   write(0x5113, 6);
   poke(0x6000, 0x66);
   EXPECT_EQ(mmc5_work_ram[0x2000], 0x66);
   // Any other cartridge: 8 KB, and bank 4 shows zeros and loses writes.
   ASSERT_EQ(start(5, 16, 32, 0, 0x12345678), 0);
   EXPECT_EQ(mmc5_work_ram_kb, 8);
   enable_ram_writes();
   write(0x5113, 0);
   poke(0x6000, 0x11);
   write(0x5113, 4);
   poke(0x6000, 0x22);
   EXPECT_EQ(peek(0x6000), 0);
   write(0x5113, 0);
   EXPECT_EQ(peek(0x6000), 0x11);
}

TEST_F(Mmc5, WritesStickOnlyWithTheTwoProtectionValues)
{
   struct protect_case {
      int r5102, r5103;
      bool sticks;
   } cases[] = {
      {2, 1, true}, {6, 5, true}, // only bits 0-1 count
      {2, 0, false}, {0, 1, false}, {3, 1, false}, {2, 2, false}, {1, 2, false},
   };
   write(0x5113, 0);
   int value = 1;
   for (const protect_case &c : cases) {
      enable_ram_writes();
      poke(0x6100, 0);
      write(0x5102, c.r5102);
      write(0x5103, c.r5103);
      poke(0x6100, value);
      EXPECT_EQ(peek(0x6100), c.sticks ? value : 0) << c.r5102 << " " << c.r5103;
      value++;
   }
}

TEST_F(Mmc5, PatternSetsForSpritesBackgroundAndThePort)
{
   write(0x5101, 0);
   write(0x512B, 16);
   write(0x5127, 8); // set A written last
   EXPECT_EQ(list(sprites), "8 9 10 11 12 13 14 15");
   EXPECT_EQ(list(background), "16 17 18 19 20 21 22 23");
   EXPECT_EQ(list(port), "8 9 10 11 12 13 14 15");
   // An unchanged value makes set B the last written without remapping.
   write(0x512B, 16);
   EXPECT_EQ(mmc5_last_set_b, 1);
   EXPECT_EQ(list(port), "8 9 10 11 12 13 14 15");
   // The next change maps the port from set B.
   write(0x5128, 3);
   EXPECT_EQ(list(port), "16 17 18 19 20 21 22 23");
   EXPECT_EQ(list(sprites), "8 9 10 11 12 13 14 15");

   for (int r = 0; r < 12; r++)
      write(0x5120 + r, 0x20 + 4 * r);
   // Set A: $5120 + 4r -> registers hold $20, $24, ... $3C; set B $40 .. $4C.
   struct mode_case {
      int mode;
      const char *sprites, *background;
   } cases[] = {
      {1, "44 45 46 47 60 61 62 63", "76 77 78 79 76 77 78 79"},
      {2, "36 37 44 45 52 53 60 61", "68 69 76 77 68 69 76 77"},
      {3, "32 36 40 44 48 52 56 60", "64 68 72 76 64 68 72 76"},
      {0, "60 61 62 63 64 65 66 67", "76 77 78 79 80 81 82 83"},
   };
   for (const mode_case &c : cases) {
      write(0x5101, c.mode);
      EXPECT_EQ(list(sprites), c.sprites) << "mode " << c.mode;
      EXPECT_EQ(list(background), c.background) << "mode " << c.mode;
   }
}

TEST_F(Mmc5, NameTablesExramAndFill)
{
   write(0x5105, 0xE4);
   EXPECT_EQ(name_table(0), 'A');
   EXPECT_EQ(name_table(1), 'B');
   EXPECT_EQ(ppu_name_table_read[2], mmc5_exram);
   EXPECT_EQ(ppu_name_table_write[2], mmc5_exram);
   EXPECT_EQ(ppu_name_table_read[3], mmc5_fill_table);
   EXPECT_EQ(ppu_name_table_write[3], ppu_discard_page);
   // Only the slots whose field changed are remapped.
   ppu_set_name_table_page(1, 3);
   write(0x5105, 0xE5);
   EXPECT_EQ(name_table(0), 'B');
   EXPECT_EQ(name_table(1), 'D');

   write(0x5106, 0x21);
   write(0x5107, 0x06); // bits 0-1: 2
   for (int i = 0; i < 960; i++)
      ASSERT_EQ(mmc5_fill_table[i], 0x21) << i;
   for (int i = 960; i < 1024; i++)
      ASSERT_EQ(mmc5_fill_table[i], 0xAA) << i;

   poke(0x5C10, 0x5A);
   poke(0x5810, 0x33);
   EXPECT_EQ(peek(0x5C10), 0x5A);
   EXPECT_EQ(mmc5_exram[0x10], 0x5A);
   EXPECT_EQ(peek(0x5800), 0);
   EXPECT_EQ(peek(0x5810), 0);
   // The PPU's name-table slot 2 is the same memory.
   EXPECT_EQ(ppu_name_table_read[2][0x10], 0x5A);
}

TEST_F(Mmc5, Multiplier)
{
   poke(0x5205, 200);
   poke(0x5206, 100);
   EXPECT_EQ(peek(0x5205), 0x20);
   EXPECT_EQ(peek(0x5206), 0x4E);
   poke(0x5205, 255);
   poke(0x5206, 255);
   EXPECT_EQ(peek(0x5206), 0xFE);
   EXPECT_EQ(peek(0x5205), 0x01);
   // Other registers, the sound ones among them, read 0.
   EXPECT_EQ(peek(0x5000), 0);
   EXPECT_EQ(peek(0x5100), 0);
}

// Lines 0-261 of one frame; the lines whose end raised the interrupt.
static std::string frame_interrupts()
{
   std::string lines;
   for (int line = 0; line < 262; line++)
      if (mmc5_clock_line(line) == CPU_INTERRUPT_MMC)
         lines = board_join(lines, line);
   return lines;
}

TEST_F(Mmc5, LineInterruptAtTheTargetLine)
{
   struct target_case {
      int target;
      const char *lines;
   } cases[] = {{1, "0"}, {100, "99"}, {240, "239"}, {245, "244"}, {0, ""}, {246, ""}};
   poke(0x5204, 0x80);
   for (const target_case &c : cases) {
      poke(0x5203, c.target);
      EXPECT_EQ(frame_interrupts(), c.lines) << "target " << c.target;
      EXPECT_EQ(frame_interrupts(), c.lines) << "second frame, target " << c.target;
   }
}

TEST_F(Mmc5, StatusRead)
{
   poke(0x5204, 0x80);
   poke(0x5203, 240);
   for (int line = 0; line < 239; line++)
      mmc5_clock_line(line);
   EXPECT_EQ(mmc5_clock_line(239), CPU_INTERRUPT_MMC);
   EXPECT_EQ(peek(0x5204), 0xC0);
   EXPECT_EQ(mmc5_irq_status, 0x40);
   EXPECT_EQ(peek(0x5204), 0x40);
   // Disabled: the line still sets the status, raises nothing, and a read
   // clears it all.
   poke(0x5204, 0x00);
   for (int line = 0; line < 240; line++)
      EXPECT_EQ(mmc5_clock_line(line), CPU_INTERRUPT_NONE) << line;
   EXPECT_EQ(peek(0x5204), 0xC0);
   EXPECT_EQ(mmc5_irq_status, 0);
}

TEST_F(Mmc5, HardResetKeepsTheNameTablesTheRegistersSay)
{
   // The header asks for vertical mirroring; the board shows the fill
   // table after a reset, and the game's $5105 = $FF must leave it there.
   ASSERT_EQ(start(5, 16, 32, 0x01), 0);
   write(0x5105, 0x44);
   EXPECT_EQ(name_tables(), "ABAB"); // fields 0, 1, 0, 1
   machine_reset();
   write(0x5105, 0xFF);
   for (int slot = 0; slot < 4; slot++)
      EXPECT_EQ(ppu_name_table_read[slot], mmc5_fill_table) << slot;
   // The same holds for a $5105 that leaves only some fields unchanged.
   write(0x5105, 0xF0);
   EXPECT_EQ(name_tables(), "AA??");
}

TEST_F(Mmc5, StateRoundTrip)
{
   enable_ram_writes();
   write(0x5100, 2);
   write(0x5101, 3);
   write(0x5105, 0xE4);
   write(0x5106, 0x31);
   write(0x5107, 1);
   write(0x5113, 0);
   write(0x5115, 0x85);
   write(0x5116, 0x00);
   write(0x5117, 0x8C);
   write(0x5123, 40);
   write(0x512A, 50);
   poke(0x5205, 7);
   poke(0x5206, 9);
   poke(0x5203, 120);
   poke(0x5204, 0x80);
   for (int line = 0; line < 20; line++)
      mmc5_clock_line(line);
   for (int i = 0; i < 0x2000; i++)
      mmc5_work_ram[i] = (uint8_t)(i * 3);
   mmc5_exram[5] = 0x99;
   const std::string saved_windows = windows();
   const std::string saved_sprites = list(sprites), saved_background = list(background);
   ASSERT_TRUE(save_board());
   // The section's chunk, the name, the board's chunk of 60 + 8 KB + 1 KB.
   std::string bytes = read_file();
   ASSERT_EQ(bytes.size(), 8u + 8 + 8 + 60 + 0x2000 + 0x400);
   EXPECT_EQ(bytes.substr(8, 8), std::string("MMC5\0\0\0\0", 8));

   mmc_reset();
   poke(0x5204, 0x00);
   poke(0x5203, 1);
   std::memset(mmc5_work_ram, 0, sizeof mmc5_work_ram);
   std::memset(mmc5_exram, 0, sizeof mmc5_exram);
   ASSERT_TRUE(load_board());

   EXPECT_EQ(windows(), saved_windows);
   EXPECT_EQ(list(sprites), saved_sprites);
   EXPECT_EQ(list(background), saved_background);
   EXPECT_EQ(mmc5_line_counter, 20);
   EXPECT_EQ(mmc5_irq_target, 120);
   EXPECT_EQ(mmc5_irq_disabled, 0);
   EXPECT_EQ(peek(0x5205), 63);
   EXPECT_EQ(mmc5_fill_table[0], 0x31);
   EXPECT_EQ(mmc5_fill_table[1000], 0x55);
   EXPECT_EQ(ppu_name_table_read[2], mmc5_exram);
   EXPECT_EQ(mmc5_exram[5], 0x99);
   EXPECT_EQ(peek(0x6007), 21);
   EXPECT_EQ(peek(0xC007), 21); // RAM bank 0 at $C000
}

TEST_F(Mmc5, PatchesOnTheWorkRamMatchTheLoadedBytes)
{
   write(0x5113, 0);
   mmc5_work_ram[7] = 21;
   ASSERT_EQ(peek(0x6007), 21);
   ASSERT_TRUE(save_board());
   mmc5_work_ram[7] = 0;
   cpu_patches[0] = cpu_patch{};
   cpu_patches[0].address = 0x6007;
   cpu_patches[0].match_value = 21;
   cpu_patches[0].value = 0xEE;
   cpu_patches[0].enabled = 1;
   cpu_patch_count = 1;

   ASSERT_TRUE(load_board());
   EXPECT_TRUE(cpu_patches[0].active) << "the patch was matched against the bytes before the load";
   EXPECT_EQ(peek(0x6007), 0xEE);
   cpu_patch_disarm(0);
   cpu_patches[0] = cpu_patch{};
   cpu_patch_count = 0;
}

TEST_F(Mmc5, StateWithMoreWorkRamThanTheAreaHoldsIsCutToIt)
{
   std::string contents(60, '\0');
   contents[0x05] = (char)0xE4; // $5105
   contents[0x13] = 0;          // $5113
   contents[59] = 40;           // 40 KB claimed
   for (int i = 0; i < 40 * 1024; i++)
      contents += (char)(i >> 10);
   contents += std::string(1024, (char)0x5E);
   write_section("MMC5", contents);
   ASSERT_TRUE(load_board());
   EXPECT_EQ(mmc5_work_ram[0], 0);
   EXPECT_EQ(mmc5_work_ram[MMC5_WORK_RAM_SIZE - 1], 31);
   // The 8 KB beyond the area were skipped: ExRAM got its own bytes.
   EXPECT_EQ(mmc5_exram[0], 0x5E);
   EXPECT_EQ(mmc5_exram[1023], 0x5E);
}

TEST_F(Mmc5, ShortStateIsReportedAndChangesNothing)
{
   write(0x5117, 0x83);
   std::string contents(30, (char)0x11);
   write_section("MMC5", contents);
   EXPECT_FALSE(load_board());
   EXPECT_EQ(mmc5_registers[0x17], 0x83);
   // Registers whole but the work RAM cut short: also a failure.
   std::string partial(60, '\0');
   partial[59] = 8;
   partial += std::string(100, 'x');
   write_section("MMC5", partial);
   EXPECT_FALSE(load_board());
}

} // namespace
