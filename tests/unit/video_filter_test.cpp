// What the eleven enlarging and filtering blitters (des to hq4x) share, at
// every depth: the picture centred on the screen sizes they are used on,
// nothing drawn outside it, the frame buffer's margins never read, the size
// notice on a screen too small, and one warning per pass at a depth that
// cannot be drawn.
#include <tuple>

#include "video_support.h"

namespace {

// One row feeds every check of a blitter: screens are built from width and height, and the same
// two numbers must appear in the size notice as the required minimum.
struct filter_case {
   int id;
   int width, height;  // the picture, which is also the smallest screen
   const char *header; // named by the blitter's warnings
};

// The sizes are written out here and not asked of the blitters, so a blitter that changes its
// picture size fails the tests. A new row is picked up by both parameterised tests and by the
// unknown depth test.
const filter_case filter_cases[] = {
   {BLITTER_DES, 256, 240, "include/blit/des"},
   {BLITTER_INTERPOLATED_2X, 512, 480, "include/blit/interp"},
   {BLITTER_2XSCL, 512, 480, "include/blit/2xscl"},
   {BLITTER_DESII, 512, 480, "include/blit/des"},
   {BLITTER_SUPER_2XSCL, 512, 480, "include/blit/2xscl"},
   {BLITTER_ULTRA_2XSCL, 512, 480, "include/blit/2xscl"},
   {BLITTER_HQ2X, 512, 480, "include/blit/hq"},
   {BLITTER_NTSC, 602, 480, "include/blit/ntsc"},
   {BLITTER_INTERPOLATED_3X, 768, 720, "include/blit/interp"},
   {BLITTER_HQ3X, 768, 720, "include/blit/hq"},
   {BLITTER_HQ4X, 1024, 960, "include/blit/hq"},
};

// The notice as it must look on an empty screen buffer of this size.
BITMAP *notice_reference(int width, int height, int min_width, int min_height)
{
   // create_bitmap uses the current colour depth and palette_color the current palette, so call
   // this while the VideoScreen under test is alive. The caller owns the bitmap and must destroy
   // it.
   BITMAP *reference = create_bitmap(width, height);
   clear_bitmap(reference);
   const int th = text_height(font);
   // The integer halves have to be cut exactly as the blitter cuts them, or the text is a pixel
   // off. With a height of 479 and a font 8 high, the first line starts at 239 - 4 = 235 and the
   // second at 235 + 8 + 1 = 244.
   textout_centre_ex(reference, font, "Your resolution is set too low.", width / 2, height / 2 - th / 2,
                     palette_color[33], -1);
   textprintf_centre_ex(reference, font, width / 2, height / 2 - th / 2 + th + 1, palette_color[33], -1,
                        "At least %dx%d pixels are required.", min_width, min_height);
   return reference;
}

// Only the area of a is walked, so a larger b would have its extra pixels ignored. Callers pass
// bitmaps of equal size.
bool same_pixels(BITMAP *a, BITMAP *b)
{
   for (int y = 0; y < a->h; y++)
      for (int x = 0; x < a->w; x++)
         if (getpixel(a, x, y) != getpixel(b, x, y))
            return false;
   return true;
}

// Parameters are shown by the blitter's name.
void PrintTo(const filter_case &c, std::ostream *os) { *os << video_blitter_names[c.id]; }

class VideoFilter : public ::testing::TestWithParam<std::tuple<filter_case, int>> {
 protected:
   const filter_case &blitter() const { return std::get<0>(GetParam()); }
   int depth() const { return std::get<1>(GetParam()); }
};

// The blitter and the depth are both needed in the name, since googletest wants each instance's
// name to be unique.
std::string filter_name(const ::testing::TestParamInfo<std::tuple<filter_case, int>> &info)
{
   return video_test_blitter_name(std::get<0>(info.param).id) + "_" + video_test_depth_name(std::get<1>(info.param));
}

} // namespace

TEST_P(VideoFilter, DrawsOnlyItsPictureAndNeverReadsTheMargins)
{
   const filter_case &c = blitter();
   // The extra 40 columns and 20 rows are split evenly, which gives the offsets 20 and 10 and
   // leaves a border on all four sides where stray drawing can be seen.
   VideoScreen screen(depth(), c.width + 40, c.height + 20, c.id);
   ASSERT_TRUE(screen.ok);
   EXPECT_EQ(video_blit_x, 20);
   EXPECT_EQ(video_blit_y, 10);
   video_test_pattern(video_buffer);

   video_test_poison_margins(0);
   video_test_blit();
   // The second pass draws into the same screen buffer, so the first result has to be copied out
   // before it can be compared.
   BITMAP *clean = create_bitmap(video_screen_buffer->w, video_screen_buffer->h);
   blit(video_screen_buffer, clean, 0, 0, 0, 0, clean->w, clean->h);

   // What the PPU leaves past the right end of its rows, and more.
   video_test_poison_margins(0x25);
   // Without this clear, a second pass that drew nothing would leave the first picture in place
   // and the comparison would pass.
   clear_bitmap(video_screen_buffer);
   video_test_blit();
   EXPECT_TRUE(same_pixels(video_screen_buffer, clean)) << "the margins changed the picture";

   int outside = 0, drawn = 0;
   for (int y = 0; y < clean->h; y++)
      for (int x = 0; x < clean->w; x++) {
         // For the 256x240 picture, inside means columns 20 to 275 and rows 10 to 249. The first
         // pass is checked here; the second has already been compared with it.
         const bool inside = x >= 20 && x < 20 + c.width && y >= 10 && y < 10 + c.height;
         const int value = getpixel(clean, x, y);
         outside += !inside && value != 0;
         drawn += inside && value != 0;
      }
   EXPECT_EQ(outside, 0);
   // A blitter that draws nothing would pass the checks above, so over half the picture must be
   // non-zero: more than 30720 pixels for 256x240. The rest allows for black in the pattern.
   EXPECT_GT(drawn, c.width * c.height / 2);
   destroy_bitmap(clean);
}

TEST_P(VideoFilter, ShowsOnlyTheNoticeOnAScreenOnePixelShort)
{
   const filter_case &c = blitter();
   // Each size is short in one direction only, so both the width and the height test of the
   // blitter are exercised. For hq4x these are 1023x960 and 1024x959.
   const int sizes[2][2] = {{c.width - 1, c.height}, {c.width, c.height - 1}};
   for (const auto &size : sizes) {
      SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
      VideoScreen screen(depth(), size[0], size[1], c.id);
      ASSERT_TRUE(screen.ok);
      video_test_pattern(video_buffer);
      video_test_blit();
      BITMAP *reference = notice_reference(size[0], size[1], c.width, c.height);
      // The whole buffer is compared, so a partly drawn picture fails as surely as a wrong notice.
      EXPECT_TRUE(same_pixels(video_screen_buffer, reference));
      destroy_bitmap(reference);
   }
}

INSTANTIATE_TEST_SUITE_P(Blitters, VideoFilter,
                         ::testing::Combine(::testing::ValuesIn(filter_cases), ::testing::ValuesIn(video_test_depths)),
                         filter_name);

TEST(VideoFilterPlacement, CentredOnTheScreensTheyAreUsedOn)
{
   // Each offset is half the spare space: NTSC on 640x480 gives (640 - 602) / 2 = 19 and 0, hq4x
   // on 1280x1024 gives 128 and 32. An exact fit gives 0, 0.
   const struct {
      int id, width, height, x, y;
   } cases[] = {
      {BLITTER_HQ2X, 640, 480, 64, 0},          {BLITTER_HQ2X, 512, 480, 0, 0},
      {BLITTER_HQ3X, 1024, 768, 128, 24},       {BLITTER_HQ4X, 1024, 960, 0, 0},
      {BLITTER_HQ4X, 1280, 1024, 128, 32},      {BLITTER_NTSC, 640, 480, 19, 0},
      {BLITTER_NTSC, 602, 480, 0, 0},           {BLITTER_DES, 640, 480, 192, 120},
      {BLITTER_DES, 256, 240, 0, 0},            {BLITTER_2XSCL, 640, 480, 64, 0},
      {BLITTER_2XSCL, 512, 480, 0, 0},          {BLITTER_SUPER_2XSCL, 640, 480, 64, 0},
      {BLITTER_ULTRA_2XSCL, 800, 600, 144, 60}, {BLITTER_DESII, 640, 480, 64, 0},
      {BLITTER_INTERPOLATED_2X, 1024, 768, 256, 144}, {BLITTER_INTERPOLATED_3X, 1024, 768, 128, 24},
      {BLITTER_INTERPOLATED_3X, 768, 720, 0, 0},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(std::string(video_blitter_names[c.id]) + " on " + std::to_string(c.width) + "x" +
                   std::to_string(c.height));
      // Nothing is drawn in this test: the offsets are already set once the screen has been set up
      // for the blitter.
      VideoScreen screen(32, c.width, c.height, c.id);
      EXPECT_EQ(video_blit_x, c.x);
      EXPECT_EQ(video_blit_y, c.y);
   }
}

TEST(VideoFilterPlacement, NamedScreensTooSmallShowTheNotice)
{
   // 640x400 and 800x600 fail on height alone, 400x600 and 600x480 on width alone.
   const struct {
      int id, width, height, min_width, min_height;
   } cases[] = {
      {BLITTER_HQ2X, 640, 400, 512, 480},
      {BLITTER_HQ2X, 400, 600, 512, 480},
      {BLITTER_HQ3X, 800, 600, 768, 720},
      {BLITTER_NTSC, 600, 480, 602, 480},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(std::string(video_blitter_names[c.id]) + " on " + std::to_string(c.width) + "x" +
                   std::to_string(c.height));
      VideoScreen screen(16, c.width, c.height, c.id);
      video_test_pattern(video_buffer);
      video_test_blit();
      BITMAP *reference = notice_reference(c.width, c.height, c.min_width, c.min_height);
      EXPECT_TRUE(same_pixels(video_screen_buffer, reference));
      destroy_bitmap(reference);
   }
}

// A depth that video_init never lets through is reported once per frame, not
// once per pixel, and nothing is drawn.
TEST(VideoFilterDepth, AnUnknownDepthWarnsOncePerFrame)
{
   for (const filter_case &c : filter_cases) {
      SCOPED_TRACE(video_blitter_names[c.id]);
      VideoScreen screen(32, c.width, c.height, c.id);
      video_test_pattern(video_buffer);
      // The depth is changed only after the screen exists, so the bitmaps are real 32-bit ones and
      // only the blitter's choice of depth meets the 12. It goes back to 32 before the screen
      // object is destroyed.
      video_color_depth = 12;
      ::testing::internal::CaptureStdout();
      video_test_blit();
      // Capturing ends before the first EXPECT, because googletest prints its failures to stdout
      // as well and they would be swallowed.
      const std::string out = ::testing::internal::GetCapturedStdout();
      video_color_depth = 32;
      size_t count = 0;
      for (size_t at = out.find("Possible code fault"); at != std::string::npos;
           at = out.find("Possible code fault", at + 1))
         count++;
      // The output is cut to 200 characters because a warning per pixel would otherwise flood the
      // failure message.
      EXPECT_EQ(count, 1u) << out.substr(0, 200);
      // The header is matched as the start of a path, so one entry such as include/blit/hq serves
      // hq2x, hq3x and hq4x.
      EXPECT_NE(out.find(std::string(" of ") + c.header), std::string::npos) << out.substr(0, 200);
      int drawn = 0;
      for (int y = 0; y < c.height; y++)
         for (int x = 0; x < c.width; x++)
            drawn += getpixel(video_screen_buffer, x, y) != 0;
      EXPECT_EQ(drawn, 0);
   }
}
