// The blitters that work on palette indices: 2xSCL and super 2xSCL, des and
// des 2 (the Scale2x rule on 3x3 fixtures at every depth), interpolated 2x
// and 3x (their blocks), and the edges of a flat white frame at 32 bits.
#include <tuple>

#include "video_support.h"

namespace {

// Where the fixtures sit in the frame, and what fills the rest of it.
const int CX = 100, CY = 100, BACKGROUND = 12, CENTRE = 7, WHITE = 2;

// Index 10 and 11 have one colour (video_test_palette).
struct rule_case {
   const char *what;
   int b, d, f, h;    // above, left, right, below
   unsigned replaced; // bit k: sub-pixel k takes the neighbour
};

const rule_case rule_cases[] = {
   {"all four differ", 3, 4, 5, 6, 0},
   {"left equals above", 3, 3, 5, 6, 1},
   {"above equals right", 3, 4, 3, 6, 2},
   {"left equals below", 3, 4, 5, 4, 4},
   {"below equals right", 3, 4, 5, 5, 8},
   {"left with above, below with right", 3, 3, 5, 5, 1 | 8},
   {"above with right, left with below", 3, 4, 3, 4, 2 | 4},
   {"left, above and right equal", 3, 3, 3, 6, 0},
   {"left, above and below equal", 3, 3, 5, 3, 0},
   {"above, right and below equal", 3, 4, 3, 3, 0},
   {"left, below and right equal", 3, 4, 4, 4, 0},
   {"all four equal", 3, 3, 3, 3, 0},
   {"left and above one colour, two indices", 10, 11, 5, 6, 0},
   {"left and above one index", 10, 10, 5, 6, 1},
   {"below and right one colour, two indices", 3, 4, 11, 10, 0},
};

void put_fixture(const rule_case &c)
{
   clear_to_color(video_buffer, BACKGROUND);
   putpixel(video_buffer, CX, CY, CENTRE);
   putpixel(video_buffer, CX, CY - 1, c.b);
   putpixel(video_buffer, CX - 1, CY, c.d);
   putpixel(video_buffer, CX + 1, CY, c.f);
   putpixel(video_buffer, CX, CY + 1, c.h);
}

// Sub-pixel (sx, sy) of the block of source pixel (j, i) at the factor.
int block_pixel(int factor, int j, int i, int sx, int sy)
{
   return getpixel(video_screen_buffer, video_blit_x + factor * j + sx, video_blit_y + factor * i + sy);
}

// Three parts the pixel value s and one part t, per 8-bit component.
int mix_3_1(int s, int t)
{
   return video_test_color((3 * getr(s) + getr(t)) / 4, (3 * getg(s) + getg(t)) / 4, (3 * getb(s) + getb(t)) / 4);
}

// The four indices the rule gives for a case.
void rule_indices(const rule_case &c, int out[4])
{
   for (int k = 0; k < 4; k++)
      out[k] = c.replaced & (1u << k) ? (k == 0 || k == 2 ? c.d : c.f) : CENTRE;
}

class VideoScale2xRule : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
   int id() const { return std::get<0>(GetParam()); }
   int depth() const { return std::get<1>(GetParam()); }
};

std::string blitter_depth_name(const ::testing::TestParamInfo<std::tuple<int, int>> &info)
{
   return video_test_blitter_name(std::get<0>(info.param)) + "_" + video_test_depth_name(std::get<1>(info.param));
}

// What the blitter under test draws for the fixture's centre: the 2 x 2
// block, or (des) one pixel.
void expected_block(int id, const rule_case &c, int out[4])
{
   int e[4];
   rule_indices(c, e);
   const int side[4] = {c.d, c.f, c.d, c.f};
   switch (id) {
   case BLITTER_2XSCL:
      for (int k = 0; k < 4; k++)
         out[k] = video_test_entry_color(e[k]);
      break;
   case BLITTER_SUPER_2XSCL:
      for (int k = 0; k < 4; k++)
         out[k] = c.replaced & (1u << k) ? video_test_entry_color(e[k]) : video_test_blend(CENTRE, side[k]);
      break;
   case BLITTER_DES: {
      int sum[3] = {0, 0, 0};
      for (int k = 0; k < 4; k++) {
         const RGB &p = video_palette[e[k]];
         sum[0] += _rgb_scale_6[p.r], sum[1] += _rgb_scale_6[p.g], sum[2] += _rgb_scale_6[p.b];
      }
      out[0] = video_test_color(sum[0] / 4, sum[1] / 4, sum[2] / 4);
      break;
   }
   case BLITTER_DESII: {
      // The fixture's lower-right neighbour is the background.
      const int interpolated[4] = {video_test_entry_color(CENTRE), video_test_blend(CENTRE, c.f),
                                   video_test_blend(CENTRE, c.h), video_test_blend(CENTRE, BACKGROUND)};
      for (int k = 0; k < 4; k++)
         out[k] = mix_3_1(video_test_entry_color(e[k]), interpolated[k]);
      break;
   }
   }
}

} // namespace

TEST_P(VideoScale2xRule, CentreOfEachFixture)
{
   VideoScreen screen(depth(), 640, 480, id());
   ASSERT_TRUE(screen.ok);
   video_set_palette(video_test_palette());
   const int factor = id() == BLITTER_DES ? 1 : 2;
   for (const rule_case &c : rule_cases) {
      SCOPED_TRACE(c.what);
      put_fixture(c);
      video_test_blit();
      int expected[4];
      expected_block(id(), c, expected);
      for (int k = 0; k < factor * factor; k++)
         EXPECT_EQ(block_pixel(factor, CX, CY, k & 1, k >> 1), expected[k]) << "sub-pixel " << k;
   }
}

INSTANTIATE_TEST_SUITE_P(Blitters, VideoScale2xRule,
                         ::testing::Combine(::testing::Values(BLITTER_2XSCL, BLITTER_SUPER_2XSCL, BLITTER_DES,
                                                              BLITTER_DESII),
                                            ::testing::ValuesIn(video_test_depths)),
                         blitter_depth_name);

// ---------------------------------------------------------------- interpolation

class VideoInterpolated : public ::testing::TestWithParam<int> {};

std::string depth_name(const ::testing::TestParamInfo<int> &info) { return video_test_depth_name(info.param); }

// Around the centre, row by row: above-left, above, above-right, left, the
// centre, right, below-left, below, below-right.
const int around[3][3] = {{3, 4, 5}, {6, CENTRE, 8}, {9, 13, 14}};

void put_around(void)
{
   clear_to_color(video_buffer, BACKGROUND);
   for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++)
         putpixel(video_buffer, CX + c - 1, CY + r - 1, around[r][c]);
}

TEST_P(VideoInterpolated, TwoTimesBlock)
{
   VideoScreen screen(GetParam(), 640, 480, BLITTER_INTERPOLATED_2X);
   video_set_palette(video_test_palette());
   put_around();
   video_test_blit();
   EXPECT_EQ(block_pixel(2, CX, CY, 0, 0), video_test_entry_color(CENTRE));
   EXPECT_EQ(block_pixel(2, CX, CY, 1, 0), video_test_blend(CENTRE, around[1][2]));
   EXPECT_EQ(block_pixel(2, CX, CY, 0, 1), video_test_blend(CENTRE, around[2][1]));
   EXPECT_EQ(block_pixel(2, CX, CY, 1, 1), video_test_blend(CENTRE, around[2][2]));
}

TEST_P(VideoInterpolated, ThreeTimesBlock)
{
   VideoScreen screen(GetParam(), 768, 720, BLITTER_INTERPOLATED_3X);
   video_set_palette(video_test_palette());
   put_around();
   video_test_blit();
   for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++) {
         const int expected = r == 1 && c == 1 ? video_test_entry_color(CENTRE) : video_test_blend(CENTRE, around[r][c]);
         EXPECT_EQ(block_pixel(3, CX, CY, c, r), expected) << "row " << r << " column " << c;
      }
}

INSTANTIATE_TEST_SUITE_P(Depths, VideoInterpolated, ::testing::ValuesIn(video_test_depths), depth_name);

// ---------------------------------------------------------------- a flat white frame

namespace {

// One component's level at a picture pixel (all three are equal on white).
int level(int x, int y)
{
   const int c = getpixel(video_screen_buffer, video_blit_x + x, video_blit_y + y);
   EXPECT_TRUE(getr(c) == getg(c) && getg(c) == getb(c)) << x << "," << y;
   return getr(c);
}

struct WhiteScreen {
   WhiteScreen(int id, int width = 1024, int height = 960) : screen(32, width, height, id)
   {
      video_set_palette(video_test_palette());
      clear_to_color(video_buffer, WHITE);
      video_test_blit();
   }
   VideoScreen screen;
};

} // namespace

// The rule's outermost corner sub-pixels take the neighbours outside the
// frame, index 0; so does super 2xSCL's blend at the left and right edges.
TEST(VideoFlatWhite, TwoXSclCornersAndEdges)
{
   {
      WhiteScreen white(BLITTER_2XSCL);
      for (int y : {0, 479})
         for (int x : {0, 511})
            EXPECT_EQ(level(x, y), 0) << x << "," << y;
      EXPECT_EQ(level(1, 0), 255);
      EXPECT_EQ(level(0, 1), 255);
      EXPECT_EQ(level(200, 200), 255);
   }
   {
      WhiteScreen white(BLITTER_SUPER_2XSCL);
      for (int y : {0, 479})
         for (int x : {0, 511})
            EXPECT_EQ(level(x, y), 0) << x << "," << y;
      EXPECT_EQ(level(200, 200), 252) << "white blended with itself: four times 63";
      EXPECT_EQ(level(10, 0), 252) << "the blend is horizontal: the top row keeps white";
      EXPECT_EQ(level(0, 1), 189) << "left edge: a quarter toward entry 0";
      EXPECT_EQ(level(511, 240), 189) << "right edge";
      EXPECT_EQ(level(1, 240), 252);
   }
}

TEST(VideoFlatWhite, UltraDrawsWhatSuperDraws)
{
   for (int depth : {16, 32}) {
      SCOPED_TRACE(depth);
      BITMAP *pictures[3];
      const int ids[3] = {BLITTER_SUPER_2XSCL, BLITTER_ULTRA_2XSCL, BLITTER_2XSCL};
      for (int k = 0; k < 3; k++) {
         VideoScreen screen(depth, 512, 480, ids[k]);
         video_test_pattern(video_buffer);
         video_test_blit();
         pictures[k] = create_bitmap(512, 480);
         blit(video_screen_buffer, pictures[k], 0, 0, 0, 0, 512, 480);
      }
      int differ_ultra = 0, differ_plain = 0;
      for (int y = 0; y < 480; y++)
         for (int x = 0; x < 512; x++) {
            differ_ultra += getpixel(pictures[0], x, y) != getpixel(pictures[1], x, y);
            differ_plain += getpixel(pictures[0], x, y) != getpixel(pictures[2], x, y);
         }
      EXPECT_EQ(differ_ultra, 0);
      EXPECT_GT(differ_plain, 1000);
      for (BITMAP *p : pictures)
         destroy_bitmap(p);
   }
}

TEST(VideoFlatWhite, DesAveragesTheRulesSubPixels)
{
   {
      WhiteScreen white(BLITTER_DES);
      EXPECT_EQ(level(100, 100), 255);
      // One of the corner pixel's four sub-pixels is entry 0.
      for (int y : {0, 239})
         for (int x : {0, 255})
            EXPECT_EQ(level(x, y), 191) << x << "," << y;
      EXPECT_EQ(level(1, 0), 255);
   }
   {
      WhiteScreen white(BLITTER_DESII);
      EXPECT_EQ(level(200, 200), 255) << "top-left: white mixed with white";
      EXPECT_EQ(level(201, 200), 254) << "three parts 255, one part the blend 252";
      EXPECT_EQ(level(511, 200), 238) << "right edge: the blend toward entry 0 is 189";
      EXPECT_EQ(level(200, 479), 238) << "bottom edge";
      EXPECT_EQ(level(510, 201), 254);
   }
}

TEST(VideoFlatWhite, InterpolatedEdgesBlendTowardEntryZero)
{
   {
      WhiteScreen white(BLITTER_INTERPOLATED_2X);
      EXPECT_EQ(level(0, 0), 255);
      EXPECT_EQ(level(1, 0), 252);
      EXPECT_EQ(level(0, 1), 252);
      EXPECT_EQ(level(200, 200), 255);
      EXPECT_EQ(level(201, 201), 252);
      EXPECT_EQ(level(511, 100), 189);
      EXPECT_EQ(level(100, 479), 189);
      EXPECT_EQ(level(511, 479), 189);
   }
   {
      WhiteScreen white(BLITTER_INTERPOLATED_3X);
      EXPECT_EQ(level(301, 301), 255) << "centre sub-pixel";
      EXPECT_EQ(level(300, 300), 252);
      for (int x : {0, 1, 2, 300, 765, 766, 767})
         EXPECT_EQ(level(x, 0), 189) << "top ring, column " << x;
      for (int y : {0, 100, 719})
         EXPECT_EQ(level(0, y), 189) << "left ring, row " << y;
      EXPECT_EQ(level(767, 719), 189);
      EXPECT_EQ(level(1, 1), 255);
   }
}
