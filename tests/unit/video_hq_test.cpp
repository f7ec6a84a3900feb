// The hq blitters: the frame's colours as the filters get them, a flat
// frame at every depth, hq4x of one white pixel, and the brightness keys'
// palette shown at once.
#include <tuple>

#include "video/blit/hq.h"
#include "video_support.h"

namespace {

struct hq_case {
   int id, factor;
};
const hq_case hq_cases[] = {{BLITTER_HQ2X, 2}, {BLITTER_HQ3X, 3}, {BLITTER_HQ4X, 4}};

// Parameters are shown by the blitter's name.
void PrintTo(const hq_case &c, std::ostream *os) { *os << video_blitter_names[c.id]; }

class VideoHq : public ::testing::TestWithParam<std::tuple<hq_case, int>> {};

std::string hq_name(const ::testing::TestParamInfo<std::tuple<hq_case, int>> &info)
{
   return video_test_blitter_name(std::get<0>(info.param).id) + "_" + video_test_depth_name(std::get<1>(info.param));
}

// What an RGB565 colour becomes on the screen: each field at the top of its
// byte (as the filters widen it), then as the colour routines make it.
int screen_color_of_565(unsigned rgb565)
{
   return video_test_color((rgb565 >> 11) << 3, ((rgb565 >> 5) & 63) << 2, (rgb565 & 31) << 3);
}

} // namespace

TEST(VideoHqColour, PaletteEntriesInRgb565)
{
   const struct {
      unsigned char r, g, b;
      unsigned expected;
   } cases[] = {
      {63, 0, 0, 0xF800}, {0, 63, 0, 0x07E0}, {0, 0, 63, 0x001F}, {32, 32, 32, 0x8410}, {0, 0, 0, 0}, {63, 63, 63, 0xFFFF},
   };
   for (const auto &c : cases) {
      RGB entry = {c.r, c.g, c.b, 0};
      EXPECT_EQ(blit_hq_rgb565(entry), c.expected) << int(c.r) << "," << int(c.g) << "," << int(c.b);
   }
}

TEST_P(VideoHq, FlatFrameGivesTheFiltersColourEverywhere)
{
   const hq_case &c = std::get<0>(GetParam());
   VideoScreen screen(std::get<1>(GetParam()), 256 * c.factor, 240 * c.factor, c.id);
   ASSERT_TRUE(screen.ok);
   video_set_palette(video_test_palette());
   clear_to_color(video_buffer, 6);
   video_test_blit();
   const int expected = screen_color_of_565(blit_hq_rgb565(video_palette[6]));
   int wrong = 0;
   for (int y = 0; y < 240 * c.factor; y++)
      for (int x = 0; x < 256 * c.factor; x++)
         wrong += getpixel(video_screen_buffer, x, y) != expected;
   EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Blitters, VideoHq,
                         ::testing::Combine(::testing::ValuesIn(hq_cases), ::testing::ValuesIn(video_test_depths)),
                         hq_name);

// The white pixel's block is white in the twelve pixels that are not
// corners and red 124, green 126, blue 124 in the corners; the blocks
// around it stay black.
TEST(VideoHqBlock, Hq4xOfOneWhitePixelOnBlack)
{
   for (int depth : video_test_depths) {
      SCOPED_TRACE(depth);
      VideoScreen screen(depth, 1024, 960, BLITTER_HQ4X);
      video_set_palette(video_test_palette());
      clear_to_color(video_buffer, 1);
      putpixel(video_buffer, 100, 100, 2);
      video_test_blit();
      const int white = video_test_color(248, 252, 248), corner = video_test_color(124, 126, 124);
      const int black = video_test_color(0, 0, 0);
      for (int y = -4; y < 8; y++)
         for (int x = -4; x < 8; x++) {
            const bool inside = x >= 0 && x < 4 && y >= 0 && y < 4;
            const bool is_corner = inside && (x == 0 || x == 3) && (y == 0 || y == 3);
            const int expected = !inside ? black : is_corner ? corner : white;
            EXPECT_EQ(getpixel(video_screen_buffer, 400 + x, 400 + y), expected) << x << "," << y;
         }
   }
}

TEST(VideoHqBlock, BrightnessShowsAtOnce)
{
   VideoScreen screen(32, 512, 480, BLITTER_HQ2X);
   video_set_palette(video_test_palette());
   clear_to_color(video_buffer, 6);
   video_test_blit();
   EXPECT_EQ(getpixel(video_screen_buffer, 100, 100), screen_color_of_565(blit_hq_rgb565(video_palette[6])));
   video_brightness = 100;
   video_set_palette(nullptr);
   video_test_blit();
   EXPECT_EQ(getpixel(video_screen_buffer, 100, 100), makecol(248, 252, 248));
}
