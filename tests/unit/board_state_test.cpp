// The boards' state chunks as stored bytes, and the failures of a board's
// chunk reaching the caller of the board section: a board that could not
// write or read its registers must not let the section report success.
#include <cstdlib>
#include <utility>
#include <vector>

#include "board_fixture.h"

namespace {

struct board_case {
   int number, prg_banks, chr_banks;
   const char *short_name;
   // Register writes before saving, then the chunk they must give.
   std::vector<std::pair<int, int>> writes;
   std::string chunk;
};

class BoardState : public BoardTest, public ::testing::WithParamInterface<board_case> {
protected:
   void start_case()
   {
      const board_case &c = GetParam();
      ASSERT_EQ(start(c.number, c.prg_banks, c.chr_banks), 0);
      for (const auto &w : c.writes)
         poke(w.first, w.second);
   }
   bool load()
   {
      PACKFILE *file = pack_fopen(state_path().c_str(), F_READ);
      if (!file)
         return false;
      ::testing::internal::CaptureStdout(); // the guarded boards' message box
      bool loaded = mmc_load_state(file, 0x100);
      ::testing::internal::GetCapturedStdout();
      pack_fclose(file);
      return loaded;
   }
   // A board section holding the name and then, when contents is given, a
   // nested chunk with those bytes.
   void write_section(const std::string *contents)
   {
      PACKFILE *file = pack_fopen(state_path().c_str(), F_WRITE);
      ASSERT_NE(file, nullptr);
      PACKFILE *outer = pack_fopen_chunk(file, 0);
      ASSERT_NE(outer, nullptr);
      char name[MMC_SHORT_NAME_SIZE] = {};
      std::memcpy(name, GetParam().short_name, strnlen(GetParam().short_name, MMC_SHORT_NAME_SIZE));
      pack_fwrite(name, MMC_SHORT_NAME_SIZE, outer);
      if (contents) {
         PACKFILE *inner = pack_fopen_chunk(outer, 0);
         ASSERT_NE(inner, nullptr);
         if (!contents->empty())
            pack_fwrite(contents->data(), (long)contents->size(), inner);
         outer = pack_fclose_chunk(inner);
      }
      pack_fclose_chunk(outer);
      pack_fclose(file);
   }
};

std::string bytes(std::initializer_list<int> list)
{
   std::string text;
   for (int b : list)
      text += (char)b;
   return text;
}

TEST_P(BoardState, ChunkHoldsTheRegistersInTheirOrder)
{
   start_case();
   save_board(state_path());
   PACKFILE *file = pack_fopen(state_path().c_str(), F_READ);
   ASSERT_NE(file, nullptr);
   PACKFILE *section = pack_fopen_chunk(file, 0);
   ASSERT_NE(section, nullptr);
   char name[MMC_SHORT_NAME_SIZE];
   ASSERT_EQ(pack_fread(name, MMC_SHORT_NAME_SIZE, section), MMC_SHORT_NAME_SIZE);
   PACKFILE *board = pack_fopen_chunk(section, 0);
   ASSERT_NE(board, nullptr);
   char stored[32];
   long size = pack_fread(stored, sizeof stored, board);
   EXPECT_EQ(std::string(stored, (size_t)size), GetParam().chunk);
   pack_fclose_chunk(pack_fclose_chunk(board));
   pack_fclose(file);
}

TEST_P(BoardState, FailuresReachTheSection)
{
   start_case();

   // Saving: the nested chunk's temporary file cannot be made.
   {
      PACKFILE *file = pack_fopen(state_path().c_str(), F_WRITE);
      ASSERT_NE(file, nullptr);
      PACKFILE *outer = pack_fopen_chunk(file, 0);
      ASSERT_NE(outer, nullptr);
      const char *temp = std::getenv("TEMP");
      std::string saved = temp ? temp : "";
      setenv("TEMP", "/nonexistent-qelvane-folder", 1);
      ::testing::internal::CaptureStdout();
      global_rom.mapper->save_state(outer, 0x100);
      ::testing::internal::GetCapturedStdout();
      if (temp)
         setenv("TEMP", saved.c_str(), 1);
      else
         unsetenv("TEMP");
      EXPECT_TRUE(pack_ferror(outer));
      pack_fclose_chunk(outer);
      pack_fclose(file);
   }

   // Loading: no nested chunk, and one a byte short of the registers.
   write_section(nullptr);
   EXPECT_FALSE(load()) << "no chunk";
   const std::string cut = GetParam().chunk.substr(0, GetParam().chunk.size() - 1);
   write_section(&cut);
   EXPECT_FALSE(load()) << "cut chunk";
   // The whole chunk still loads.
   write_section(&GetParam().chunk);
   EXPECT_TRUE(load());
}

INSTANTIATE_TEST_SUITE_P(
   Boards, BoardState,
   ::testing::Values(
      // last register, shift value and count, control, CHR0, CHR1, PRG
      board_case{1, 8, 4, "MMC1", {{0x8000, 0x80}, {0xE000, 1}, {0xE000, 1}}, bytes({3, 3, 2, 0x0C, 0, 0, 0})},
      // PRG, latches 0 and 1, CHR registers 0-3
      board_case{9, 8, 4, "MMC2", {{0xA000, 3}, {0xB000, 4}, {0xC000, 5}, {0xD000, 6}, {0xE000, 7}},
                 bytes({3, 1, 1, 4, 5, 6, 7})},
      board_case{10, 8, 4, "MMC4", {{0xA000, 2}, {0xE000, 9}}, bytes({2, 1, 1, 0, 0, 0, 9})},
      // bank select, $A001, counter, latch, disabled, running, R6, R7, R0-R5
      board_case{4, 8, 4, "MMC3", {{0x8000, 6}, {0x8001, 3}, {0x8000, 0x47}, {0x8001, 5}, {0xC000, 9}, {0xC001, 0}, {0xA001, 0}},
                 bytes({0x47, 0, 9, 9, 1, 0, 3, 5, 0, 2, 4, 5, 6, 7})},
      board_case{2, 8, 0, "UNROM", {{0x8000, 0x85}}, bytes({0x85})},
      board_case{3, 2, 4, "CNROM", {{0x8000, 0xE3}}, bytes({0xE3})},
      board_case{7, 8, 0, "AOROM", {{0x8000, 0x13}}, bytes({0x13})},
      board_case{66, 8, 4, "GNROM", {{0x8000, 0x21}}, bytes({0x21})},
      board_case{11, 8, 8, "DREAMS", {{0x8000, 0x52}}, bytes({0x52})},
      // PRG, CHR 0, CHR 1
      board_case{34, 8, 2, "NINA", {{0x7FFD, 2}, {0x7FFE, 3}, {0x7FFF, 1}}, bytes({2, 3, 1})},
      board_case{8, 8, 4, "FFE_F3", {{0x8000, 0x0B}}, bytes({0x0B})}),
   [](const ::testing::TestParamInfo<board_case> &info) { return std::string(info.param.short_name); });

} // namespace
