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

class BoardPaging : public BoardTest, public ::testing::WithParamInterface<board_case> {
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
   const board_case &board = GetParam();
   for (int prg_banks : {1, 3, 8}) {
      const std::string size = std::to_string(prg_banks) + " x 16 KB";
      ASSERT_EQ(start(board.number, prg_banks, 2), 0) << size;
      expect_windows_inside(size + ", started");
      for (int v : {0xFF, 0x00, 0x7F, 0xFE, 0x01}) {
         board.select(v);
         expect_windows_inside(size + ", every register " + std::to_string(v));
      }
      mmc_reset();
      expect_windows_inside(size + ", reset");
   }
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardPaging, ::testing::ValuesIn(board_cases()), board_case_name);

} // namespace
