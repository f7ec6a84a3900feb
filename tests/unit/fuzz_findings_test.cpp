// Inputs the fuzz targets found faults with, kept as cases here beside their
// seeds in tests/fuzz/corpus (the cartridge and state cases are in the
// hostile-input tables of rom_test.cpp and save_test.cpp).
#include <gtest/gtest.h>

#include <allegro.h>

#include "sound/apu.h"
#include "sound_harness.h"
#include "video/video.h"

namespace {

// "[audio] filter_list = 24": the high pass feeds the delta-sigma filter
// more than it takes in, and the filter memory grew until the arithmetic
// overflowed (garbage after a fraction of a second of a loud tone).
TEST(FuzzFindings, HighPassWithDeltaSigmaStaysBounded)
{
   for (int stereo : {0, 1}) {
      sound_rig rig;
      rig.stereo = stereo;
      apu_set_filters(APU_FILTER_HIGH_PASS | APU_FILTER_DELTA_SIGMA);
      // The DMC level swung between its ends, a few times a frame.
      for (int i = 0; i < 60 * 8; i++)
         rig.write(i * rig.frame_cycles / 8, 0x4011, (i & 1) ? 0x7F : 0x00);
      std::vector<int> samples = rig.render(60);
      for (int memory : {apu_filter_memory, apu_filter_memory_left, apu_filter_memory_right}) {
         EXPECT_LE(memory, 0x4000000) << "stereo " << stereo;
         EXPECT_GE(memory, -0x4000000) << "stereo " << stereo;
      }
      for (int sample : samples) {
         ASSERT_GE(sample, -32768);
         ASSERT_LE(sample, 32767);
      }
   }
}

// "[video] screen_width = 64, screen_height = 64": the status overlay's view
// of the screen's corner started above the screen.
TEST(FuzzFindings, ScreenSmallerThanTheStatusOverlayIsRefused)
{
   const struct { int width, height, expected; } cases[] = {
      {64, 64, VIDEO_ERROR_STATUS_BUFFER},
      {71, 480, VIDEO_ERROR_STATUS_BUFFER},
      {640, 127, VIDEO_ERROR_STATUS_BUFFER},
      {72, 128, 0},
   };
   set_color_depth(8);
   for (const auto &c : cases) {
      video_keep_buffer = 0;
      EXPECT_EQ(video_create_buffers(c.width, c.height), c.expected) << c.width << "x" << c.height;
      if (c.expected != 0) {
         EXPECT_EQ(video_status_buffer, nullptr) << c.width << "x" << c.height;
      }
      video_destroy_buffers();
   }
}

} // namespace
