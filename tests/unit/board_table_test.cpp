// Every board built here, from one table: the records as machine-state files
// and the start-up line show them, the state chunks as stored bytes, and the
// failures of a board's chunk reaching the caller of the board section: a
// board that could not write or read its registers must not let the section
// report success.
#include <cstdlib>
#include <utility>
#include <vector>

#include "board_fixture.h"
#include "mmc/mmc2.h"
#include "mmc/vrc6.h"

namespace {

class BoardTable : public ::testing::TestWithParam<board_case> {};

TEST_P(BoardTable, Record)
{
   const board_case &c = GetParam();
   rom record{};
   record.mapper_id = c.number;
   mmc_find_mapper(&record);
   ASSERT_NE(record.mapper, nullptr) << c.number;
   EXPECT_STREQ(record.mapper->name, c.name);
   EXPECT_STREQ(record.mapper->short_name, c.short_name);
   EXPECT_LE(std::strlen(record.mapper->short_name), 8u);
   EXPECT_TRUE(record.mapper->init && record.mapper->reset && record.mapper->save_state &&
               record.mapper->load_state);
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardTable, ::testing::ValuesIn(board_cases()), board_case_name);

TEST(BoardList, EveryBoardIsInTheTable)
{
   for (int i = 0; i < mmc_mapper_count; i++) {
      const mapper *board = mmc_mapper_list[i];
      bool found = false;
      for (const board_case &c : board_cases())
         found = found || c.number == (int)board->number;
      EXPECT_TRUE(found) << board->name;
   }
   EXPECT_EQ(mmc_mapper_count, (int)board_cases().size());
}

TEST(BoardList, Mmc2AndMmc4ShareTheirStateOperations)
{
   rom mmc2{}, mmc4{};
   mmc2.mapper_id = 9;
   mmc4.mapper_id = 10;
   mmc_find_mapper(&mmc2);
   mmc_find_mapper(&mmc4);
   ASSERT_TRUE(mmc2.mapper && mmc4.mapper);
   EXPECT_EQ(mmc2.mapper->save_state, mmc4.mapper->save_state);
   EXPECT_EQ(mmc2.mapper->load_state, mmc4.mapper->load_state);
   EXPECT_NE(mmc2.mapper->init, mmc4.mapper->init);
}

TEST(BoardList, Vrc6AndVrc6vShareTheirStateAndReset)
{
   EXPECT_EQ(mmc_vrc6_mapper.save_state, mmc_vrc6v_mapper.save_state);
   EXPECT_EQ(mmc_vrc6_mapper.reset, mmc_vrc6v_mapper.reset);
}

class BoardState : public BoardTest, public ::testing::WithParamInterface<board_case> {
protected:
   void start_case()
   {
      const board_case &c = GetParam();
      ASSERT_EQ(start(c.number, c.prg_banks, c.chr_banks), 0);
      for (const auto &w : c.writes)
         poke(w.first, w.second);
   }
   // Loading, with the guarded boards' message box (on standard output
   // without a display) kept out of the test's output.
   bool load_quietly()
   {
      ::testing::internal::CaptureStdout();
      bool loaded = load_board();
      ::testing::internal::GetCapturedStdout();
      return loaded;
   }
};

TEST_P(BoardState, ChunkHoldsTheRegistersInTheirOrder)
{
   start_case();
   ASSERT_TRUE(save_board());
   const std::string stored = read_file();
   ASSERT_GE(stored.size(), 24u);
   char name[MMC_SHORT_NAME_SIZE] = {};
   std::memcpy(name, GetParam().short_name, strnlen(GetParam().short_name, MMC_SHORT_NAME_SIZE));
   EXPECT_EQ(stored.substr(8, 8), std::string(name, MMC_SHORT_NAME_SIZE));
   EXPECT_EQ(read_chunk(), GetParam().chunk);
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardState,
                         ::testing::ValuesIn(board_cases_where([](const board_case &c) { return !c.chunk.empty(); })),
                         board_case_name);

class BoardStateFailure : public BoardState {};

TEST_P(BoardStateFailure, FailuresReachTheSection)
{
   start_case();
   ASSERT_TRUE(save_board());
   ASSERT_TRUE(load_board());
   const std::string chunk = read_chunk();
   ASSERT_FALSE(chunk.empty());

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

   // Loading: no nested chunk, one a byte short of the registers, and one
   // of a single byte.
   const char *name = GetParam().short_name;
   write_section(name, std::nullopt);
   EXPECT_FALSE(load_quietly()) << "no chunk";
   write_section(name, chunk.substr(0, chunk.size() - 1));
   EXPECT_FALSE(load_quietly()) << "cut chunk";
   if (chunk.size() > 1) {
      write_section(name, std::string(1, '\0'));
      EXPECT_FALSE(load_quietly()) << "one byte";
   }
   // The whole chunk still loads.
   write_section(name, chunk);
   EXPECT_TRUE(load_quietly());
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardStateFailure,
                         ::testing::ValuesIn(board_cases_where([](const board_case &c) { return c.has_chunk; })),
                         board_case_name);

} // namespace
