// Bandai, Sunsoft mapper #4 and Konami VRC6/VRC6V: registers, counters,
// name tables, reset and state sections; and the failure reports of every
// board's state section.
#include "board2_fixture.h"

#include <cstdlib>

#include "core/machine.h"
#include "core/ppu.h"
#include "mmc/bandai.h"
#include "mmc/mmc5.h"
#include "mmc/sunsoft4.h"
#include "mmc/vrc6.h"

namespace {

// The bank seen at each 8 KB window of $8000-$FFFF.
std::string windows()
{
   // Each 8 KB bank is filled with its own number, so the first byte of a window names the bank
   // shown there.
   std::string text;
   for (int w = 0; w < 4; w++)
      text = board2_join(text, cpu_read((uint16_t)(0x8000 + w * 0x2000)));
   return text;
}

// Which lines of a run of count line ends raised type.
std::string interrupts(int (*hook)(int), int count, int type)
{
   std::string lines;
   for (int line = 0; line < count; line++)
      if (hook(line % 262) == type)
         lines = board2_join(lines, line);
   return lines;
}

// ---------------------------------------------------------------- Bandai

class Bandai : public Board2Test {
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
   // The low four address bits choose the register, so $7FF3 is register 3. chr answers -2 unless
   // the port, the background and the sprites show the same page.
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
   // The low two bits choose the layout, so 6 gives the same tables as 2.
   const struct {
      int value;
      const char *tables;
   } cases[] = {{0, "ABAB"}, {1, "AABB"}, {2, "AAAA"}, {3, "BBBB"}, {6, "AAAA"}};
   for (const auto &c : cases) {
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
      // The latch is split over two registers, 1140 = 0x474 as 0x74 and 0x04, and is complete
      // before $800A starts the counter from it.
      poke(0x800B, c.latch & 0xFF);
      poke(0x800C, c.latch >> 8);
      poke(0x800A, 1);
      // The longest case needs ten lines, so in a run of 40 a second firing would appear in the
      // list.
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
   // Outer chunk header, board name, nested chunk header, then 14 bytes: two each for counter and
   // latch, low byte first, one each for enable and programme bank, and eight for the character
   // pages.
   ASSERT_EQ(bytes.size(), 8u + 8 + 8 + 14);
   EXPECT_EQ(bytes.substr(8, 8), std::string("BANDAI\0\0", 8));
   // Counter 0x1234 - 114 = 0x11C2, latch, enabled, PRG, CHR.
   EXPECT_EQ(bytes.substr(24), std::string("\xC2\x11\x34\x12\x01\x03\x28\x29\x2A\x2B\x2C\x2D\x2E\x2F", 14));

   // Moves the registers away from the saved values, so that what is seen after the load must come
   // from the file.
   mmc_reset();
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

// ---------------------------------------------------------------- Sunsoft #4

class Sunsoft4 : public Board2Test {
protected:
   void SetUp() override { ASSERT_EQ(start(68, 8, 32, 0x01), 0); }
   // The character-ROM page a name-table slot reads, or -1.
   static int nt_rom(int slot)
   {
      const uint8_t *read = ppu_name_table_read[slot];
      // Name tables read the undecoded character ROM, so the page is the offset into chr_data in 1
      // KB steps. A pointer outside that image, such as console RAM, gives -1.
      if (read < global_rom.chr_data || read >= global_rom.chr_data + global_rom.chr_bank_count * 8192)
         return -1;
      // Writes to a slot that shows ROM must land in the discard page, or they would change the
      // cartridge image.
      EXPECT_EQ(ppu_name_table_write[slot], ppu_discard_page);
      return (int)((read - global_rom.chr_data) / 1024);
   }
   static std::string nt_roms()
   {
      std::string text;
      for (int slot = 0; slot < 4; slot++)
         text = board2_join(text, nt_rom(slot));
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
   // These registers count in 2 KB units, so 3 puts pages 6 and 7 into slots 2 and 3. The top four
   // address bits choose the register: $B123 acts as $B000.
   poke(0x9000, 3);
   EXPECT_EQ(chr(2), 6);
   EXPECT_EQ(chr(3), 7);
   poke(0xB123, 10);
   EXPECT_EQ(list(chr), "0 1 6 7 4 5 20 21");
   poke(0xF000, 5);
   EXPECT_EQ(windows(), "10 11 14 15");
}

TEST_F(Sunsoft4, NameTableControl)
{
   // The board adds 128 to these numbers, so 5 reads character page 133 and 6 reads page 134.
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
      if (c.ram[0] != '?') {
         EXPECT_EQ(name_tables(), c.ram) << c.control;
      }
   }
   // Bits 0, 1 and 4 unchanged: nothing happens, not even to the others.
   poke(0xE000, 0x13);
   // 0xF3 differs from 0x13 just in bits 5-7, so the write is dropped whole and the stored control
   // does not become 0xF3.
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
   testing::internal::GetCapturedStdout();
}

TEST_F(Sunsoft4, HardResetKeepsTheRomNameTables)
{
   poke(0xC000, 5);
   poke(0xD000, 6);
   poke(0xE000, 0x10);
   // The reset itself has to keep the ROM pages mapped, because the rewrite below is ignored and
   // could not bring lost pages back.
   machine_reset();
   // The game writes the same control again, which the board ignores.
   poke(0xE000, 0x10);
   EXPECT_EQ(nt_roms(), "133 134 133 134");
   EXPECT_EQ(windows(), "0 1 14 15");
}

TEST_F(Sunsoft4, HardResetBeforeAnyChoiceKeepsTheLoadersMirroring)
{
   ASSERT_EQ(start(68, 8, 32, 0x08), 0); // four screens
   // start looks at bit 0 of the flags alone and has set horizontal mirroring, so four screens are
   // chosen by hand. With no control written, the reset must not lay a two-page layout over them.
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
   // Programme bank, four pattern banks, control, then the two name-table banks.
   EXPECT_EQ(bytes.substr(24), std::string("\x03\x04\x05\x06\x07\x11\x01\x02", 8));
   mmc_reset();
   // Control 0 returns the slots to console RAM, so ROM pages 128 + 1 and 128 + 2 after the load
   // prove that it rebuilds the mapping as well as the registers.
   poke(0xE000, 0);
   for (int n = 0; n < 4; n++)
      poke(0x8000 + n * 0x1000, 0);
   ASSERT_TRUE(load_board());
   EXPECT_EQ(windows(), "6 7 14 15");
   EXPECT_EQ(list(chr), "8 9 10 11 12 13 14 15");
   EXPECT_EQ(nt_roms(), "129 129 130 130");
}

// ---------------------------------------------------------------- VRC6

class Vrc6 : public Board2Test {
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
   // $C000 counts in 8 KB units, unlike $8000: 9 is bank 9 itself, while 3 above gave banks 6 and
   // 7.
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
   // Offsets 0 and 3 are unchanged when their two low bits are exchanged, so these registers, and
   // $B003 below, stay in place.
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
   // A running 8-bit counter overflows within 256 lines from wherever it stands, so 300 quiet
   // lines prove that it has stopped.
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
   // Moves the counter from 0x80 to 0x81, so that it can be told from the latch in the file.
   vrc6_clock_line(0);
   ASSERT_TRUE(save_board());
   std::string bytes = read_file();
   ASSERT_EQ(bytes.size(), 8u + 8 + 8 + 13);
   EXPECT_EQ(bytes.substr(8, 8), std::string("VRC6\0\0\0\0", 8));
   // Counter, latch, control, 16 KB bank, 8 KB bank, then the character pages from 0x14 = 20 to
   // 0x1B = 27.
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

// ---------------------------------------------------------------- every board

struct board_case {
   int number;
   // Counted in 8 KB banks, with 0 for pattern RAM.
   int chr_banks;
   const char *name;
};

class Board2State : public Board2Test, public testing::WithParamInterface<board_case> {};

// A failed open of the board's own chunk is reported by the section, on
// saving and on loading, and a load of a chunk too short to hold the
// board's bytes is reported too.
TEST_P(Board2State, FailuresAreReported)
{
   ASSERT_EQ(start(GetParam().number, 16, GetParam().chr_banks), 0);
   ASSERT_TRUE(save_board());
   ASSERT_TRUE(load_board());

   // Saving: the nested chunk's temporary file cannot be made.
   PACKFILE *file = pack_fopen(state_path().c_str(), F_WRITE);
   ASSERT_NE(file, nullptr);
   PACKFILE *outer = pack_fopen_chunk(file, 0);
   ASSERT_NE(outer, nullptr);
   const char *temp = std::getenv("TEMP");
   std::string saved_temp = temp ? temp : "";
   // Allegro keeps a chunk being written in a temporary file, in the folder TEMP names. The outer
   // chunk already has its file, so the nested one alone fails.
   setenv("TEMP", "/nonexistent-qelvane-folder", 1);
   testing::internal::CaptureStdout();
   global_rom.mapper->save_state(outer, 0x100);
   testing::internal::GetCapturedStdout();
   // TEMP must be put back, or removed if it was not set, before the chunks below need temporary
   // files again.
   if (temp)
      setenv("TEMP", saved_temp.c_str(), 1);
   else
      unsetenv("TEMP");
   EXPECT_TRUE(pack_ferror(outer));
   pack_fclose_chunk(outer);
   pack_fclose(file);

   // Loading a section without the board's chunk, or with a cut one.
   for (int size : {-1, 1}) {
      if (size < 0) {
         PACKFILE *out = pack_fopen(state_path().c_str(), F_WRITE);
         PACKFILE *chunk = pack_fopen_chunk(out, 0);
         pack_fwrite(GetParam().name, 8, chunk);
         pack_fclose_chunk(chunk);
         pack_fclose(out);
      } else {
         // One zero byte is less than the board reads, Bandai's 14 or VRC6's 13 for example, so
         // the chunk runs out.
         write_section(GetParam().name, std::string(size, '\0'));
      }
      testing::internal::CaptureStdout();
      EXPECT_FALSE(load_board()) << size;
      testing::internal::GetCapturedStdout();
   }
}

INSTANTIATE_TEST_SUITE_P(Boards, Board2State,
                         testing::Values(board_case{5, 32, "MMC5"}, board_case{16, 32, "BANDAI"},
                                         board_case{68, 32, "SUNSOFT4"}, board_case{24, 0, "VRC6"},
                                         board_case{26, 32, "VRC6V"}),
                         [](const testing::TestParamInfo<board_case> &info) {
                            // The suffix follows a slash in the test name, which state_path turns
                            // into an underscore, so each board gets its own state file.
                            return std::string(info.param.name);
                         });

TEST(Board2Table, RecordsInTheirPlaces)
{
   const struct {
      int number;
      const char *name, *short_name;
   } cases[] = {{5, "MMC5 + ExSound", "MMC5"},
                {16, "Bandai", "BANDAI"},
                {68, "Sunsoft mapper #4", "SUNSOFT4"},
                {24, "Konami VRC6 + ExSound", "VRC6"},
                {26, "Konami VRC6V + ExSound", "VRC6V"}};
   for (const auto &c : cases) {
      // The braces start the record with a null mapper, so a board seen below was set by the
      // search.
      rom record{};
      record.mapper_id = c.number;
      mmc_find_mapper(&record);
      ASSERT_NE(record.mapper, nullptr) << c.number;
      EXPECT_STREQ(record.mapper->name, c.name);
      EXPECT_STREQ(record.mapper->short_name, c.short_name);
      EXPECT_TRUE(record.mapper->init && record.mapper->reset && record.mapper->save_state &&
                  record.mapper->load_state);
   }
   EXPECT_EQ(mmc_vrc6_mapper.save_state, mmc_vrc6v_mapper.save_state);
   EXPECT_EQ(mmc_vrc6_mapper.reset, mmc_vrc6v_mapper.reset);
}

} // namespace
