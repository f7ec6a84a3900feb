// The test cartridges of MMC5, Bandai, Sunsoft #4 and VRC6/VRC6V on the
// real processor and PPU, and the public MMC5 ExRAM cartridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/cpu.h"
#include "core/crc.h"
#include "core/ppu_memory.h"
#include "core/machine.h"
#include "core/rom.h"
#include "sound/apu.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "rom_harness.h"
#include "sound_dump.h"
#include "sound_harness.h"
#include "test_support.h"
#include "video/video.h"

namespace {

// The MMC5, Sunsoft #4, VRC6 and VRC6V cartridges run with the others in
// board_cartridge_test.cpp.

// Bandai's registers take every write to $6000-$7FFF, so its cartridge
// keeps the same report in console RAM at $0600.
TEST(Board2CartridgeBandai, Passes)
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
TEST(Board2CartridgeVrc6, PulsePitchInTheRawDumpAfterAHardReset)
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

// The public ExRAM demo runs its code from ExRAM and draws copper bars and
// its text. The frame was looked at once (written beside the test program
// as a BMP with a grey ramp for the 64 colours) and is pinned by checksum.
TEST(Board2CartridgeExram, BootsAndDraws)
{
   REQUIRE_SHARED_ROM(path, "exram/mmc5exram.nes");
   test_frame_buffer frame_buffer;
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
   if (const char *out = std::getenv("QELVANE_BOARD2_SHOT")) {
      PALETTE palette;
      for (int i = 0; i < 256; i++)
         palette[i].r = palette[i].g = palette[i].b = (unsigned char)((i * 63) / 65);
      save_bitmap(out, video_buffer, palette);
   }
   rom_free(&global_rom);
   rom_is_loaded = 0;
   cpu_build_memory_map();
   ppu_set_chr_ram();
   EXPECT_GE(used, 3);
   EXPECT_EQ(crc32_compute(pixels, sizeof pixels), 0xB8007104u);
}

} // namespace
