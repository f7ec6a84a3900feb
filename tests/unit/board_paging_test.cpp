// Every board's programme and pattern windows stay inside the memory they
// show, with the lowest and the highest bank numbers in every bank register,
// on cartridges of one, three and eight 16 KB banks: each page of the
// processor's map from $6000 up (and each pattern slot) must lie wholly in
// the programme ROM, a RAM or a scratch area. The first and last byte of
// every page are read through the map, so a window running past the end of
// its ROM is an out-of-bounds read under the sanitizers.
#include <cstdint>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "mmc/mmc5.h"

namespace {

// Register writes that put one value v into every bank register of a board.
typedef void (*board_select)(int v);

void poke_8000(int v) { cpu_write(0x8000, (uint8_t)v); }

// MMC1: five one-bit writes per register; the control value keeps bits 2-3
// from v, so both 16 KB modes and the 32 KB mode come up.
void select_mmc1(int v)
{
   for (int address : {0x8000, 0xA000, 0xC000, 0xE000})
      for (int bit = 0; bit < 5; bit++)
         cpu_write((uint16_t)address, (uint8_t)((v >> bit) & 1));
}

void select_latched_prg(int v) { cpu_write(0xA000, (uint8_t)v); } // MMC2, MMC4

void select_mmc3(int v)
{
   for (int swap : {0x00, 0x40})
      for (int reg = 0; reg < 8; reg++) {
         cpu_write(0x8000, (uint8_t)(swap | reg));
         cpu_write(0x8001, (uint8_t)v);
      }
}

// MMC5: each programme mode, with ROM and with work RAM (writable) in the
// switchable windows.
void select_mmc5(int v)
{
   cpu_write(0x5102, 2);
   cpu_write(0x5103, 1);
   cpu_write(0x5113, (uint8_t)v);
   for (int mode = 0; mode < 4; mode++) {
      cpu_write(0x5100, (uint8_t)mode);
      for (int rom : {0x80, 0x00})
         for (int address = 0x5114; address <= 0x5117; address++)
            cpu_write((uint16_t)address, (uint8_t)((v & 0x7F) | rom));
   }
   for (int address = 0x5120; address <= 0x512B; address++)
      cpu_write((uint16_t)address, (uint8_t)v);
}

void select_bandai(int v)
{
   for (int reg = 0; reg <= 8; reg++) {
      cpu_write((uint16_t)(0x6000 + reg), (uint8_t)v);
      cpu_write((uint16_t)(0x8000 + reg), (uint8_t)v);
   }
}

void select_nina(int v)
{
   for (int address : {0x7FFD, 0x7FFE, 0x7FFF})
      cpu_write((uint16_t)address, (uint8_t)v);
}

void select_sunsoft4(int v)
{
   for (int address = 0x8000; address <= 0xF000; address += 0x1000)
      cpu_write((uint16_t)address, (uint8_t)v);
}

void select_vrc6(int v)
{
   for (int address : {0x8000, 0xC000, 0xD000, 0xD001, 0xD002, 0xD003, 0xE000, 0xE001, 0xE002, 0xE003})
      cpu_write((uint16_t)address, (uint8_t)v);
}

void select_nothing(int) {}

// The boards with bank registers beyond one latch at $8000.
const struct {
   int number;
   board_select select;
} board_selects[] = {
   {0, select_nothing},     {1, select_mmc1},  {9, select_latched_prg}, {10, select_latched_prg},
   {4, select_mmc3},        {5, select_mmc5},  {16, select_bandai},     {34, select_nina},
   {68, select_sunsoft4},   {24, select_vrc6}, {26, select_vrc6},
};

board_select select_of(int number)
{
   for (const auto &entry : board_selects)
      if (entry.number == number)
         return entry.select;
   return poke_8000;
}

// A span of memory a window may show.
struct area {
   const uint8_t *start;
   size_t size;
};

bool inside(const std::vector<area> &areas, const uint8_t *first, size_t size)
{
   for (const area &a : areas)
      if ((uintptr_t)first >= (uintptr_t)a.start && (uintptr_t)first + size <= (uintptr_t)a.start + a.size)
         return true;
   return false;
}

// Where the byte of page `page` at its first address lives (the page pointer
// is biased by the page's address).
const uint8_t *page_start(uint8_t *pointer, int page)
{
   return (const uint8_t *)((uintptr_t)pointer + (uintptr_t)page * CPU_PAGE_SIZE);
}

// The parameter is the board's index in the board table.
class BoardPaging : public BoardTest, public ::testing::WithParamInterface<int> {
protected:
   void expect_windows_inside(const std::string &when)
   {
      const size_t prg_size = (size_t)global_rom.prg_bank_count * MMC_BANK_16K;
      const std::vector<area> reads = {{global_rom.prg_data, prg_size},
                                       {cpu_work_ram, sizeof cpu_work_ram},
                                       {mmc5_work_ram, sizeof mmc5_work_ram},
                                       {cpu_scratch_read, sizeof cpu_scratch_read}};
      const std::vector<area> writes = {{cpu_work_ram, sizeof cpu_work_ram},
                                        {mmc5_work_ram, sizeof mmc5_work_ram},
                                        {cpu_scratch_write, sizeof cpu_scratch_write}};
      for (int page = 0x6000 / CPU_PAGE_SIZE; page < CPU_PAGE_COUNT; page++) {
         const uint16_t first = (uint16_t)(page * CPU_PAGE_SIZE), last = (uint16_t)(first + CPU_PAGE_SIZE - 1);
         if (cpu_read_pages[page]) {
            EXPECT_TRUE(inside(reads, page_start(cpu_read_pages[page], page), CPU_PAGE_SIZE))
               << when << ": reads of $" << std::hex << first;
            cpu_read(first);
            cpu_read(last);
         }
         if (cpu_write_pages[page]) {
            EXPECT_TRUE(inside(writes, page_start(cpu_write_pages[page], page), CPU_PAGE_SIZE))
               << when << ": writes of $" << std::hex << first;
         }
      }
      const std::vector<area> patterns = {
         {global_rom.chr_data, (size_t)global_rom.chr_bank_count * PPU_CHR_BANK_SIZE},
         {ppu_pattern_ram, sizeof ppu_pattern_ram}};
      for (int slot = 0; slot < PPU_PATTERN_SLOT_COUNT; slot++)
         EXPECT_TRUE(inside(patterns, ppu_pattern_read[slot], PPU_PAGE_SIZE)) << when << ": pattern slot " << slot;
   }
};

TEST_P(BoardPaging, WindowsStayInsideTheirMemory)
{
   const mapper *board = mmc_mapper_list[GetParam()];
   const board_select select = select_of(board->number);
   for (int prg_banks : {1, 3, 8}) {
      const std::string size = std::to_string(prg_banks) + " x 16 KB";
      ASSERT_EQ(start(board->number, prg_banks, 2), 0) << size;
      expect_windows_inside(size + ", started");
      for (int v : {0xFF, 0x00, 0x7F, 0xFE, 0x01}) {
         select(v);
         expect_windows_inside(size + ", every register " + std::to_string(v));
      }
      mmc_reset();
      expect_windows_inside(size + ", reset");
   }
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardPaging, ::testing::Range(0, mmc_mapper_count),
                         [](const ::testing::TestParamInfo<int> &info) {
                            return std::string(mmc_mapper_list[info.param]->short_name);
                         });

} // namespace
