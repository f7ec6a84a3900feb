// The sound unit as test cartridges see it, through the $6000 protocol.
// Reads of $4015 answer 0 (the unit reports no length-counter, DMC or
// interrupt status) and $4017 reaches the controllers only, so the length
// and interrupt-flag cartridges stop at their first status check; the codes
// are kept here so that a change in that behaviour shows.
#include <gtest/gtest.h>
#include <string>

#include "rom_harness.h"
#include "test_support.h"

namespace {

struct sound_rom_case {
   const char *image;
   int status;
   const char *why;
};

class SoundRom : public testing::TestWithParam<sound_rom_case> {};

TEST_P(SoundRom, ReportsTheExpectedResult)
{
   const sound_rom_case &c = GetParam();
   REQUIRE_SHARED_ROM(image, c.image);
   rom_harness_result r = rom_harness_run(image, 600);
   ASSERT_TRUE(r.started) << r.error;
   EXPECT_TRUE(r.signature);
   EXPECT_TRUE(r.finished) << "still " << r.status << " after " << r.frames << " frames";
   EXPECT_EQ(r.status, c.status) << c.why << "\n" << r.text;
}

INSTANTIATE_TEST_SUITE_P(
   ApuTest, SoundRom,
   testing::Values(
      sound_rom_case{"apu_test/rom_singles/1-len_ctr.nes", 2, "$4015 reads 0: no length counter shows as running"},
      sound_rom_case{"apu_test/rom_singles/2-len_table.nes", 1, "$4015 reads 0: no length counter shows as running"},
      sound_rom_case{"apu_test/rom_singles/3-irq_flag.nes", 2, "$4015 reads 0: the frame-interrupt flag never shows"}),
   [](const testing::TestParamInfo<sound_rom_case> &info) { return test_param_name(info.param.image); });

} // namespace
