// Frame presentation on memory bitmaps: clipping, crosshair, scanlines,
// overlays, the message history and its countdown.
#include <cstring>
#include <string>
#include <vector>

#include "core/input.h"
#include "sound/audio.h"
#include "video_support.h"

namespace {

// Owns a memory bitmap to present onto. create_bitmap uses the colour depth in force, so a Target
// has to be declared after the VideoScreen that sets the depth. The odd fill colour lets a test
// tell an untouched pixel from one painted black.
struct Target {
   BITMAP *bitmap;
   Target(int w, int h) : bitmap(create_bitmap(w, h)) { clear_to_color(bitmap, makecol(1, 2, 3)); }
   ~Target() { destroy_bitmap(bitmap); }
};

// Flattens a bitmap row by row so that two states compare with one ==. One byte per pixel is
// enough because the frame buffer holds palette indices, 1 to 64 in the test pattern.
std::vector<unsigned char> frame_copy(BITMAP *frame)
{
   std::vector<unsigned char> pixels;
   for (int y = 0; y < frame->h; y++)
      for (int x = 0; x < frame->w; x++)
         pixels.push_back((unsigned char)getpixel(frame, x, y));
   return pixels;
}

// The history is global and VideoScreen does not reset it, so tests that look at messages empty
// all the slots first.
void clear_history(void)
{
   std::memset(video_message_history, 0, sizeof video_message_history);
}

// Pixels of `color` in a rectangle.
int count_color(BITMAP *b, int x0, int y0, int x1, int y1, int color)
{
   // Both corners are inclusive: 0, 0, 319, 239 covers a whole 320 x 240 bitmap.
   int n = 0;
   for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++)
         n += getpixel(b, x, y) == color;
   return n;
}

} // namespace

TEST(VideoPresent, NothingWithoutACartridge)
{
   VideoScreen screen(32, 320, 240);
   Target target(320, 240);
   rom_is_loaded = 0;
   video_test_pattern(video_buffer);
   video_blit(target.bitmap);
   // The picture would cover columns 32 to 287, so (100, 100) would have changed had anything been
   // presented.
   EXPECT_EQ(getpixel(target.bitmap, 100, 100), makecol(1, 2, 3));
}

TEST(VideoPresent, PresentsTheComposedFrame)
{
   for (int depth : video_test_depths) {
      SCOPED_TRACE(depth);
      VideoScreen screen(depth, 320, 240);
      Target target(320, 240);
      rom_is_loaded = 1;
      video_test_pattern(video_buffer);
      video_blit(target.bitmap);
      // The 256-pixel picture is centred in 320 columns, hence the offset 32. Steps of 23 and 19
      // sample 11 rows by 14 columns at each depth.
      for (int y = 0; y < 240; y += 23)
         for (int x = 0; x < 256; x += 19)
            ASSERT_EQ(getpixel(target.bitmap, 32 + x, y), video_test_entry_color(getpixel(video_buffer, x, y)));
   }
}

TEST(VideoPresent, EdgeClippingBlanksThirteenPixels)
{
   VideoScreen screen(8, 320, 240);
   Target target(320, 240);
   rom_is_loaded = 1;
   struct { int bits; bool columns, rows; } cases[] = {
      {VIDEO_EDGE_CLIP_HORIZONTAL | VIDEO_EDGE_CLIP_VERTICAL, true, true},
      {VIDEO_EDGE_CLIP_VERTICAL, false, true},
      {VIDEO_EDGE_CLIP_HORIZONTAL, true, false},
   };
   for (auto c : cases) {
      SCOPED_TRACE(c.bits);
      video_edge_clipping = c.bits;
      // Clipping blanks pixels in the frame buffer itself, so the pattern must be redrawn or one
      // case's blanks would show in the next.
      video_test_pattern(video_buffer);
      video_blit(target.bitmap);
      for (int y = 0; y < 240; y++)
         for (int x = 0; x < 256; x++) {
            // Columns 0 to 12 and 243 to 255, rows 0 to 12 and 227 to 239: thirteen on each side.
            // The pattern never yields 0, so a blanked pixel cannot pass for a picture pixel.
            bool blank = (c.columns && (x < 13 || x >= 243)) || (c.rows && (y < 13 || y >= 227));
            int v = getpixel(video_buffer, x, y);
            if (blank)
               ASSERT_EQ(v, 0) << x << "," << y;
            else
               ASSERT_EQ(v, 1 + (x * 7 + y * 3) % 64) << x << "," << y;
         }
   }
   // The margins of the base stay untouched.
   EXPECT_EQ(getpixel(video_base_buffer, 7, 20), 0);
   // The frame takes up base columns 8 to 263, which makes 7 and 264 the columns directly beside
   // it.
   EXPECT_EQ(getpixel(video_base_buffer, 264, 20), 0);
}

TEST(VideoPresent, CrosshairIsDrawnOverThePictureAndTakenAway)
{
   for (int depth : {8, 16, 32}) {
      SCOPED_TRACE(depth);
      VideoScreen screen(depth, 256, 240);
      Target target(256, 240);
      rom_is_loaded = 1;
      input_enable_zapper = 1;
      BITMAP *gun = (BITMAP *)datafile[GUN_SPRITE].dat;
      // Two opposite corners and one spot well inside. At (0, 0) only sprite pixels 7 to 15 each
      // way are visible, at (255, 239) only 0 to 7; the middle spot shows the whole sprite.
      struct { int x, y; } spots[] = {{0, 0}, {128, 100}, {255, 239}};
      for (auto s : spots) {
         input_zapper_x = s.x;
         input_zapper_y = s.y;
         video_test_pattern(video_buffer);
         // Taken before presenting. Once the comparison below holds, the frame buffer can also
         // supply the expected background around the crosshair.
         std::vector<unsigned char> before = frame_copy(video_buffer);
         video_blit(target.bitmap);
         EXPECT_EQ(frame_copy(video_buffer), before) << "frame buffer restored";
         for (int gy = 0; gy < 16; gy++)
            for (int gx = 0; gx < 16; gx++) {
               // Sprite pixel (7, 7) lies on the aimed point, so the sprite reaches 7 pixels left
               // and up and 8 right and down.
               int x = s.x - 7 + gx, y = s.y - 7 + gy;
               if (x < 0 || y < 0 || x >= 256 || y >= 240)
                  continue;
               int g = getpixel(gun, gx, gy);
               // Index 0 in the sprite is transparent and lets the picture through.
               int value = g ? g : getpixel(video_buffer, x, y);
               ASSERT_EQ(getpixel(target.bitmap, x, y), video_test_entry_color(value)) << gx << "," << gy;
            }
      }
      // With the menu interface open, no crosshair.
      gui_active = 1;
      input_zapper_x = 128;
      input_zapper_y = 100;
      video_test_pattern(video_buffer);
      video_blit(target.bitmap);
      // With the aim at (128, 100) this is sprite pixel (7, 1); it must show the plain picture.
      EXPECT_EQ(getpixel(target.bitmap, 128, 94), video_test_entry_color(getpixel(video_buffer, 128, 94)));
      gui_active = 0;
      // VideoScreen's destructor resets gui_active but not the zapper switch, which would
      // otherwise stay on for later tests.
      input_enable_zapper = 0;
   }
}

TEST(VideoPresent, ScanlinesOnEvenRowsFromThePictureEdge)
{
   for (int depth : video_test_depths) {
      SCOPED_TRACE(depth);
      VideoScreen screen(depth, 320, 240);
      Target target(320, 240);
      rom_is_loaded = 1;
      clear_to_color(video_buffer, 33);
      const int white = video_test_entry_color(33);

      // With two strengths set at once the stronger decides: even rows come out as 0, not dimmed
      // by a quarter.
      video_set_filter_list(VIDEO_FILTER_SCANLINES_25 | VIDEO_FILTER_SCANLINES_100);
      video_blit(target.bitmap);
      for (int y = 0; y < 240; y++) {
         ASSERT_EQ(getpixel(target.bitmap, 40, y), y % 2 == 0 ? 0 : white) << y;
         ASSERT_EQ(getpixel(target.bitmap, 31, y), 0) << "left of the picture stays unpainted";
      }

      // The frame is not redrawn, so the change of filter alone has to reach the target.
      video_set_filter_list(VIDEO_FILTER_SCANLINES_50);
      video_blit(target.bitmap);
      const int dimmed = getpixel(target.bitmap, 40, 0);
      EXPECT_NE(dimmed, white);
      EXPECT_NE(dimmed, 0) << "half-dimmed, not black";
      EXPECT_EQ(getpixel(target.bitmap, 40, 1), white);
      // At 8 bits a pixel is a palette index, so its value says nothing about brightness; the
      // arithmetic checks need the deeper modes.
      if (depth > 8) {
         // The tolerance absorbs the coarse steps of 15 and 16 bits, where five bits of red are
         // about 8 levels apart.
         EXPECT_NEAR(getr_depth(depth, dimmed), getr_depth(depth, white) / 2, 12);
         video_set_filter_list(VIDEO_FILTER_SCANLINES_25);
         video_blit(target.bitmap);
         const int quarter = getpixel(target.bitmap, 40, 0);
         EXPECT_GT(getr_depth(depth, quarter), getr_depth(depth, dimmed));
         EXPECT_LT(getr_depth(depth, quarter), getr_depth(depth, white));
      }
   }
}

TEST(VideoPresent, StatusOverlayDrawsThenClears)
{
   VideoScreen screen(32, 320, 240);
   Target target(320, 240);
   rom_is_loaded = 1;
   clear_to_color(video_buffer, 16); // black picture
   video_display_status = 1;
   const int white = palette_color[33];
   const int H = 240;

   for (int enabled : {1, 0}) {
      audio_enable_output = enabled;
      audio_fps = 58;
      video_blit(target.bitmap);
      // The reference gets the expected text in the same font and at the same place, and serves as
      // a mask: each white pixel in it must be white in the target. Other overlay lines may add
      // white pixels without failing the test.
      BITMAP *reference = create_bitmap(320, 240);
      clear_bitmap(reference);
      textout_ex(reference, video_small_font, enabled ? "58 FPS" : "Disabled", 20, H - 68, white, -1);
      textout_ex(reference, video_small_font, "Video:", 16, H - 114, white, -1);
      for (int y = 0; y < 240; y++)
         for (int x = 0; x < 72; x++)
            if (getpixel(reference, x, y) == white) {
               ASSERT_EQ(getpixel(target.bitmap, x, y), white) << enabled << " at " << x << "," << y;
            }
      destroy_bitmap(reference);
   }
   audio_enable_output = 1;
   // After presenting, the status area of the screen buffer is clear again.
   EXPECT_EQ(count_color(video_screen_buffer, 0, H - 128, 31, H - 1, white), 0);

   // Not while the menu interface is open.
   gui_active = 1;
   // Wipes the overlay left by the earlier presents, so that white found below could only come
   // from the next one.
   clear_to_color(target.bitmap, 0);
   video_blit(target.bitmap);
   EXPECT_EQ(count_color(target.bitmap, 0, H - 128, 71, H - 1, white), 0);
}

TEST(VideoPresent, MessageHistoryKeepsTheLastTenAndLogsEach)
{
   clear_history();
   for (int i = 1; i <= 11; i++)
      video_message("line %d", i);
   EXPECT_STREQ(video_message_history[0], "line 2");
   EXPECT_STREQ(video_message_history[9], "line 11");
   // The stored text contains a %d of its own, which must not be treated as a format again.
   video_message("%s", "100%d shown as typed");
   EXPECT_STREQ(video_message_history[9], "100%d shown as typed");
   EXPECT_STREQ(video_message_history[0], "line 3");

   // A text longer than a slot is cut to fit.
   std::string huge(3000, 'x');
   video_message("%s", huge.c_str());
   EXPECT_EQ(std::strlen(video_message_history[9]), (size_t)VIDEO_MESSAGE_SIZE - 1);
}

TEST(VideoPresent, MessageTimerCountsDownToZero)
{
   video_message_time = 3000;
   for (int i = 0; i < 3; i++)
      video_message_timer();
   EXPECT_EQ(video_message_time, 0);
   video_message_timer();
   EXPECT_EQ(video_message_time, 0);
   video_message_time = 2500;
   for (int i = 0; i < 5; i++)
      video_message_timer();
   // Each call takes off 1000 only while the time is above zero: 2500, 1500, 500, -500, and the
   // last two calls change nothing. A time that is no multiple of 1000 therefore ends below zero.
   EXPECT_EQ(video_message_time, -500);
}

TEST(VideoPresent, MessagesDrawWhileTheTimeRunsNewestInWhite)
{
   VideoScreen screen(32, 320, 240);
   Target target(320, 240);
   rom_is_loaded = 1;
   clear_to_color(video_buffer, 16);
   clear_history();
   video_message("OLDER");
   video_message("NEWEST");
   const int white = palette_color[33];
   const int light = makecol(191, 191, 191);
   const int th = text_height(font);
   // Ten slots of one row each, a row being the text height plus one pixel. With a height of 8, S
   // is 90, slot 0 starts at row 135, slot 8 at 207 and slot 9 at 216.
   const int S = 10 * (th + 1);
   const int first_row = 240 - S - th - 7; // slot 0

   // Set after the messages are stored, so the test does not depend on what storing them does to
   // the time.
   video_message_time = 0;
   video_blit(target.bitmap);
   EXPECT_EQ(count_color(target.bitmap, 0, 0, 319, 239, white), 0) << "nothing while the time is out";

   video_message_time = 3000;
   video_blit(target.bitmap);
   const int newest = first_row + 9 * (th + 1), older = first_row + 8 * (th + 1);
   EXPECT_GT(count_color(target.bitmap, 4, newest, 60, newest + th - 1, white), 5);
   EXPECT_EQ(count_color(target.bitmap, 4, older, 60, older + th - 1, white), 0);
   EXPECT_GT(count_color(target.bitmap, 4, older, 60, older + th - 1, light), 5);
   // The area is erased in the screen buffer once presented.
   EXPECT_EQ(count_color(video_screen_buffer, 0, video_message_area_top(320, 240), 319, 239, white), 0);

   // Not while the menu interface is open.
   gui_active = 1;
   clear_to_color(target.bitmap, 0);
   video_blit(target.bitmap);
   EXPECT_EQ(count_color(target.bitmap, 0, 0, 319, 239, light), 0);
}

TEST(VideoPresent, LongMessagesWrapAtWords)
{
   VideoScreen screen(8, 320, 240);
   Target target(320, 240);
   rom_is_loaded = 1;
   clear_to_color(video_buffer, 16);
   clear_history();
   // Words of eight characters: 48 pixels each in the 6-pixel font, a space
   // 6 more and one pixel between.
   std::string text;
   for (int i = 0; i < 8; i++)
      text += "WWWWWWWW ";
   video_message("%s", text.c_str());
   const int th = text_height(font);
   // One slot too wide: it counts twice in the area's height.
   const int S = 11 * (th + 1);
   EXPECT_EQ(video_message_area_top(320, 240), 240 - S - th - 10);
   video_message_time = 1000;
   video_blit(target.bitmap);
   const int white = palette_color[33];
   // Slot 9's first row; its continuation follows th + 1 lower.
   const int first = 240 - S - th - 7 + 9 * (th + 1);
   // Five words fit in 320 - 5 (x = 4, 59, 114, 169, 224; the next would end
   // past 315): the sixth starts the next row at x = 9.
   EXPECT_GT(count_color(target.bitmap, 224, first, 271, first + th - 1, white), 0);
   EXPECT_EQ(count_color(target.bitmap, 272, first, 319, first + th - 1, white), 0);
   EXPECT_GT(count_color(target.bitmap, 9, first + th + 1, 14, first + 2 * th, white), 0);
   EXPECT_EQ(count_color(target.bitmap, 0, first + th + 1, 8, first + 2 * th, white), 0);
}

TEST(VideoPresent, ChatLineDrawsItsBoxEvenWithoutMessageTime)
{
   VideoScreen screen(32, 320, 240);
   Target target(320, 240);
   rom_is_loaded = 1;
   clear_to_color(video_buffer, 16);
   clear_history();
   video_message_time = 0;
   // Chat mode is a bit in input_mode, set and later cleared without disturbing the others.
   input_mode |= INPUT_MODE_CHAT;
   std::strcpy(chat_text, "hello");
   chat_scroll = 0;
   video_blit(target.bitmap);
   const int white = palette_color[33];
   const int th = text_height(font);
   const int y0 = video_message_area_top(320, 240);
   EXPECT_EQ(getpixel(target.bitmap, 0, y0), white) << "box outline";
   EXPECT_EQ(getpixel(target.bitmap, 319, 239), white);
   EXPECT_EQ(getpixel(target.bitmap, 100, 240 - th - 6), white) << "separator";
   const int w = text_length(font, "hello");
   // The text starts at column 4 and ends at w + 3; the cursor stands one blank column further.
   // The count below stops at w + 4 and so leaves the cursor out.
   EXPECT_EQ(getpixel(target.bitmap, w + 5, 236), white) << "cursor";
   EXPECT_GT(count_color(target.bitmap, 4, 240 - th - 3, 4 + w, 236, white), 5) << "chat text";
   // Neither the mode bit nor the chat text is reset by VideoScreen, so both are put back here.
   input_mode &= ~INPUT_MODE_CHAT;
   chat_text[0] = 0;
}

// Presenting copies only what changed: after any small change of the frame
// the target still shows exactly what the screen buffer holds, for every
// blitter (whose picture rows and columns reach their neighbours) and at
// the depths with and without a palette. The status corner, cleared after
// each frame, is left out of the comparison.
class VideoPresentChanges : public testing::TestWithParam<int> {};

TEST_P(VideoPresentChanges, TargetFollowsEverySmallChange)
{
   const int id = GetParam();
   for (int depth : {8, 16, 32}) {
      SCOPED_TRACE(depth);
      // Large enough for a picture four times the frame, 1024 x 960.
      VideoScreen screen(depth, 1100, 1000, id);
      ASSERT_TRUE(screen.ok);
      Target target(1100, 1000);
      rom_is_loaded = 1;
      video_test_pattern(video_buffer);
      // The first present fills the whole target; from then on a region wrongly skipped shows up
      // as a stale pixel.
      video_blit(target.bitmap);
      // A fixed seed per blitter keeps a failure repeatable. Unsigned arithmetic wraps, which the
      // generator relies on.
      unsigned seed = 12345u + (unsigned)id;
      for (int change = 0; change < 40; change++) {
         seed = seed * 1103515245u + 12345u;
         // The first four changes hit the corners (0, 0), (255, 0), (0, 239) and (255, 239), where
         // a blitter's neighbours fall outside the frame. The rest are scattered, each a run of
         // one to three pixels cut at the right edge.
         const int x = change < 4 ? (change & 1) * 255 : (int)(seed >> 8) % 256;
         const int y = change < 4 ? (change >> 1) * 239 : (int)(seed >> 16) % 240;
         const int run = 1 + (int)(seed >> 4) % 3;
         for (int i = 0; i < run && x + i < 256; i++)
            putpixel(video_buffer, x + i, y, 1 + (int)(seed >> 12) % 64);
         video_blit(target.bitmap);
         // Differences are summed and asserted once per change, as a pass compares over a million
         // pixels.
         int wrong = 0;
         for (int ty = 0; ty < 1000; ty++)
            for (int tx = 0; tx < 1100; tx++)
               if (!(tx < 72 && ty >= 1000 - 128))
                  wrong += getpixel(target.bitmap, tx, ty) != getpixel(video_screen_buffer, tx, ty);
         ASSERT_EQ(wrong, 0) << "after a change at " << x << "," << y;
      }
   }
}

// The range's end is exclusive, so the ids run from 0 to BLITTER_COUNT - 1.
INSTANTIATE_TEST_SUITE_P(Blitters, VideoPresentChanges, testing::Range(0, (int)BLITTER_COUNT),
                         [](const testing::TestParamInfo<int> &info) {
                            return video_test_blitter_name(info.param);
                         });
