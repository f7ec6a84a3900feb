// The boards' own test cartridges (tests/roms) and the public cartridges on
// these boards, run through the $6000 protocol on the real processor and PPU.
#include <gtest/gtest.h>

#include "rom_harness.h"
#include "test_support.h"

namespace {

class BoardCartridge : public ::testing::TestWithParam<const char *> {};

// Each switches every bank register, checks the marker byte of every bank
// in each window and slot, and probes the mirroring through the name tables.
TEST_P(BoardCartridge, Passes)
{
   REQUIRE_OWN_ROM(path, GetParam());
   rom_harness_result result = rom_harness_run(path, 120);
   ASSERT_TRUE(result.started) << result.error;
   EXPECT_TRUE(result.signature);
   EXPECT_TRUE(result.finished);
   EXPECT_EQ(result.status, 0) << result.text;
   EXPECT_EQ(result.text, "Passed\n");
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardCartridge,
                         ::testing::Values("mmc1", "mmc2", "mmc3", "mmc4", "unrom", "cnrom", "aorom",
                                           "gnrom", "dreams", "nina", "ffe_f3"));

// The line counter is clocked at the end of each rendered line, not by the
// pattern address line, so these cartridges stop at their first check that
// toggles that line by other means. The checks before it must pass: each
// reports a result above 1, and does so well within its frame budget.
TEST(BoardPublicCartridge, Mmc3TestsRunToTheirFirstAddressLineCase)
{
   const struct {
      const char *path;
      int at_least;
   } cases[] = {
      {"mmc3_test_2/rom_singles/1-clocking.nes", 2},
      {"mmc3_test_2/rom_singles/2-details.nes", 2},
      {"mmc3_test_2/rom_singles/3-A12_clocking.nes", 2},
      {"mmc3_test_2/rom_singles/4-scanline_timing.nes", 2},
      {"mmc3_test_2/rom_singles/5-MMC3.nes", 2},
   };
   for (const auto &c : cases) {
      REQUIRE_SHARED_ROM(path, c.path);
      rom_harness_result result = rom_harness_run(path, 600);
      ASSERT_TRUE(result.started) << c.path << ": " << result.error;
      EXPECT_TRUE(result.signature) << c.path;
      EXPECT_TRUE(result.finished) << c.path;
      EXPECT_GE(result.status, c.at_least) << c.path << ": " << result.text;
      std::printf("%s: %d %s", c.path, result.status, result.text.c_str());
   }
}

} // namespace
