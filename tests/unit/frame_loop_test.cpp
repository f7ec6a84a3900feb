// The per-line schedule of one frame: the board hooks see every line in
// order, and each line adds 341 dots to the processor's budget.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/machine.h"
#include "mmc/mmc.h"

namespace {

// Emulates a single frame per region with the processor halted and checks the cycle target at two
// points of each line. SetUp installs two recorders as board hooks, machine_emulate_frame calls
// them, and the test reads the shared calls list back in pairs. The hooks and machine type are
// globals, so TearDown puts them back for later tests.
struct hook_call {
   int line;
   int32_t target;
   bool end_of_line;
};

std::vector<hook_call> calls;

int record_hblank(int line)
{
   calls.push_back({line, static_cast<int32_t>(cpu_state.cycle_target), false});
   return CPU_INTERRUPT_NONE;
}

int record_line_end(int line)
{
   calls.push_back({line, static_cast<int32_t>(cpu_state.cycle_target), true});
   return CPU_INTERRUPT_NONE;
}

class FrameSchedule : public testing::TestWithParam<int> {
protected:
   void SetUp() override
   {
      calls.clear();
      mmc_hblank_hook = record_hblank;
      mmc_line_end_hook = record_line_end;
      cpu_state = cpu_context();
      cpu_state.halted = 1; // nothing runs: only the budgets move
      machine_render_frame = 0;
   }
   void TearDown() override
   {
      mmc_hblank_hook = nullptr;
      mmc_line_end_hook = nullptr;
      machine_type = MACHINE_TYPE_NTSC;
   }
};

TEST_P(FrameSchedule, HooksSeeEveryLineAndLinesKeep341Dots)
{
   machine_type = GetParam();
   const int lines = machine_type == MACHINE_TYPE_PAL ? 312 : 262;
   const int32_t start = 1000;
   cpu_state.cycle_target = start;
   cpu_state.cycle_counter = start;

   machine_emulate_frame();

   EXPECT_EQ(last_scanline, lines - 1);
   // This must stop the test on a mismatch, because the loop below indexes two records per line
   // without a bounds check.
   ASSERT_EQ(calls.size(), (size_t)lines * 2);
   for (int line = 0; line < lines; line++) {
      const hook_call &hblank = calls[line * 2];
      const hook_call &end = calls[line * 2 + 1];
      EXPECT_EQ(hblank.line, line);
      EXPECT_FALSE(hblank.end_of_line);
      EXPECT_EQ(hblank.target, start + line * 341 + 256) << "line " << line;
      EXPECT_EQ(end.line, line);
      EXPECT_TRUE(end.end_of_line);
      EXPECT_EQ(end.target, start + (line + 1) * 341) << "line " << line;
   }
   EXPECT_EQ(cpu_state.cycle_target - start, lines * 341);
}

INSTANTIATE_TEST_SUITE_P(Regions, FrameSchedule, testing::Values(MACHINE_TYPE_NTSC, MACHINE_TYPE_PAL),
                         [](const testing::TestParamInfo<int> &info) {
                            return std::string(info.param == MACHINE_TYPE_PAL ? "PAL" : "NTSC");
                         });

} // namespace
