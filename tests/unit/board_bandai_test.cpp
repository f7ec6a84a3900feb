// Bandai: the registers anywhere from $6000, mirroring, the line counter and
// the state section.
#include "board_fixture.h"
#include "mmc/bandai.h"

namespace {

// Drives the mapper 16 board through processor writes and reads the outcome back from the memory
// map, the pattern slots and the name tables. Each test starts from a fresh cartridge of 256 KB
// programme and 256 KB character ROM, so every 8 KB bank and 1 KB page has a fill byte of its own.
// The counter tests call bandai_clock_line themselves, once per line, instead of running frames.
class Bandai : public BoardTest {
protected:
   void SetUp() override { ASSERT_EQ(start(16, 16, 32), 0); }
};

TEST_F(Bandai, StartsWithBankZeroAndTheLastBank)
{
   EXPECT_EQ(windows(), "0 1 30 31");
   EXPECT_EQ(list(chr), "0 1 2 3 4 5 6 7");
   EXPECT_EQ(mmc_line_end_hook, bandai_clock_line);
}

TEST_F(Bandai, RegistersAnywhereFromSixThousand)
{
   poke(0x8008, 5);
   EXPECT_EQ(windows(), "10 11 30 31");
   // $6008 is the same register, and work RAM keeps its byte.
   uint8_t before = cpu_work_ram[8];
   poke(0x6008, 7);
   EXPECT_EQ(windows(), "14 15 30 31");
   EXPECT_EQ(cpu_work_ram[8], before);
   // The low four address bits pick the register: $7FF3 is register 3, the page of slot 3.
   poke(0x7FF3, 200);
   EXPECT_EQ(chr(3), 200);
   for (int n = 0; n < 8; n++)
      poke(0x8000 + n, 100 + n);
   EXPECT_EQ(list(chr), "100 101 102 103 104 105 106 107");
   // Registers 13-15 do nothing.
   const std::string chr_before = list(chr);
   poke(0x800D, 1);
   poke(0x800E, 1);
   poke(0x800F, 1);
   EXPECT_EQ(list(chr), chr_before);
   EXPECT_EQ(windows(), "14 15 30 31");
}

TEST_F(Bandai, Mirroring)
{
   const struct {
      int value;
      const char *tables;
   } cases[] = {{0, "ABAB"}, {1, "AABB"}, {2, "AAAA"}, {3, "BBBB"}, {6, "AAAA"}};
   for (const auto &c : cases) {
      // The low two bits choose the layout: 6 & 3 = 2, page A again.
      poke(0x8009, c.value);
      EXPECT_EQ(name_tables(), c.tables) << c.value;
   }
}

TEST_F(Bandai, CounterFiresOnceAtTheLineItRunsOut)
{
   const struct {
      int latch;
      const char *lines;
   } cases[] = {{114, "0"}, {115, "1"}, {0, "0"}, {228, "1"}, {229, "2"}, {1140, "9"}};
   for (const auto &c : cases) {
      poke(0x800B, c.latch & 0xFF);
      poke(0x800C, c.latch >> 8);
      poke(0x800A, 1);
      EXPECT_EQ(interrupts(bandai_clock_line, 40, CPU_INTERRUPT_MMC), c.lines) << c.latch;
      EXPECT_EQ(bandai_irq_counter, 0);
      EXPECT_EQ(bandai_irq_enabled, 0);
   }
   // Bit 0 clear stops the counter.
   poke(0x800B, 10);
   poke(0x800A, 0);
   EXPECT_EQ(interrupts(bandai_clock_line, 40, CPU_INTERRUPT_MMC), "");
}

TEST_F(Bandai, StateRoundTrip)
{
   poke(0x8008, 3);
   for (int n = 0; n < 8; n++)
      poke(0x8000 + n, 40 + n);
   poke(0x800B, 0x34);
   poke(0x800C, 0x12);
   poke(0x800A, 1);
   bandai_clock_line(0);
   ASSERT_TRUE(save_board());
   std::string bytes = read_file();
   ASSERT_EQ(bytes.size(), 8u + 8 + 8 + 14);
   EXPECT_EQ(bytes.substr(8, 8), std::string("BANDAI\0\0", 8));
   // Counter 0x1234 - 114 = 0x11C2, latch, enabled, PRG, CHR.
   EXPECT_EQ(bytes.substr(24), std::string("\xC2\x11\x34\x12\x01\x03\x28\x29\x2A\x2B\x2C\x2D\x2E\x2F", 14));

   mmc_reset();
   // Clears the enable bit, so the 1 expected below has to come from the file.
   poke(0x800A, 0);
   for (int n = 0; n < 8; n++)
      poke(0x8000 + n, 0);
   ASSERT_TRUE(load_board());
   EXPECT_EQ(windows(), "6 7 30 31");
   EXPECT_EQ(list(chr), "40 41 42 43 44 45 46 47");
   EXPECT_EQ(bandai_irq_counter, 0x11C2);
   EXPECT_EQ(bandai_irq_latch, 0x1234);
   EXPECT_EQ(bandai_irq_enabled, 1);
}

} // namespace
