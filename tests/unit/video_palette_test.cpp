// The screen palette: brightness, the menu colours, the colour table and the
// colour conversions.
#include <climits>
#include <cstring>
#include <vector>

#include "video_support.h"

namespace {

// A source palette with every entry at one level, so the brightness offset
// shows directly.
struct FlatPalette {
   PALETTE p;
   // Allegro palette levels run from 0 to 63, so level has to stay in that range.
   explicit FlatPalette(int level)
   {
      for (int i = 0; i < 256; i++)
         p[i].r = p[i].g = p[i].b = level, p[i].filler = 0;
   }
};

} // namespace

TEST(VideoPalette, BrightnessOffsetsRoundAsTheSettingIsScaled)
{
   VideoScreen screen(8, 320, 240);
   ASSERT_TRUE(screen.ok);
   // The offsets fit brightness * 63 / 100 plus one half, cut toward zero: 50 gives 32.0 and so
   // 32, -100 gives -62.5 and so -62, -5 gives -2.65 and so -2. This is why the two ends are not
   // symmetric.
   struct { int brightness, offset; } cases[] = {{100, 63}, {-100, -62}, {50, 32}, {-5, -2}, {5, 3}, {0, 0}};
   // From 30 the small offsets and even +32 (62) stay in range and show exactly, while +63 and -62
   // run past the ends and test the clamping to 63 and 0.
   FlatPalette flat(30);
   for (auto c : cases) {
      video_brightness = c.brightness;
      video_set_palette(flat.p);
      int expected = 30 + c.offset;
      expected = expected < 0 ? 0 : expected > 63 ? 63 : expected;
      // Entries 1 and 64 are the two ends of the range that brightness changes; 0 and 65 below are
      // their neighbours just outside it.
      EXPECT_EQ(video_palette[1].r, expected) << c.brightness;
      EXPECT_EQ(video_palette[64].b, expected) << c.brightness;
      EXPECT_EQ(video_palette[0].g, 30) << "entry 0 keeps the source";
      EXPECT_EQ(video_palette[65].g, 30) << "entries above 64 keep the source";
   }
}

TEST(VideoPalette, FullBrightnessWhitensAndNoneDarkens)
{
   VideoScreen screen(16, 320, 240);
   const RGB *source = (const RGB *)datafile[MODERN_NTSC_PALETTE].dat;
   video_brightness = 100;
   video_set_palette(source);
   for (int i = 1; i <= 64; i++)
      EXPECT_TRUE(video_palette[i].r == 63 && video_palette[i].g == 63 && video_palette[i].b == 63) << i;
   video_brightness = -100;
   video_set_palette(source);
   for (int i = 1; i <= 64; i++) {
      // The lowest offset is -62, not -63, so a full level of 63 is left at 1 and everything from
      // 62 down becomes 0.
      EXPECT_EQ(video_palette[i].r, source[i].r == 63 ? 1 : 0) << i;
      EXPECT_EQ(video_palette[i].b, source[i].b == 63 ? 1 : 0) << i;
   }
}

TEST(VideoPalette, BrightnessKeysStepAndStopAtTheLimits)
{
   VideoScreen screen(32, 320, 240);
   video_brightness = 0;
   // Keys come in Allegro's readkey form, with the scan code in the high byte. One press moves the
   // setting by 5, which raises the palette levels by 3, up to 63.
   video_handle_key(KEY_F11 << 8);
   EXPECT_EQ(video_brightness, 5);
   EXPECT_EQ(video_palette[1].r, std::min(63, ((const RGB *)datafile[MODERN_NTSC_PALETTE].dat)[1].r + 3));
   video_handle_key(KEY_F10 << 8);
   video_handle_key(KEY_F10 << 8);
   EXPECT_EQ(video_brightness, -5);
   video_handle_key(KEY_A << 8 | 'a');
   EXPECT_EQ(video_brightness, -5);

   video_brightness = 100;
   // A null palette means the source already in use is taken again, here to apply the brightness
   // just set by hand.
   video_set_palette(nullptr);
   PALETTE before;
   std::memcpy(before, video_palette, sizeof before);
   video_handle_key(KEY_F11 << 8);
   EXPECT_EQ(video_brightness, 100);
   // A key pressed at the limit must leave the palette as it was, byte for byte, not just the
   // setting.
   EXPECT_EQ(std::memcmp(before, video_palette, sizeof before), 0);
   video_brightness = -100;
   video_handle_key(KEY_F10 << 8);
   EXPECT_EQ(video_brightness, -100);

   // A value from a hand-edited settings file at the ends of the int range
   // still steps toward the limits instead of wrapping around.
   video_brightness = INT_MAX;
   video_handle_key(KEY_F11 << 8);
   EXPECT_EQ(video_brightness, 100);
   video_brightness = INT_MIN;
   video_handle_key(KEY_F10 << 8);
   EXPECT_EQ(video_brightness, -100);
}

TEST(VideoPalette, MenuColoursOnlyWhileTheMenuIsOpen)
{
   VideoScreen screen(8, 320, 240);
   FlatPalette flat(10);
   FlatPalette theme(0);
   // Red differs from entry to entry (144 gives 16, 255 gives 63), so a copy shifted by an entry
   // would be noticed.
   for (int i = 144; i < 256; i++)
      theme.p[i].r = (unsigned char)(i % 64), theme.p[i].g = 7, theme.p[i].b = 9;
   // The theme and its palette are globals shared with other tests and are put back at the end.
   // Use EXPECT and not ASSERT in between, since a failed ASSERT returns before the restore.
   gui_theme saved;
   std::memcpy(saved, gui_current_theme, sizeof saved);
   const RGB *saved_palette = gui_theme_palette;

   gui_current_theme[GUI_COLOR_GRADIENT_START] = {0.5f, 0.25f, 1.0f, 0};
   gui_current_theme[GUI_COLOR_GRADIENT_END] = {0.5f, 0.25f, 1.0f, 0};
   gui_theme_palette = theme.p;
   gui_active = 1;
   video_set_palette(flat.p);
   // Equal ends: the gradient is one colour.
   for (int k = 66; k <= 129; k++) {
      // Theme colours run from 0 to 1 and are scaled by 63 with the fraction dropped: 0.5 gives
      // 31.5 and so 31, 0.25 gives 15.75 and so 15.
      EXPECT_EQ(video_palette[k].r, 31) << k;
      EXPECT_EQ(video_palette[k].g, 15) << k;
      EXPECT_EQ(video_palette[k].b, 63) << k;
   }
   for (int k = 0; k < GUI_TOTAL_COLORS; k++)
      EXPECT_EQ(video_palette[131 + k].g, (int)(gui_current_theme[k].green * 63.0f)) << k;
   for (int i = 144; i < 256; i++)
      EXPECT_EQ(video_palette[i].r, i % 64) << i;
   // 65, 130 and 143 lie between the menu's ranges and keep the source level even while the menu
   // is open.
   EXPECT_EQ(video_palette[65].r, 10);
   EXPECT_EQ(video_palette[130].r, 10);
   EXPECT_EQ(video_palette[143].r, 10);
   EXPECT_EQ(video_palette[64].r, 10) << "NES entries never take menu colours";

   // Black to white: the last step falls short of the end colour.
   gui_current_theme[GUI_COLOR_GRADIENT_START] = {0, 0, 0, 0};
   gui_current_theme[GUI_COLOR_GRADIENT_END] = {1, 1, 1, 0};
   video_set_palette(nullptr);
   EXPECT_EQ(video_palette[66].r, 0);
   // The 64 entries from 66 to 129 advance by 1/64 of the way each, so the last has gone 63/64: 63
   // * 63 / 64 is 62.02, cut to 62.
   EXPECT_EQ(video_palette[129].r, 62);
   EXPECT_LE(video_palette[97].r, video_palette[98].r);

   gui_active = 0;
   // Closing the menu takes effect at the next palette set; the flat source then shows again in
   // all the entries the menu had used.
   video_set_palette(nullptr);
   for (int i = 65; i < 256; i++)
      EXPECT_EQ(video_palette[i].r, 10) << i;

   std::memcpy(gui_current_theme, saved, sizeof saved);
   gui_theme_palette = saved_palette;
}

TEST(VideoPalette, ColourConversionAtEveryDepth)
{
   for (int depth : video_test_depths) {
      SCOPED_TRACE(depth);
      VideoScreen screen(depth, 320, 240);
      ASSERT_TRUE(screen.ok);
      const int samples[][3] = {{0, 0, 0}, {255, 255, 255}, {127, 127, 127}, {255, 0, 0}, {12, 200, 99}};
      for (auto &s : samples) {
         int expected;
         // Up to 16 bits the colour passes through the 6-bit palette levels and loses its low two
         // bits: 200 / 4 = 50, and 50 * 255 / 63 gives 202. Deeper modes keep 200.
         if (depth <= 16)
            expected = makecol((s[0] / 4) * 255 / 63, (s[1] / 4) * 255 / 63, (s[2] / 4) * 255 / 63);
         else
            expected = makecol(s[0], s[1], s[2]);
         EXPECT_EQ(video_create_color(s[0], s[1], s[2]), expected) << s[0] << "," << s[1] << "," << s[2];
      }
      if (depth == 32) {
         EXPECT_EQ(video_create_color(255, 0, 0), 255 << _rgb_r_shift_32);
      }
   }
}

TEST(VideoPalette, DitherAndGradient)
{
   VideoScreen screen(16, 320, 240);
   // (x, y) = (1, 0) adds 2; (3, 0) subtracts 2, clamped at 0.
   EXPECT_EQ(video_create_dithered_color(100, 100, 100, 1, 0), video_create_color(102, 102, 102));
   EXPECT_EQ(video_create_dithered_color(1, 1, 1, 3, 0), video_create_color(0, 0, 0));
   EXPECT_EQ(video_create_dithered_color(255, 255, 255, 0, 1), video_create_color(255, 255, 255));

   VideoScreen truecolour(32, 320, 240);
   // makecol packs for the current depth, so these must be made after the 32-bit screen is set up.
   const int black = makecol(0, 0, 0), white = makecol(255, 255, 255);
   // This call with real colours and 64 steps only starts the gradient and returns 0. The calls
   // with zeros that follow read it, and it keeps its position between them, so their order (down
   // each column, columns left to right) matters.
   EXPECT_EQ(video_create_gradient(black, white, 64, 0, 0), 0);
   // The step is 16.16 fixed point: 16711680 / 64 = 261120, or 3.98 per column. One step therefore
   // shows as grey 3 and two as 7, because the fraction is carried along and cut only for display.
   const int step = (255 << 16) / 64;
   auto grey = [](int v) { return makecol(v, v, v); };
   EXPECT_EQ(video_create_gradient(0, 0, 0, 0, 0), grey(0)) << "first pixel of column 0: the start";
   EXPECT_EQ(video_create_gradient(0, 0, 0, 0, 1), grey(step >> 16)) << "rest of column 0: step 1";
   EXPECT_EQ(video_create_gradient(0, 0, 0, 0, 2), grey(step >> 16));
   EXPECT_EQ(video_create_gradient(0, 0, 0, 1, 0), grey(step >> 16));
   EXPECT_EQ(video_create_gradient(0, 0, 0, 1, 1), grey((2 * step) >> 16));
}

// Without an 8-bit mode the fade at start-up and exit cannot be seen: the
// palette goes straight to where Allegro's fade ends, with the same colour
// tables.
TEST(VideoPalette, FadeWithoutAnEightBitScreenEndsWhereTheFadeEnds)
{
   ASSERT_EQ(gfx_driver, nullptr) << "no mode is set in the unit tests";
   for (int depth : video_test_depths) {
      SCOPED_TRACE(depth);
      set_color_depth(depth);
      set_palette((const RGB *)datafile[MODERN_NTSC_PALETTE].dat);
      // Allegro's own fade_out gives the expected result, both the palette and the colour table
      // built from it.
      fade_out(4);
      PALETTE faded;
      get_palette(faded);
      const std::vector<int> faded_colors(palette_color, palette_color + PAL_SIZE);

      // The source palette is set again so that both fades start from the same state; otherwise
      // the second would start from the faded one and prove nothing.
      set_palette((const RGB *)datafile[MODERN_NTSC_PALETTE].dat);
      video_fade_out(4);
      PALETTE quick;
      get_palette(quick);
      EXPECT_EQ(std::memcmp(faded, quick, sizeof faded), 0);
      EXPECT_EQ(std::vector<int>(palette_color, palette_color + PAL_SIZE), faded_colors);
   }
   // The depth is global to Allegro, so it is set back to 8, the library's default, for whatever
   // test runs next.
   set_color_depth(8);
}
