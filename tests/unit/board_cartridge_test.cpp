// The boards' own test cartridges (tests/roms) and the public cartridges on
// these boards, run through the $6000 protocol on the real processor and PPU.
#include <allegro.h>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

#include "core/cpu.h"
#include "core/crc.h"
#include "core/machine.h"
#include "core/ppu_memory.h"
#include "core/rom.h"
#include "rom_harness.h"
#include "test_support.h"
#include "video/video.h"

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
                                           "gnrom", "dreams", "nina", "ffe_f3", "mmc5", "sunsoft4",
                                           "vrc6", "vrc6v"));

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

// 240pee (UNROM, pattern RAM) is not self-checking: after four seconds it
// shows its credits page over the title picture. The checksum is of that
// frame as seen on screen by eye.
// The cartridge freed again, whatever the test's outcome, with no page or
// pattern slot left pointing into it.
struct started_cartridge {
   ~started_cartridge()
   {
      if (!rom_is_loaded)
         return;
      cpu_exit();
      rom_free(&global_rom);
      rom_is_loaded = 0;
      cpu_build_memory_map();
      ppu_set_chr_ram();
   }
};

TEST(BoardPublicCartridge, UnromTitleOf240pee)
{
   REQUIRE_SHARED_ROM(path, "240pee/240pee.nes");
   test_frame_buffer frame_buffer;
   started_cartridge cartridge;
   machine_type = MACHINE_TYPE_NTSC;
   machine_render_frame = 1;
   ASSERT_EQ(rom_load(path.c_str(), &global_rom), 0);
   rom_is_loaded = 1;
   ASSERT_EQ(machine_init(), 0);
   for (int frame = 0; frame < 240; frame++)
      machine_emulate_frame();

   uint8_t pixels[256 * 240];
   std::set<int> colours;
   for (int y = 0; y < 240; y++) {
      std::memcpy(pixels + y * 256, video_buffer->line[y], 256);
      colours.insert(pixels + y * 256, pixels + y * 256 + 256);
   }
   EXPECT_GE(colours.size(), 8u);
   EXPECT_EQ(crc32_compute(pixels, sizeof pixels), 0x827CC24Au);
}

} // namespace
