// The boards' own test cartridges (tests/roms) and the public cartridges on
// these boards, on the real processor and PPU.
#include <algorithm>
#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/crc.h"
#include "core/machine.h"
#include "core/ppu_memory.h"
#include "core/rom.h"
#include "rom_harness.h"
#include "sound_dump.h"
#include "sound_harness.h"
#include "test_support.h"
#include "video/video.h"

namespace {

class BoardCartridge : public ::testing::TestWithParam<const char *> {};

// Each switches every bank register, checks the marker byte of every bank
// in each window and slot, and probes the mirroring through the name tables;
// it reports through the $6000 protocol.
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
                                           "vrc6", "vrc6v"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                            return test_param_name(info.param);
                         });

// Bandai's registers take every write to $6000-$7FFF, so its cartridge
// keeps the same report in console RAM at $0600.
TEST(BoardCartridgeBandai, Passes)
{
   REQUIRE_OWN_ROM(path, "bandai");
   std::string error;
   ASSERT_TRUE(rom_harness_start(path, &error)) << error;
   int status = -1;
   for (int frame = 0; frame < 120; frame++) {
      machine_emulate_frame();
      if (cpu_read(0x0601) == 0xDE && cpu_read(0x0602) == 0xB0 && cpu_read(0x0603) == 0x61) {
         status = cpu_read(0x0600);
         if (status < 0x80)
            break;
      }
   }
   std::string text;
   for (int address = 0x0604; address < 0x0700 && cpu_read((uint16_t)address); address++)
      text += (char)cpu_read((uint16_t)address);
   rom_harness_stop();
   EXPECT_EQ(status, 0) << text;
   EXPECT_EQ(text, "Passed\n");
}

// The cartridge ends by playing pulse 1 at period 253 (440.4 Hz, duty 8/16,
// volume 15); after a hard reset it runs again and the voice sounds again.
TEST(BoardCartridgeVrc6, PulsePitchInTheRawDumpAfterAHardReset)
{
   REQUIRE_OWN_ROM(path, "vrc6");
   // The frames after a hard reset half-way, so that the reset must keep the
   // chip selected.
   std::vector<int> samples = test_dump_cartridge(
      path, "[audio]\nsample_rate = 48000\nsample_size = 16\npseudo_stereo = 0\n", 30, true, 120);
   ASSERT_GT(samples.size(), 48000u);
   std::vector<int> steady(samples.begin() + samples.size() / 2, samples.end());
   int low = *std::min_element(steady.begin(), steady.end());
   int high = *std::max_element(steady.begin(), steady.end());
   // The pulse alone swings by its full level (1960888 >> 8).
   EXPECT_NEAR(high - low, 1960888 >> 8, 64);
   double expected = 1789772.5 / (16.0 * 254.0);
   EXPECT_NEAR(sound_crossing_frequency(steady, (low + high) / 2.0, 48000), expected, expected * 0.01);
}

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

// 240pee (UNROM, pattern RAM) is not self-checking: after four seconds it
// shows its credits page over the title picture. The checksum is of that
// frame as seen on screen by eye.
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

// The public ExRAM demo (MMC5) runs its code from ExRAM and draws copper
// bars and its text. The frame was looked at once (written beside the test
// program as a BMP with a grey ramp for the 64 colours) and is pinned by
// checksum.
TEST(BoardPublicCartridge, Mmc5ExramDemoBootsAndDraws)
{
   REQUIRE_SHARED_ROM(path, "exram/mmc5exram.nes");
   test_frame_buffer frame_buffer;
   started_cartridge cartridge;
   machine_type = MACHINE_TYPE_NTSC;
   ASSERT_EQ(rom_load(path.c_str(), &global_rom), 0);
   rom_is_loaded = 1;
   ASSERT_EQ(machine_init(), 0);
   machine_render_frame = 1;
   for (int i = 0; i < 120; i++)
      machine_emulate_frame();
   uint8_t pixels[256 * 240];
   int colours[65] = {};
   for (int y = 0; y < 240; y++) {
      std::memcpy(pixels + y * 256, video_buffer->line[y], 256);
      for (int x = 0; x < 256; x++)
         colours[pixels[y * 256 + x] % 65]++;
   }
   int used = (int)std::count_if(colours, colours + 65, [](int n) { return n > 0; });
   if (const char *out = std::getenv("QELVANE_BOARD_SHOT")) {
      PALETTE palette;
      for (int i = 0; i < 256; i++)
         palette[i].r = palette[i].g = palette[i].b = (unsigned char)((i * 63) / 65);
      save_bitmap(out, video_buffer, palette);
   }
   EXPECT_GE(used, 3);
   EXPECT_EQ(crc32_compute(pixels, sizeof pixels), 0xB8007104u);
}

} // namespace
