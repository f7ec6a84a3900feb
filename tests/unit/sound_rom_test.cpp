// The sound unit's status as test cartridges see it, through the $6000
// protocol: length counters, the length table and the frame-interrupt flag.
#include <gtest/gtest.h>
#include <string>

#include "rom_harness.h"
#include "test_support.h"

namespace {

struct sound_rom_case {
   const char *image;
   int frame_limit;
};

class SoundRomPasses : public testing::TestWithParam<sound_rom_case> {};

TEST_P(SoundRomPasses, ReportsPassed)
{
   REQUIRE_SHARED_ROM(image, GetParam().image);
   rom_harness_result r = rom_harness_run(image, GetParam().frame_limit);
   ASSERT_TRUE(r.started) << r.error;
   EXPECT_TRUE(r.signature);
   EXPECT_TRUE(r.finished) << "still " << r.status << " after " << r.frames << " frames";
   EXPECT_EQ(r.status, 0) << r.text;
}

INSTANTIATE_TEST_SUITE_P(
   ApuTest, SoundRomPasses,
   testing::Values(sound_rom_case{"apu_test/rom_singles/1-len_ctr.nes", 600},
                   sound_rom_case{"apu_test/rom_singles/2-len_table.nes", 600},
                   sound_rom_case{"apu_test/rom_singles/3-irq_flag.nes", 600}));

} // namespace
