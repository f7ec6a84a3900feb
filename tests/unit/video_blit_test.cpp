// The blitter table and its selection (automatic choice, unknown ids, a
// blitter whose work buffers cannot be had, the work buffers' lifetimes),
// the normal and stretched blitters at all five depths, and the size notice.
#include "malloc_failure.h"
#include "video_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define VIDEO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIDEO_TEST_ASAN 1
#endif
#endif

#ifdef VIDEO_TEST_ASAN
#include <sanitizer/lsan_interface.h>
// The sanitizer runtime's count (GCC ships no header that declares it).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
static size_t video_test_heap_in_use(void) { return __sanitizer_get_current_allocated_bytes(); }
#else
#include <malloc.h>
static size_t video_test_heap_in_use(void) { return mallinfo2().uordblks; }
#endif

TEST(VideoBlitter, AutomaticChoiceFollowsTheScreenSize)
{
   struct { int w, h, id; } cases[] = {
      {640, 480, BLITTER_HQ2X},  {800, 600, BLITTER_HQ2X},  {1024, 768, BLITTER_HQ3X},
      {1280, 1024, BLITTER_HQ4X}, {320, 240, BLITTER_DES},  {1024, 959, BLITTER_HQ3X},
      {511, 480, BLITTER_DES},   {768, 720, BLITTER_HQ3X},
   };
   for (auto c : cases)
      EXPECT_EQ(video_automatic_blitter(c.w, c.h), c.id) << c.w << "x" << c.h;
}

TEST(VideoBlitter, TableKeepsIdOrderAndNames)
{
   EXPECT_STREQ(video_blitter_names[BLITTER_NORMAL], "normal");
   EXPECT_STREQ(video_blitter_names[BLITTER_HQ2X], "hq2x filter");
   EXPECT_STREQ(video_blitter_names[BLITTER_STRETCHED], "stretched");
   ASSERT_NE(video_blitters[BLITTER_NORMAL], nullptr);
   ASSERT_NE(video_blitters[BLITTER_STRETCHED], nullptr);
   EXPECT_EQ(video_blitters[BLITTER_STRETCHED]->exit != nullptr, true);
}

TEST(VideoBlitter, NormalIsCentredAndConvertsAtEveryDepth)
{
   for (int depth : video_test_depths) {
      SCOPED_TRACE(depth);
      VideoScreen screen(depth, 640, 480, BLITTER_NORMAL);
      ASSERT_TRUE(screen.ok);
      EXPECT_EQ(video_blit_x, 192);
      EXPECT_EQ(video_blit_y, 120);
      video_test_pattern(video_buffer);
      video_current_blitter->blit(video_buffer, video_screen_buffer, video_blit_x, video_blit_y);
      for (int y = 0; y < 240; y += 17)
         for (int x = 0; x < 256; x += 13)
            ASSERT_EQ(getpixel(video_screen_buffer, 192 + x, 120 + y),
                      video_test_entry_color(getpixel(video_buffer, x, y)))
               << x << "," << y;
      EXPECT_EQ(getpixel(video_screen_buffer, 191, 120), 0);
      EXPECT_EQ(getpixel(video_screen_buffer, 448, 359), 0);
   }
}

TEST(VideoBlitter, NormalOnASmallScreenShowsTheMiddleRows)
{
   VideoScreen screen(8, 256, 224, BLITTER_NORMAL);
   EXPECT_EQ(video_blit_x, 0);
   EXPECT_EQ(video_blit_y, -8);
   video_test_pattern(video_buffer);
   video_current_blitter->blit(video_buffer, video_screen_buffer, video_blit_x, video_blit_y);
   for (int y = 0; y < 224; y += 7)
      EXPECT_EQ(getpixel(video_screen_buffer, 5, y), getpixel(video_buffer, 5, y + 8)) << y;
}

TEST(VideoBlitter, StretchedDoublesAtEveryDepth)
{
   for (int depth : video_test_depths) {
      SCOPED_TRACE(depth);
      VideoScreen screen(depth, 640, 480, BLITTER_STRETCHED);
      ASSERT_TRUE(screen.ok);
      EXPECT_EQ(video_blit_x, 64);
      EXPECT_EQ(video_blit_y, 0);
      video_test_pattern(video_buffer);
      video_current_blitter->blit(video_buffer, video_screen_buffer, video_blit_x, video_blit_y);
      for (int y = 0; y < 240; y += 11)
         for (int x = 0; x < 256; x += 9) {
            const int expected = video_test_entry_color(getpixel(video_buffer, x, y));
            for (int d = 0; d < 4; d++)
               ASSERT_EQ(getpixel(video_screen_buffer, 64 + 2 * x + (d & 1), 2 * y + (d >> 1)), expected)
                  << x << "," << y;
         }
      EXPECT_EQ(getpixel(video_screen_buffer, 63, 10), 0);
      EXPECT_EQ(getpixel(video_screen_buffer, 576, 10), 0);
   }
}

TEST(VideoBlitter, StretchedFollowsItsSettings)
{
   VideoScreen screen(16, 800, 600, BLITTER_STRETCHED);
   EXPECT_EQ(video_blit_x, 144);
   EXPECT_EQ(video_blit_y, 60);
   video_stretch_width = 768;
   video_stretch_height = 720;
   video_set_blitter(BLITTER_STRETCHED);
   EXPECT_EQ(video_blit_x, 16);
   EXPECT_EQ(video_blit_y, -60);
}

TEST(VideoBlitter, UnknownIdsFallBackToAutomatic)
{
   VideoScreen screen(32, 640, 480, BLITTER_NORMAL);
   // An id outside the table is never kept.
   video_set_blitter(99);
   EXPECT_EQ(video_get_blitter(), BLITTER_AUTOMATIC);
   EXPECT_EQ(video_current_blitter, video_blitters[BLITTER_HQ2X]);
   video_set_blitter(-7);
   EXPECT_EQ(video_get_blitter(), BLITTER_AUTOMATIC);
   // Automatic keeps -1 for the configuration.
   video_set_blitter(BLITTER_AUTOMATIC);
   EXPECT_EQ(video_get_blitter(), BLITTER_AUTOMATIC);
   EXPECT_EQ(video_current_blitter, video_blitters[BLITTER_HQ2X]);
}

TEST(VideoBlitter, EveryIdSelectsItsOwnRecord)
{
   VideoScreen screen(16, 1024, 960, BLITTER_NORMAL);
   for (int id = 0; id < BLITTER_COUNT; id++) {
      SCOPED_TRACE(video_blitter_names[id]);
      ASSERT_NE(video_blitters[id], nullptr);
      video_set_blitter(id);
      EXPECT_EQ(video_get_blitter(), id);
      EXPECT_EQ(video_current_blitter, video_blitters[id]);
   }
   // Two ids, one blitter.
   EXPECT_EQ(video_blitters[BLITTER_SUPER_2XSCL]->init, video_blitters[BLITTER_ULTRA_2XSCL]->init);
   EXPECT_EQ(video_blitters[BLITTER_SUPER_2XSCL]->blit, video_blitters[BLITTER_ULTRA_2XSCL]->blit);
   EXPECT_EQ(video_blitters[BLITTER_SUPER_2XSCL]->exit, nullptr);
}

// Presenting copies only the picture's place of the screen buffer (besides
// the overlays): every blitter draws inside the place its init records, and
// fills it (a pixel left unwritten would show what was there before).
class VideoBlitterPlace : public testing::TestWithParam<int> {};

TEST_P(VideoBlitterPlace, EveryBlitterDrawsExactlyItsPicture)
{
   const int id = GetParam();
   for (int depth : video_test_depths) {
      SCOPED_TRACE(depth);
      VideoScreen screen(depth, 1100, 1000, id);
      ASSERT_TRUE(screen.ok);
      // Drawn twice over two different backgrounds: a pixel that shows its
      // background both times was not drawn.
      const int backgrounds[2] = {depth == 8 ? 200 : makecol(250, 0, 250), depth == 8 ? 201 : makecol(0, 250, 0)};
      BITMAP *drawn[2];
      for (int i = 0; i < 2; i++) {
         clear_to_color(video_screen_buffer, backgrounds[i]);
         video_test_pattern(video_buffer);
         video_test_blit();
         drawn[i] = create_bitmap(video_screen_buffer->w, video_screen_buffer->h);
         blit(video_screen_buffer, drawn[i], 0, 0, 0, 0, drawn[i]->w, drawn[i]->h);
      }
      const int x0 = video_blit_x, y0 = video_blit_y;
      const int x1 = x0 + video_blit_width, y1 = y0 + video_blit_height;
      ASSERT_GE(x0, 0);
      ASSERT_GE(y0, 0);
      int outside = 0, unwritten = 0;
      for (int y = 0; y < video_screen_buffer->h; y++)
         for (int x = 0; x < video_screen_buffer->w; x++) {
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            const bool untouched =
               getpixel(drawn[0], x, y) == backgrounds[0] && getpixel(drawn[1], x, y) == backgrounds[1];
            outside += !inside && !untouched;
            unwritten += inside && untouched;
         }
      EXPECT_EQ(outside, 0) << "pixels drawn outside " << video_blit_width << "x" << video_blit_height
                            << " at " << x0 << "," << y0;
      EXPECT_EQ(unwritten, 0);
      destroy_bitmap(drawn[0]);
      destroy_bitmap(drawn[1]);
   }
}

INSTANTIATE_TEST_SUITE_P(Blitters, VideoBlitterPlace, testing::Range(0, (int)BLITTER_COUNT),
                         [](const testing::TestParamInfo<int> &info) {
                            return video_test_blitter_name(info.param);
                         });

// A blitter whose work buffers cannot be had is not selected: the previous
// one stays in force and draws; without a previous one, the plain copy.
TEST(VideoBlitter, FailedWorkBufferLeavesThePreviousPicture)
{
   struct {
      int id;
      int successes; // allocations that succeed before the failing one
   } cases[] = {
      {BLITTER_HQ2X, 0}, {BLITTER_HQ3X, 1}, {BLITTER_HQ4X, 1}, {BLITTER_NTSC, 0}, {BLITTER_NTSC, 1},
   };
   for (auto c : cases) {
      SCOPED_TRACE(std::string(video_blitter_names[c.id]) + ", allocation " + std::to_string(c.successes + 1));
      VideoScreen screen(32, 1024, 960, BLITTER_2XSCL);
      ::testing::internal::CaptureStdout();
      test_fail_malloc_after(c.successes);
      video_set_blitter(c.id);
      test_malloc_normal();
      const std::string out = ::testing::internal::GetCapturedStdout();
      EXPECT_NE(out.find("Possible code fault"), std::string::npos) << out;
      EXPECT_EQ(video_get_blitter(), BLITTER_2XSCL);
      EXPECT_EQ(video_current_blitter, video_blitters[BLITTER_2XSCL]);
      EXPECT_EQ(video_blit_x, 256);
      EXPECT_EQ(video_blit_y, 240);

      video_test_pattern(video_buffer);
      ::testing::internal::CaptureStdout();
      video_test_blit();
      EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "no warning per frame";
      const int corner = getpixel(video_buffer, 1, 1);
      EXPECT_EQ(getpixel(video_screen_buffer, 256 + 3, 240 + 3), video_test_entry_color(corner));
   }

   // At start-up no blitter was in force before.
   VideoScreen screen(32, 640, 480, BLITTER_NORMAL);
   video_current_blitter = nullptr;
   ::testing::internal::CaptureStdout();
   test_fail_malloc_after(0);
   video_set_blitter(BLITTER_HQ2X);
   test_malloc_normal();
   ::testing::internal::GetCapturedStdout();
   EXPECT_EQ(video_get_blitter(), BLITTER_NORMAL);
   EXPECT_EQ(video_current_blitter, video_blitters[BLITTER_NORMAL]);
   EXPECT_EQ(video_blit_x, 192);
}

TEST(VideoBlitter, SelectionClearsTheScreenBuffer)
{
   VideoScreen screen(24, 640, 480, BLITTER_STRETCHED);
   clear_to_color(video_screen_buffer, makecol(255, 255, 255));
   video_set_blitter(BLITTER_NORMAL);
   EXPECT_EQ(video_current_blitter, video_blitters[BLITTER_NORMAL]);
   EXPECT_EQ(getpixel(video_screen_buffer, 10, 10), 0);
   EXPECT_EQ(getpixel(video_screen_buffer, 639, 479), 0);
}

TEST(VideoBlitter, SizeNoticeRefusesSmallScreens)
{
   for (int depth : {8, 32}) {
      SCOPED_TRACE(depth);
      VideoScreen screen(depth, 640, 400);
      clear_bitmap(video_screen_buffer);
      EXPECT_FALSE(video_blitter_size_ok(video_screen_buffer, 512, 480));
      // Reference: the two lines drawn where the notice belongs.
      BITMAP *reference = create_bitmap(640, 400);
      clear_bitmap(reference);
      const int th = text_height(font);
      textout_centre_ex(reference, font, "Your resolution is set too low.", 320, 200 - th / 2, palette_color[33], -1);
      textout_centre_ex(reference, font, "At least 512x480 pixels are required.", 320, 200 - th / 2 + th + 1,
                        palette_color[33], -1);
      int lit = 0;
      for (int y = 0; y < 400; y++)
         for (int x = 0; x < 640; x++) {
            ASSERT_EQ(getpixel(video_screen_buffer, x, y), getpixel(reference, x, y)) << x << "," << y;
            lit += getpixel(reference, x, y) != 0;
         }
      EXPECT_GT(lit, 100);
      destroy_bitmap(reference);
      EXPECT_FALSE(video_blitter_size_ok(video_screen_buffer, 256, 480)) << "400 x 600 style: height short";
      EXPECT_TRUE(video_blitter_size_ok(video_screen_buffer, 512, 400));
   }
}

// ---------------------------------------------------------------- work buffers

// Selecting every blitter in turn, with a frame drawn by each, and coming
// back to the normal one leaves nothing allocated: each selection ends the
// previous blitter's work buffers, and no frame allocates. (Also run with
// the leak checker on in the sanitizer build.)
TEST(VideoBlitterLeaks, EveryBlitterInTurnAndBack)
{
   for (int depth : {8, 16, 24, 32}) {
      SCOPED_TRACE(depth);
      VideoScreen screen(depth, 1024, 960, BLITTER_NORMAL);
      video_test_pattern(video_buffer);
      rom_is_loaded = 1;
      auto round = [] {
         for (int id = BLITTER_AUTOMATIC; id < BLITTER_COUNT; id++) {
            video_set_blitter(id);
            video_test_blit();
            // Switching between blitters that own buffers.
            video_set_blitter(BLITTER_HQ4X);
            video_set_blitter(id);
         }
         video_set_blitter(BLITTER_NORMAL);
      };
      round(); // first uses (the enlargers' tables are static)
      const size_t before = video_test_heap_in_use();
      round();
      EXPECT_EQ(video_test_heap_in_use(), before);
   }
#ifdef VIDEO_TEST_ASAN
   EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}
