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

struct board_case {
   int number;
   const char *name, *short_name;
   // A cartridge the board takes: 16 KB and 8 KB banks (0: pattern RAM).
   int prg_banks, chr_banks;
   // Whether the board keeps registers in a chunk of its own inside the
   // section.
   bool has_chunk;
   // Register writes before saving, then the chunk they must give (empty
   // where the board's own tests pin it: MMC5's holds 9 KB of RAM).
   std::vector<std::pair<int, int>> writes;
   std::string chunk;
};

std::string bytes(std::initializer_list<int> list)
{
   std::string text;
   for (int b : list)
      text += (char)b;
   return text;
}

const board_case board_cases[] = {
   {0, "No mapper", "NONE", 1, 1, false, {}, ""},
   // last register, shift value and count, control, CHR0, CHR1, PRG
   {1, "MMC1", "MMC1", 8, 4, true, {{0x8000, 0x80}, {0xE000, 1}, {0xE000, 1}}, bytes({3, 3, 2, 0x0C, 0, 0, 0})},
   // PRG, latches 0 and 1, CHR registers 0-3
   {9, "MMC2", "MMC2", 8, 4, true, {{0xA000, 3}, {0xB000, 4}, {0xC000, 5}, {0xD000, 6}, {0xE000, 7}},
    bytes({3, 1, 1, 4, 5, 6, 7})},
   {10, "MMC4", "MMC4", 8, 4, true, {{0xA000, 2}, {0xE000, 9}}, bytes({2, 1, 1, 0, 0, 0, 9})},
   // bank select, $A001, counter, latch, disabled, running, R6, R7, R0-R5
   {4, "MMC3", "MMC3", 8, 4, true,
    {{0x8000, 6}, {0x8001, 3}, {0x8000, 0x47}, {0x8001, 5}, {0xC000, 9}, {0xC001, 0}, {0xA001, 0}},
    bytes({0x47, 0, 9, 9, 1, 0, 3, 5, 0, 2, 4, 5, 6, 7})},
   {5, "MMC5 + ExSound", "MMC5", 16, 32, true, {}, ""},
   {2, "UNROM", "UNROM", 8, 0, true, {{0x8000, 0x85}}, bytes({0x85})},
   {3, "CNROM", "CNROM", 2, 4, true, {{0x8000, 0xE3}}, bytes({0xE3})},
   {7, "AOROM", "AOROM", 8, 0, true, {{0x8000, 0x13}}, bytes({0x13})},
   {66, "GNROM", "GNROM", 8, 4, true, {{0x8000, 0x21}}, bytes({0x21})},
   // counter, latch, enabled, PRG, CHR 0-7
   {16, "Bandai", "BANDAI", 16, 32, true, {{0x800B, 0x34}, {0x800C, 0x12}, {0x800A, 1}, {0x8008, 3}, {0x8002, 0x2A}},
    bytes({0x34, 0x12, 0x34, 0x12, 1, 3, 0, 1, 0x2A, 3, 4, 5, 6, 7})},
   {11, "Color Dreams", "DREAMS", 8, 8, true, {{0x8000, 0x52}}, bytes({0x52})},
   // PRG, CHR 0, CHR 1
   {34, "NINA-001", "NINA", 8, 2, true, {{0x7FFD, 2}, {0x7FFE, 3}, {0x7FFF, 1}}, bytes({2, 3, 1})},
   // PRG, CHR 0-3, control, NT 0, NT 1
   {68, "Sunsoft mapper #4", "SUNSOFT4", 16, 32, true,
    {{0xF000, 3}, {0x8000, 4}, {0x9000, 5}, {0xA000, 6}, {0xB000, 7}, {0xC000, 1}, {0xD000, 2}, {0xE000, 0x11}},
    bytes({3, 4, 5, 6, 7, 0x11, 1, 2})},
   // counter, latch, control, PRG 16 KB, PRG 8 KB, CHR 0-7 (pattern RAM here:
   // the registers are kept all the same)
   {24, "Konami VRC6 + ExSound", "VRC6", 16, 0, true,
    {{0x8000, 2}, {0xC000, 11}, {0xD000, 20}, {0xD001, 21}, {0xD002, 22}, {0xD003, 23}, {0xE000, 24}, {0xE001, 25},
     {0xE002, 26}, {0xE003, 27}, {0xF000, 0x80}, {0xF001, 3}},
    bytes({0x80, 0x80, 3, 2, 11, 20, 21, 22, 23, 24, 25, 26, 27})},
   // The same layout; address lines 0 and 1 exchanged on the way in.
   {26, "Konami VRC6V + ExSound", "VRC6V", 16, 32, true,
    {{0x8000, 2}, {0xC000, 11}, {0xD000, 20}, {0xD001, 21}, {0xD002, 22}, {0xD003, 23}, {0xE000, 24}, {0xE001, 25},
     {0xE002, 26}, {0xE003, 27}, {0xF000, 0x80}, {0xF002, 3}},
    bytes({0x80, 0x80, 3, 2, 11, 20, 22, 21, 23, 24, 26, 25, 27})},
   {8, "FFE F3xxx", "FFE_F3", 8, 4, true, {{0x8000, 0x0B}}, bytes({0x0B})},
};

// The rows of the table that test picks.
std::vector<board_case> boards_where(bool (*test)(const board_case &))
{
   std::vector<board_case> cases;
   for (const board_case &c : board_cases)
      if (test(c))
         cases.push_back(c);
   return cases;
}

std::string board_name(const ::testing::TestParamInfo<board_case> &info)
{
   return info.param.short_name;
}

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

INSTANTIATE_TEST_SUITE_P(Boards, BoardTable, ::testing::ValuesIn(board_cases), board_name);

TEST(BoardList, EveryBoardIsInTheTable)
{
   for (int i = 0; i < mmc_mapper_count; i++) {
      const mapper *board = mmc_mapper_list[i];
      bool found = false;
      for (const board_case &c : board_cases)
         found = found || c.number == (int)board->number;
      EXPECT_TRUE(found) << board->name;
   }
   EXPECT_EQ(mmc_mapper_count, (int)(sizeof board_cases / sizeof board_cases[0]));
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
                         ::testing::ValuesIn(boards_where([](const board_case &c) { return !c.chunk.empty(); })),
                         board_name);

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
                         ::testing::ValuesIn(boards_where([](const board_case &c) { return c.has_chunk; })),
                         board_name);

} // namespace
