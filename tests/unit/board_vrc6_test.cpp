// Konami VRC6 and VRC6V: banks, mirroring, the exchanged address lines of
// VRC6V, the line counter and the state section.
#include "board_fixture.h"
#include "mmc/vrc6.h"

namespace {

class Vrc6 : public BoardTest {
protected:
   void SetUp() override { ASSERT_EQ(start(24, 16, 32), 0); }
};

TEST_F(Vrc6, StartsWithBankZeroAndTheSecondLastBank)
{
   // 256 KB: 16 KB bank 0, 8 KB bank 30, the last 8 KB.
   EXPECT_EQ(windows(), "0 1 30 31");
   EXPECT_EQ(list(chr), "0 1 2 3 4 5 6 7");
   EXPECT_EQ(mmc_line_end_hook, vrc6_clock_line);
}

TEST_F(Vrc6, BanksAndMirroring)
{
   poke(0x8010, 3); // decoded by bits 12-15 and 0-3
   EXPECT_EQ(windows(), "6 7 30 31");
   poke(0x8001, 5); // not a bank register
   EXPECT_EQ(windows(), "6 7 30 31");
   poke(0xC000, 9);
   EXPECT_EQ(windows(), "6 7 9 31");
   for (int n = 0; n < 4; n++) {
      poke(0xD000 + n, 50 + n);
      poke(0xE000 + n, 60 + n);
   }
   EXPECT_EQ(list(chr), "50 51 52 53 60 61 62 63");
   const struct {
      int value;
      const char *tables;
   } cases[] = {{0x00, "ABAB"}, {0x04, "AABB"}, {0x08, "AAAA"}, {0x0C, "BBBB"}};
   for (const auto &c : cases) {
      poke(0xB003, c.value);
      EXPECT_EQ(name_tables(), c.tables) << c.value;
   }
}

TEST_F(Vrc6, Vrc6vExchangesTheTwoLowAddressLines)
{
   ASSERT_EQ(start(26, 16, 32), 0);
   poke(0xD001, 77); // reaches CHR register 2
   poke(0xD002, 78); // reaches CHR register 1
   poke(0xD000, 70);
   poke(0xD003, 73);
   EXPECT_EQ(list(chr), "70 78 77 73 4 5 6 7");
   poke(0xB003, 0x0C);
   EXPECT_EQ(name_tables(), "BBBB");
   // $F002 on the bus is the counter control $F001.
   poke(0xF000, 0xFE);
   poke(0xF002, 2);
   EXPECT_EQ(vrc6_irq_control, 2);
   EXPECT_EQ(vrc6_irq_counter, 0xFE);
}

TEST_F(Vrc6, LineCounter)
{
   poke(0xF000, 0xFE);
   poke(0xF001, 2);
   EXPECT_EQ(interrupts(vrc6_clock_line, 8, CPU_INTERRUPT_IRQ), "1 3 5 7");
   poke(0xF000, 0xFF);
   poke(0xF001, 2);
   EXPECT_EQ(interrupts(vrc6_clock_line, 4, CPU_INTERRUPT_IRQ), "0 1 2 3");
   poke(0xF000, 0xF0);
   poke(0xF001, 2);
   EXPECT_EQ(interrupts(vrc6_clock_line, 40, CPU_INTERRUPT_IRQ), "15 31");
   // Enable-after-acknowledge without the enable bit stops it; $F002 then
   // resumes from the counter where it stood.
   poke(0xF000, 0xF0);
   poke(0xF001, 3);
   interrupts(vrc6_clock_line, 5, CPU_INTERRUPT_IRQ); // counter $F5
   poke(0xF001, 1);
   EXPECT_EQ(interrupts(vrc6_clock_line, 40, CPU_INTERRUPT_IRQ), "");
   poke(0xF002, 0);
   EXPECT_EQ(vrc6_irq_control, 3);
   EXPECT_EQ(interrupts(vrc6_clock_line, 12, CPU_INTERRUPT_IRQ), "10");
   // Acknowledge with bit 0 clear disables.
   poke(0xF001, 2);
   poke(0xF002, 0);
   EXPECT_EQ(vrc6_irq_control, 0);
   EXPECT_EQ(interrupts(vrc6_clock_line, 300, CPU_INTERRUPT_IRQ), "");
}

TEST_F(Vrc6, StateRoundTrip)
{
   poke(0x8000, 2);
   poke(0xC000, 11);
   for (int n = 0; n < 4; n++) {
      poke(0xD000 + n, 20 + n);
      poke(0xE000 + n, 24 + n);
   }
   poke(0xF000, 0x80);
   poke(0xF001, 3);
   vrc6_clock_line(0);
   ASSERT_TRUE(save_board());
   std::string bytes = read_file();
   ASSERT_EQ(bytes.size(), 8u + 8 + 8 + 13);
   EXPECT_EQ(bytes.substr(8, 8), std::string("VRC6\0\0\0\0", 8));
   EXPECT_EQ(bytes.substr(24),
             std::string("\x81\x80\x03\x02\x0B\x14\x15\x16\x17\x18\x19\x1A\x1B", 13));
   mmc_reset();
   for (int n = 0; n < 4; n++)
      poke(0xD000 + n, 0);
   poke(0xF001, 0);
   ASSERT_TRUE(load_board());
   EXPECT_EQ(windows(), "4 5 11 31");
   EXPECT_EQ(list(chr), "20 21 22 23 24 25 26 27");
   EXPECT_EQ(vrc6_irq_counter, 0x81);
   EXPECT_EQ(vrc6_irq_control, 3);
}

} // namespace
