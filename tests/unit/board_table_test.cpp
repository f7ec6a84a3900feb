// The records of the boards built here: numbers, names and short names as
// machine-state files and the start-up line show them.
#include <cstring>
#include <gtest/gtest.h>

#include "core/rom.h"
#include "mmc/mmc.h"

namespace {

TEST(BoardTable, RecordsOfTheBoardsHere)
{
   const struct {
      int number;
      const char *name, *short_name;
   } cases[] = {
      {1, "MMC1", "MMC1"},     {9, "MMC2", "MMC2"},   {4, "MMC3", "MMC3"},
      {10, "MMC4", "MMC4"},    {2, "UNROM", "UNROM"}, {3, "CNROM", "CNROM"},
      {7, "AOROM", "AOROM"},   {66, "GNROM", "GNROM"}, {11, "Color Dreams", "DREAMS"},
      {34, "NINA-001", "NINA"}, {8, "FFE F3xxx", "FFE_F3"},
   };
   for (const auto &c : cases) {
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
}

TEST(BoardTable, Mmc2AndMmc4ShareTheirStateOperations)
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

} // namespace
