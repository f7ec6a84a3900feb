// Instruction test cartridges through the $6000 protocol.
#include <gtest/gtest.h>
#include <string>

#include "core/cpu.h"
#include "rom_harness.h"
#include "test_support.h"

namespace {

struct rom_case {
   const char *image;
   int frame_limit;
};

class CpuRomPasses : public testing::TestWithParam<rom_case> {};

TEST_P(CpuRomPasses, ReportsPassed)
{
   REQUIRE_SHARED_ROM(image, GetParam().image);
   rom_harness_result r = rom_harness_run(image, GetParam().frame_limit);
   ASSERT_TRUE(r.started) << r.error;
   EXPECT_TRUE(r.signature);
   EXPECT_TRUE(r.finished) << "still " << r.status << " after " << r.frames << " frames";
   EXPECT_EQ(r.status, 0) << r.text;
   EXPECT_NE(r.text.find("assed"), std::string::npos) << r.text;
}

INSTANTIATE_TEST_SUITE_P(
   InstrTest, CpuRomPasses,
   testing::Values(rom_case{"instr_test-v5/rom_singles/01-basics.nes", 200},
                   rom_case{"instr_test-v5/rom_singles/10-branches.nes", 300},
                   rom_case{"instr_test-v5/rom_singles/11-stack.nes", 600},
                   rom_case{"instr_test-v5/rom_singles/12-jmp_jsr.nes", 200},
                   rom_case{"instr_test-v5/rom_singles/13-rts.nes", 200},
                   rom_case{"instr_test-v5/rom_singles/14-rti.nes", 200},
                   rom_case{"instr_test-v5/rom_singles/15-brk.nes", 200},
                   rom_case{"instr_test-v5/rom_singles/16-special.nes", 200},
                   rom_case{"instr_test-v5/official_only.nes", 3000},
                   // Asks for a reset press half-way and checks RAM survives it.
                   rom_case{"cpu_reset/ram_after_reset.nes", 600}),
   [](const testing::TestParamInfo<rom_case> &info) { return test_param_name(info.param.image); });

// The singles that go on to undocumented opcodes this processor does not
// implement stop on the first of them and stay there.
struct stuck_case {
   const char *image;
   uint8_t opcode;
};

class CpuRomNeedsUndocumented : public testing::TestWithParam<stuck_case> {};

TEST_P(CpuRomNeedsUndocumented, StopsOnTheFirstUnimplementedOpcode)
{
   REQUIRE_SHARED_ROM(image, GetParam().image);
   testing::internal::CaptureStdout();
   rom_harness_result r = rom_harness_run(image, 400);
   const std::string printed = testing::internal::GetCapturedStdout();
   ASSERT_TRUE(r.started) << r.error;
   EXPECT_FALSE(r.finished);
   EXPECT_EQ(r.status, 0x80);
   EXPECT_EQ(cpu_read(cpu_state.pc), GetParam().opcode);
   char line[80];
   std::snprintf(line, sizeof line, "[QV2A03] Unrecognized instruction: $%02X at PC=$%04X\n", GetParam().opcode,
                 cpu_state.pc);
   // Reported once, not on every fetch (the loader's own line may precede it).
   size_t first = printed.find("[QV2A03]");
   ASSERT_NE(first, std::string::npos) << printed;
   EXPECT_EQ(printed.substr(first), line) << printed;
}

INSTANTIATE_TEST_SUITE_P(
   InstrTest, CpuRomNeedsUndocumented,
   testing::Values(stuck_case{"instr_test-v5/rom_singles/02-implied.nes", 0x1A},
                   stuck_case{"instr_test-v5/rom_singles/03-immediate.nes", 0xEB},
                   stuck_case{"instr_test-v5/rom_singles/04-zero_page.nes", 0x44},
                   stuck_case{"instr_test-v5/rom_singles/05-zp_xy.nes", 0x14},
                   stuck_case{"instr_test-v5/rom_singles/06-absolute.nes", 0x0C},
                   stuck_case{"instr_test-v5/rom_singles/07-abs_xy.nes", 0x1C},
                   stuck_case{"instr_test-v5/rom_singles/08-ind_x.nes", 0x03},
                   stuck_case{"instr_test-v5/rom_singles/09-ind_y.nes", 0x13}),
   [](const testing::TestParamInfo<stuck_case> &info) { return test_param_name(info.param.image); });

// The reset puts S at $FF and P at $36 and clears A, X and Y; this cartridge
// expects the power-on values of the real part ($FD, $34), so it reports its
// failure code 2 through the protocol.
TEST(CpuRomReset, RegistersCartridgeReportsThePowerOnDifference)
{
   REQUIRE_SHARED_ROM(image, "cpu_reset/registers.nes");
   rom_harness_result r = rom_harness_run(image, 600);
   ASSERT_TRUE(r.started) << r.error;
   EXPECT_TRUE(r.finished);
   EXPECT_EQ(r.status, 2);
   EXPECT_NE(r.text.find("00 00 00 36 FF"), std::string::npos) << r.text;
}

TEST(CpuRomHarness, RefusesWhatItCannotStart)
{
   rom_harness_result r = rom_harness_run("/nonexistent/image.nes", 10);
   EXPECT_FALSE(r.started);
   EXPECT_FALSE(r.error.empty());
}

} // namespace
