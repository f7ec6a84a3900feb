// The test cartridges of MMC5, Bandai, Sunsoft #4 and VRC6/VRC6V on the
// real processor and PPU, and the public MMC5 ExRAM cartridge.
#include <gtest/gtest.h>

#include <string>

#include "core/cpu.h"
#include "core/main.h"
#include "rom_harness.h"
#include "test_support.h"

namespace {

class Board2Cartridge : public ::testing::TestWithParam<const char *> {};

TEST_P(Board2Cartridge, Passes)
{
   REQUIRE_OWN_ROM(path, GetParam());
   rom_harness_result result = rom_harness_run(path, 120);
   ASSERT_TRUE(result.started) << result.error;
   EXPECT_TRUE(result.signature);
   EXPECT_TRUE(result.finished);
   EXPECT_EQ(result.status, 0) << result.text;
   EXPECT_EQ(result.text, "Passed\n");
}

INSTANTIATE_TEST_SUITE_P(Boards, Board2Cartridge, ::testing::Values("mmc5", "sunsoft4", "vrc6", "vrc6v"));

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

} // namespace
