// Blitters on memory bitmaps at all five depths: placement, pixels, the
// automatic choice, the fallbacks of the selection and the size notice.
#include "video_support.h"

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

TEST(VideoBlitter, UnknownAndMissingIdsFallBackToAutomatic)
{
   VideoScreen screen(32, 640, 480, BLITTER_NORMAL);
   // An id outside the table is never kept.
   video_set_blitter(99);
   EXPECT_EQ(video_get_blitter(), BLITTER_AUTOMATIC);
   ASSERT_NE(video_current_blitter, nullptr);
   video_set_blitter(-7);
   EXPECT_EQ(video_get_blitter(), BLITTER_AUTOMATIC);
   // A blitter not in this build falls back the same way.
   video_set_blitter(BLITTER_NTSC);
   EXPECT_EQ(video_get_blitter(), BLITTER_AUTOMATIC);
   EXPECT_EQ(video_current_blitter, &*video_blitters[BLITTER_STRETCHED]);
   // Automatic keeps -1 for the configuration.
   video_set_blitter(BLITTER_AUTOMATIC);
   EXPECT_EQ(video_get_blitter(), BLITTER_AUTOMATIC);
   EXPECT_NE(video_current_blitter, nullptr);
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
