// MMC3: bank registers, mirroring, the line counter and the state chunk.
#include <vector>

#include "board_fixture.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "mmc/mmc3.h"

namespace {

// Every test starts with background and sprites on and with the 262 lines of an NTSC frame, since
// the counter depends on both. SetUp restores last_scanline as well, so the test that switches to
// PAL timing does not affect the next one here.
class Mmc3Test : public BoardTest {
protected:
   void SetUp() override
   {
      ppu_mask = 0x18;
      last_scanline = 261;
   }
   void TearDown() override
   {
      ppu_mask = 0;
      BoardTest::TearDown();
   }
   // Lines of one frame whose end raises the interrupt.
   static std::vector<int> frame_interrupts()
   {
      std::vector<int> lines;
      for (int line = 0; line <= last_scanline; line++) {
         // Goes through the installed hook and not mmc3_clock_line, so start() must have run
         // first. The counter is not reset between calls: a second frame continues where the first
         // one ended.
         int type = mmc_line_end_hook(line);
         if (type != CPU_INTERRUPT_NONE) {
            EXPECT_EQ(type, CPU_INTERRUPT_MMC);
            lines.push_back(line);
         }
      }
      return lines;
   }
};

TEST_F(Mmc3Test, StartsWithTheLastBanksAndTheDefaultPatternBanks)
{
   ASSERT_EQ(start(4, 8, 8), 0);
   EXPECT_EQ(mmc_line_end_hook, mmc3_clock_line);
   EXPECT_EQ(mmc3_irq_disabled, 1);
   EXPECT_EQ(prg(0x8000), 0);
   EXPECT_EQ(prg(0xA000), 1);
   EXPECT_EQ(prg(0xC000), 14);
   EXPECT_EQ(prg(0xE000), 15);
   EXPECT_EQ(mmc3_a001_value, 0x80);
   EXPECT_EQ(list(chr), "0 1 2 3 4 5 6 7");
}

TEST_F(Mmc3Test, BankRegistersAndInversion)
{
   ASSERT_EQ(start(4, 8, 16), 0);
   // R0 to R5 are pattern banks in 1 KB units, R6 and R7 programme banks in 8 KB units. The odd 9
   // in R0 is there to show the dropped low bit: it maps 8 and 9.
   const int values[8] = {9, 20, 40, 41, 42, 43, 5, 7};
   for (int i = 0; i < 8; i++) {
      poke(0x8000, i);
      poke(0x8001, values[i]);
   }
   // 2 KB registers ignore their low bit.
   EXPECT_EQ(list(chr), "8 9 20 21 40 41 42 43");
   EXPECT_EQ(prg(0x8000), 5);
   EXPECT_EQ(prg(0xA000), 7);
   EXPECT_EQ(prg(0xC000), 14);
   EXPECT_EQ(prg(0xE000), 15);

   poke(0x8000, 0x80); // the 2 KB banks move to $1000
   EXPECT_EQ(list(chr), "40 41 42 43 8 9 20 21");
   // Bit 7 has to be repeated in each bank select. A plain 2 would also undo the inversion and put
   // R2 back at $1000.
   poke(0x8000, 0x82);
   poke(0x8001, 50); // R2 now lands in slot 0
   EXPECT_EQ(chr(0), 50);
   poke(0x8000, 0x80);
   poke(0x8001, 12); // R0 in slots 4 and 5
   EXPECT_EQ(list(chr), "50 41 42 43 12 13 20 21");
}

TEST_F(Mmc3Test, BankSelectBit6SwapsR6AndTheSecondLastBank)
{
   ASSERT_EQ(start(4, 8, 8), 0);
   poke(0x8000, 6);
   poke(0x8001, 3);
   // Bit 6 exchanges the two windows: $8000 gets the second last bank, 14, and $C000 gets R6.
   // $E000 stays on the last bank either way.
   poke(0x8000, 0x40);
   EXPECT_EQ(mmc3_prg_swap_address, 0xC000);
   EXPECT_EQ(prg(0x8000), 14);
   EXPECT_EQ(prg(0xC000), 3);
   EXPECT_EQ(prg(0xE000), 15);
   poke(0x8000, 0x46);
   poke(0x8001, 4);
   EXPECT_EQ(prg(0xC000), 4);
   // The same bit again maps nothing.
   uint8_t *before = cpu_read_pages[0x8000 >> 11];
   // Bank 5 is planted in the first page of the window; it survives only if the repeated bit 6
   // causes no mapping. The real pointer is put back before the swap is undone.
   cpu_read_pages[0x8000 >> 11] = global_rom.prg_data + 5 * 0x2000 - 0x8000;
   poke(0x8000, 0x40);
   EXPECT_EQ(prg(0x8000), 5);
   cpu_read_pages[0x8000 >> 11] = before;
   poke(0x8000, 0x00);
   EXPECT_EQ(prg(0x8000), 4);
   EXPECT_EQ(prg(0xC000), 14);
}

TEST_F(Mmc3Test, MirroringFollowsA000UnlessFourScreen)
{
   ASSERT_EQ(start(4, 2, 1, 0x04), 0); // trainer bit only
   poke(0xA000, 1);
   EXPECT_EQ(name_tables(), "AABB");
   poke(0xA000, 0);
   EXPECT_EQ(name_tables(), "ABAB");

   ASSERT_EQ(start(4, 2, 1, 0x08), 0);
   // The test sets the four-screen layout itself, besides passing header bit 3 to start(). Both
   // values of $A000 must then leave it alone.
   ppu_set_mirroring(PPU_MIRRORING_FOUR_SCREEN);
   poke(0xA000, 1);
   poke(0xA000, 0);
   EXPECT_EQ(ppu_get_mirroring(), PPU_MIRRORING_FOUR_SCREEN);
   EXPECT_EQ(name_tables(), "ABCD");
}

TEST_F(Mmc3Test, PatternRamIgnoresThePatternRegisters)
{
   ASSERT_EQ(start(4, 4, 0), 0);
   poke(0x8000, 0x82);
   poke(0x8001, 9);
   // R7 is written with bit 7 still set: the programme bank must change although the inversion is
   // ignored on pattern RAM.
   poke(0x8000, 0x87);
   poke(0x8001, 2);
   for (int slot = 0; slot < 8; slot++)
      EXPECT_EQ(ppu_pattern_page[slot], slot);
   EXPECT_EQ(mmc3_chr_inversion, 0);
   EXPECT_EQ(prg(0xA000), 2);
}

// The line counter, frame by frame.
TEST_F(Mmc3Test, LatchFiveFiresEverySixthRenderedLine)
{
   ASSERT_EQ(start(4, 2, 1), 0);
   poke(0xC000, 5);
   poke(0xC001, 0);
   poke(0xE001, 0);
   std::vector<int> lines = frame_interrupts();
   ASSERT_GE(lines.size(), 3u);
   EXPECT_EQ(lines[0], 5);
   EXPECT_EQ(lines[1], 11);
   EXPECT_EQ(lines[2], 17);
   for (size_t i = 1; i < lines.size(); i++)
      EXPECT_EQ(lines[i] - lines[i - 1], 6);
   EXPECT_LE(lines.back(), 239) << "no clock on lines 240-260";
   EXPECT_EQ(lines.size(), 40u); // 5, 11, ..., 239
   // Line 239 reloaded 5; only the pre-render line clocked since.
   EXPECT_EQ(mmc3_irq_counter, 4);
}

TEST_F(Mmc3Test, LatchZeroFiresOnEveryRenderedLine)
{
   ASSERT_EQ(start(4, 2, 1), 0);
   poke(0xC000, 0);
   poke(0xC001, 0);
   poke(0xE001, 0);
   std::vector<int> lines = frame_interrupts();
   ASSERT_EQ(lines.size(), 241u);
   EXPECT_EQ(lines[239], 239);
   EXPECT_EQ(lines[240], 261);
}

TEST_F(Mmc3Test, NoClockWithRenderingOffOrOnVblankLines)
{
   ASSERT_EQ(start(4, 2, 1), 0);
   poke(0xC000, 9);
   poke(0xC001, 0);
   poke(0xE001, 0);
   ppu_mask = 0x06; // clipping bits only
   EXPECT_TRUE(frame_interrupts().empty());
   EXPECT_EQ(mmc3_irq_counter, 9);
   ppu_mask = 0x08;
   for (int line = 240; line < 261; line++)
      EXPECT_EQ(mmc3_clock_line(line), CPU_INTERRUPT_NONE);
   EXPECT_EQ(mmc3_irq_counter, 9);
   mmc3_clock_line(261);
   EXPECT_EQ(mmc3_irq_counter, 8);
   ppu_mask = 0x10; // sprites alone clock it too
   mmc3_clock_line(0);
   EXPECT_EQ(mmc3_irq_counter, 7);
   // PAL: line 261 is an ordinary vblank line, 311 the pre-render line.
   last_scanline = 311;
   mmc3_clock_line(261);
   EXPECT_EQ(mmc3_irq_counter, 7);
   mmc3_clock_line(311);
   EXPECT_EQ(mmc3_irq_counter, 6);
}

TEST_F(Mmc3Test, DisabledCounterReloadsWithoutInterrupt)
{
   ASSERT_EQ(start(4, 2, 1), 0);
   poke(0xC000, 2);
   poke(0xC001, 0);
   EXPECT_TRUE(frame_interrupts().empty());
   // $E001 while the counter runs only enables; the count goes on.
   poke(0xE001, 0);
   EXPECT_EQ(mmc3_counter_running, 1);
   std::vector<int> lines = frame_interrupts();
   ASSERT_FALSE(lines.empty());
   // $E000 disables again (and releases the line); the count goes on silently.
   poke(0xE000, 0);
   EXPECT_EQ(mmc3_irq_disabled, 1);
   EXPECT_TRUE(frame_interrupts().empty());
}

TEST_F(Mmc3Test, LatchWritesLoadTheCounterOnlyWhileItIsNotRunning)
{
   ASSERT_EQ(start(4, 2, 1), 0);
   poke(0xC000, 0);
   poke(0xC001, 0);
   poke(0xE001, 0);
   ASSERT_EQ(mmc3_clock_line(0), CPU_INTERRUPT_MMC);
   // The flag is 0 from a reload until the next decrement. In that interval a write to $C000
   // reaches the counter as well as the latch.
   EXPECT_EQ(mmc3_counter_running, 0);
   poke(0xC000, 7); // right after the interrupt: counter too
   EXPECT_EQ(mmc3_irq_latch, 7);
   EXPECT_EQ(mmc3_irq_counter, 7);
   mmc3_clock_line(1);
   EXPECT_EQ(mmc3_irq_counter, 6);
   poke(0xC000, 3); // after a decrement: the latch only
   EXPECT_EQ(mmc3_irq_latch, 3);
   EXPECT_EQ(mmc3_irq_counter, 6);
   poke(0xC001, 0); // reload
   EXPECT_EQ(mmc3_irq_counter, 3);
   // The reload through $C001 clears the flag again, as the interrupt did.
   EXPECT_EQ(mmc3_counter_running, 0);
}

TEST_F(Mmc3Test, StateRoundTripRestoresBanksAndCounter)
{
   ASSERT_EQ(start(4, 8, 16), 0);
   const int values[8] = {10, 30, 60, 61, 62, 63, 3, 9};
   for (int i = 0; i < 8; i++) {
      poke(0x8000, i);
      poke(0x8001, values[i]);
   }
   // Sets bits 7 and 6 together, so the saved state has both the pattern inversion and the
   // programme swap, and a load has to apply them to the restored registers.
   poke(0x8000, 0xC0);
   poke(0xA001, 0x00);
   poke(0xC000, 4);
   poke(0xC001, 0);
   poke(0xE001, 0);
   // Two clocks take the counter from 4 to 2, so the saved count differs from the latch and shows
   // which of the two was restored.
   mmc3_clock_line(0);
   mmc3_clock_line(1);
   const std::string banks = list(chr);
   ASSERT_TRUE(save_board());

   // These selects also clear bits 6 and 7, so the banks, the inversion and the swap must all come
   // back from the chunk.
   for (int i = 0; i < 8; i++) {
      poke(0x8000, i);
      poke(0x8001, 0);
   }
   poke(0xC000, 100);
   poke(0xE000, 0);
   mmc_reset();
   EXPECT_TRUE(load_board());

   EXPECT_EQ(mmc3_bank_select, 0xC0);
   EXPECT_EQ(mmc3_a001_value, 0);
   EXPECT_EQ(mmc3_irq_latch, 4);
   EXPECT_EQ(mmc3_irq_counter, 2);
   EXPECT_EQ(mmc3_irq_disabled, 0);
   EXPECT_EQ(mmc3_counter_running, 1);
   for (int i = 0; i < 8; i++)
      EXPECT_EQ(mmc3_banks[i], values[i]) << "R" << i;
   // With the swap on, $8000 shows the second last bank, $C000 shows R6 = 3 and $A000 still
   // follows R7 = 9.
   EXPECT_EQ(prg(0x8000), 14);
   EXPECT_EQ(prg(0xA000), 9);
   EXPECT_EQ(prg(0xC000), 3);
   EXPECT_EQ(prg(0xE000), 15);
   EXPECT_EQ(list(chr), banks);
   EXPECT_EQ(list(chr), "60 61 62 63 10 11 30 31");
}

} // namespace

namespace {

TEST_F(Mmc3Test, E000ReleasesTheHeldLineAndE001RaisesNothing)
{
   ASSERT_EQ(start(4, 2, 1), 0);
   // Each held request is one bit of irq_lines, numbered from CPU_INTERRUPT_IRQ.
   const uint32_t mmc_line = 1u << (CPU_INTERRUPT_MMC - CPU_INTERRUPT_IRQ);
   cpu_state.halted = 0;
   cpu_state.i_flag = 1; // held, not taken
   cpu_state.irq_lines = 0;
   poke(0xC000, 0);
   poke(0xC001, 0);
   poke(0xE001, 0);
   EXPECT_EQ(cpu_state.irq_lines, 0u);
   // The latch is 0, so the first rendered line already raises the interrupt. The hook only
   // returns its type; passing that to cpu_raise_interrupt is what sets the line.
   cpu_raise_interrupt(mmc_line_end_hook(0));
   EXPECT_EQ(cpu_state.irq_lines & mmc_line, mmc_line);
   poke(0xE001, 0); // enabling again does not release it
   EXPECT_EQ(cpu_state.irq_lines & mmc_line, mmc_line);
   poke(0xE000, 0);
   EXPECT_EQ(cpu_state.irq_lines, 0u);
}

} // namespace
