// The pictures of the golden scenes against the CRC-32s recorded from the
// build before the renderer's, the stretched blitter's and the
// presentation's fast paths (tests/unit/goldens.txt): the frame buffers the
// renderer draws, the frames of real cartridges, and what every blitter at
// every depth leaves on the screen through a run of frames with the
// overlays switched on and off, byte for byte.
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

#include "golden_scenes.h"

namespace {

struct golden_key {
   std::string scene;
   int step;
   bool operator<(const golden_key &o) const { return scene != o.scene ? scene < o.scene : step < o.step; }
};

const std::map<golden_key, uint32_t> &golden_expected(void)
{
   static std::map<golden_key, uint32_t> expected;
   if (!expected.empty())
      return expected;
   if (FILE *file = std::fopen(QELVANE_GOLDENS, "r")) {
      char scene[128];
      int step;
      unsigned crc;
      while (std::fscanf(file, "%127s %d %x", scene, &step, &crc) == 3)
         expected[{scene, step}] = crc;
      std::fclose(file);
   }
   return expected;
}

// Runs the scenes and compares each step; one failure per scene, at its
// first differing step. Returns how many steps were compared.
int golden_compare(void (*scenes)(const golden_sink &))
{
   const auto &expected = golden_expected();
   std::set<std::string> failed;
   int compared = 0;
   scenes([&](const std::string &scene, int step, uint32_t crc) {
      compared++;
      auto it = expected.find({scene, step});
      if (it == expected.end()) {
         ADD_FAILURE() << scene << " step " << step << " has no golden";
         return;
      }
      if (it->second != crc && failed.insert(scene).second)
         ADD_FAILURE() << scene << " differs first at step " << step;
   });
   return compared;
}

} // namespace

TEST(GoldenPictures, FileIsThere) { EXPECT_GT(golden_expected().size(), 1000u) << QELVANE_GOLDENS; }

TEST(GoldenPictures, RendererOnMadeUpStates) { EXPECT_GT(golden_compare(golden_ppu_scenes), 0); }

TEST(GoldenPictures, CartridgeFrames)
{
   if (golden_compare(golden_rom_scenes) == 0)
      GTEST_SKIP() << "none of the public test cartridges is available here";
}

TEST(GoldenPictures, PresentationOfEveryBlitterAndDepth) { EXPECT_GT(golden_compare(golden_present_scenes), 0); }
