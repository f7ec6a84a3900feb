// The frame the enlargers share: colour tables, similarity, blends, edge
// replication, block placement, and the example pictures worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "hq/hq_frame.h"
#include "hq_reference.h"

using hqref::rgb;
using hqref::SCALES;

namespace {

const uint16_t WHITE = 0xFFFF, BLACK = 0x0000, RED = 0xF800;
// WHITE after widening: 31 * 8 = 248 (F8) for red and blue, 63 * 4 = 252 (FC) for green.
const uint32_t WHITE_RGB = 0xF8FCF8;

// Nothing is masked, so red and blue must be within 0 to 31 and green within 0 to 63, or a field
// spills into its neighbour. For example (12, 24, 12) gives 0x630C.
uint16_t rgb565(int red, int green, int blue)
{
   return uint16_t(red << 11 | green << 5 | blue);
}

// One entry for each 16-bit value, so any pixel can be used as an index. Both vectors have their
// full size before the constructor body runs, which is why their data can be handed over for
// filling.
struct tables {
   std::vector<uint32_t> rgb_table = std::vector<uint32_t>(65536);
   std::vector<uint32_t> yuv_table = std::vector<uint32_t>(65536);
   tables() { hq_build_tables(rgb_table.data(), yuv_table.data()); }
};

// Filled on the first call and shared by the tests after that; it is const, so no test can disturb
// another through it.
const tables &built()
{
   static const tables t;
   return t;
}

// White works out as Y = 62 + 63 + 62 = 187, U = 128 + 62 - 62 = 128 and V = 128 - 31 + 63 - 31 =
// 129.
TEST(HqColourTables, KnownValues)
{
   const tables &t = built();
   EXPECT_EQ(t.rgb_table[0xFFFF], rgb(248, 252, 248));
   EXPECT_EQ(t.rgb_table[0xF800], rgb(248, 0, 0));
   EXPECT_EQ(t.rgb_table[0x07E0], rgb(0, 252, 0));
   EXPECT_EQ(t.rgb_table[0x001F], rgb(0, 0, 248));
   EXPECT_EQ(t.yuv_table[0x0000], uint32_t(0 << 16 | 128 << 8 | 128));
   EXPECT_EQ(t.yuv_table[0xFFFF], uint32_t(187 << 16 | 128 << 8 | 129));
}

// Y = 2R + G + 2B, U = 128 + 2R - 2B, V = 128 - R + G - B in the fields of
// the RGB565 value; colours keep their low bits clear.
TEST(HqColourTables, EveryValue)
{
   const tables &t = built();
   // The offset of 128 keeps U within 66 to 190 and V within 66 to 191, and Y ends at 187, so each
   // fits its own byte and none borrows from the next.
   for (int v = 0; v < 65536; v++) {
      int red = v >> 11, green = (v >> 5) & 63, blue = v & 31;
      uint32_t yuv = t.yuv_table[v];
      // The shift is not masked, so this also requires the top byte of the entry to be zero.
      ASSERT_EQ(int(yuv >> 16), 2 * red + green + 2 * blue) << v;
      ASSERT_EQ(int(yuv >> 8 & 255), 128 + 2 * red - 2 * blue) << v;
      ASSERT_EQ(int(yuv & 255), 128 - red + green - blue) << v;
      ASSERT_EQ(t.rgb_table[v], rgb(red * 8, green * 4, blue * 8)) << v;
   }
}

bool table_differs(uint16_t a, uint16_t b)
{
   return hq_yuv_differ(built().yuv_table[a], built().yuv_table[b]);
}

// The limits themselves still count as similar: 48 for Y and 6 for V. U moves in steps of 2, so it
// is tried at 6 and 8, on either side of its limit of 7.
TEST(HqSimilarity, Boundaries)
{
   struct { uint16_t value; bool differs; } cases[] = {
      { 0x0003, false },              // Y 6, U 6, V 3 apart
      { 0x0004, true },               // U 8 apart
      { 0x00C0, false },              // V exactly 6 apart
      { 0x00E0, true },               // V 7 apart
      { rgb565(8, 16, 8), false },    // Y exactly 48 apart
      { rgb565(8, 17, 8), true },     // Y 49 apart
   };
   for (auto c : cases) {
      // Both orders are tried because the result must not depend on which of the two values is
      // larger.
      EXPECT_EQ(table_differs(BLACK, c.value), c.differs) << std::hex << c.value;
      EXPECT_EQ(table_differs(c.value, BLACK), c.differs) << std::hex << c.value;
   }
   EXPECT_TRUE(table_differs(RED, BLACK)); // Y 62 apart
   EXPECT_FALSE(table_differs(WHITE, WHITE));
}

TEST(HqSimilarity, AgreesWithTheChannelFormulas)
{
   std::mt19937 random(12);
   // Three pairs in four move red and blue by at most 4 and green by at most 8. That shifts U and
   // V by at most 16, across their limits, but Y by at most 24, below its limit of 48. The fully
   // random quarter is what exercises Y.
   for (int i = 0; i < 200000; i++) {
      uint16_t a = uint16_t(random());
      // Mostly near neighbours of a, where the thresholds decide.
      uint16_t b = i % 4 == 0 ? uint16_t(random())
                              : rgb565(std::clamp((a >> 11) + int(random() % 9) - 4, 0, 31),
                                       std::clamp(((a >> 5) & 63) + int(random() % 17) - 8, 0, 63),
                                       std::clamp((a & 31) + int(random() % 9) - 4, 0, 31));
      ASSERT_EQ(table_differs(a, b), hqref::differs(a, b)) << std::hex << a << " " << b;
   }
}

// The weights are a template argument, so hq_parse_blend() must yield them at compile time. The
// array has ten slots so that pixel numbers 1 to 9 index it directly; slot 0 stays zero.
template <hq_weights B>
uint32_t mix(const std::array<uint32_t, 10> &c)
{
   return hq_blend<B>(c.data());
}

// With only c5 lit, each result is the centre's share of the total weight. For 5c5+3c1, 248 * 5 /
// 8 = 155 and 252 * 5 / 8 = 157.5, which becomes 157. For 2c5+7c2+7c4, green is 252 / 8 = 31.5,
// which becomes 31.
TEST(HqBlends, WhiteCentreOnBlack)
{
   std::array<uint32_t, 10> c{};
   c[5] = WHITE_RGB;
   EXPECT_EQ(mix<hq_parse_blend("3c5+c1")>(c), rgb(186, 189, 186));
   EXPECT_EQ(mix<hq_parse_blend("2c5+c2+c4")>(c), rgb(124, 126, 124));
   EXPECT_EQ(mix<hq_parse_blend("7c5+c1")>(c), rgb(217, 220, 217));
   EXPECT_EQ(mix<hq_parse_blend("5c5+3c1")>(c), rgb(155, 157, 155));
   EXPECT_EQ(mix<hq_parse_blend("2c5+7c2+7c4")>(c), rgb(31, 31, 31));
   EXPECT_EQ(mix<hq_parse_blend("14c5+c2+c4")>(c), rgb(217, 220, 217));
   EXPECT_EQ(mix<hq_parse_blend("c5")>(c), WHITE_RGB);
}

// Every weight set in use: each channel is the weighted sum divided by the
// sum of the weights, fraction dropped.
template <hq_weights B>
void check_blend(const char *text)
{
   std::mt19937 random(5);
   // The model parses the same text at run time, so B and text must be written alike in each call
   // below.
   hqref::rule model = hqref::parse(text);
   for (int i = 0; i < 2000; i++) {
      std::array<uint16_t, 10> w{};
      std::array<uint32_t, 10> c{};
      // One random value goes to both sides: w keeps the RGB565 form for the model, c the widened
      // colour for the blend.
      for (int k = 1; k <= 9; k++)
         c[k] = built().rgb_table[w[k] = uint16_t(random())];
      ASSERT_EQ(mix<B>(c), hqref::evaluate(model, w.data())) << text;
   }
}

// The pixel numbers are only examples; what counts is the set of weights. A new weight set in the
// legends of hq_reference.cpp needs its own line here.
TEST(HqBlends, EveryWeightSetPerChannel)
{
   check_blend<hq_parse_blend("c2+c4")>("c2+c4");
   check_blend<hq_parse_blend("c5+c2")>("c5+c2");
   check_blend<hq_parse_blend("c5+2c2+c4")>("c5+2c2+c4");
   check_blend<hq_parse_blend("c5+3c2")>("c5+3c2");
   check_blend<hq_parse_blend("2c5+c2+c4")>("2c5+c2+c4");
   check_blend<hq_parse_blend("3c5+c1")>("3c5+c1");
   check_blend<hq_parse_blend("5c2+3c4")>("5c2+3c4");
   check_blend<hq_parse_blend("2c5+3c2+3c4")>("2c5+3c2+3c4");
   check_blend<hq_parse_blend("5c5+2c2+c4")>("5c5+2c2+c4");
   check_blend<hq_parse_blend("5c5+3c1")>("5c5+3c1");
   check_blend<hq_parse_blend("6c5+c2+c4")>("6c5+c2+c4");
   check_blend<hq_parse_blend("7c5+c9")>("7c5+c9");
   check_blend<hq_parse_blend("14c5+c6+c8")>("14c5+c6+c8");
   check_blend<hq_parse_blend("2c5+7c2+7c4")>("2c5+7c2+7c4");
}

// Output pixel (r, c) of the block of source pixel (x, y).
uint32_t at(const std::vector<uint32_t> &out, int n, int width, int x, int y, int r, int c)
{
   // Blocks sit n rows and n columns apart in rows of n * width pixels. With n = 2 and width 5,
   // pixel (1, 0) of block (2, 2) is at 5 * 10 + 4 = 54.
   return out[size_t(n * y + r) * size_t(n * width) + size_t(n * x + c)];
}

// A one-pixel picture has only itself for neighbours, so each blend mixes equal colours and must
// give that colour back exactly.
TEST(HqEnlargers, EveryColourAlone)
{
   for (const hqref::scale &s : SCALES) {
      std::vector<uint32_t> out(size_t(s.n * s.n));
      for (int v = 0; v < 65536; v++) {
         uint16_t value = uint16_t(v);
         // The last argument is the destination pitch in bytes: n output pixels of 4 bytes each.
         s.run(&value, out.data(), 1, 1, 4 * s.n);
         for (uint32_t pixel : out)
            ASSERT_EQ(pixel, hqref::colour(value)) << s.name << " " << v;
      }
   }
}

// Equal inputs weighted and divided by the sum of the weights leave no remainder, so no rounding
// loss is allowed at any size, the thin ones included.
TEST(HqEnlargers, UniformPicturesStayUniform)
{
   const uint16_t values[] = { WHITE, BLACK, RED, 0x07E0, 0x1234, 0xBEEF };
   const int sizes[][2] = { { 1, 1 }, { 7, 5 }, { 1, 4 }, { 4, 1 }, { 16, 2 } };
   for (const hqref::scale &s : SCALES)
      for (uint16_t v : values)
         for (auto [width, height] : sizes) {
            std::vector<uint32_t> out = hqref::run(s, std::vector<uint16_t>(size_t(width * height), v), width, height);
            for (uint32_t pixel : out)
               ASSERT_EQ(pixel, hqref::colour(v)) << s.name << " " << width << "x" << height;
         }
}

// A white pixel among white, with chosen neighbours set to another colour.
std::vector<uint16_t> white_with(std::initializer_list<int> neighbours, uint16_t colour = BLACK)
{
   // Neighbours are numbered 1 to 9 row by row, so number k is at index k - 1, and 5 is the
   // centre, which the callers here leave white.
   std::vector<uint16_t> src(9, WHITE);
   for (int k : neighbours)
      src[size_t(k - 1)] = colour;
   return src;
}

void expect_centre_block(const hqref::scale &s, const std::vector<uint16_t> &src,
                         const std::vector<uint32_t> &want, const char *what)
{
   // In a 3 x 3 picture the centre has all its neighbours for real, without edge replication. Only
   // its block is checked, against want listed row by row.
   std::vector<uint32_t> out = hqref::run(s, src, 3, 3);
   for (int r = 0; r < s.n; r++)
      for (int c = 0; c < s.n; c++)
         EXPECT_EQ(at(out, s.n, 3, 1, 1, r, c), want[size_t(r * s.n + c)])
            << s.name << " " << what << " pixel (" << r << "," << c << ")";
}

TEST(HqEnlargers, WhitePixelWithBlackUpperLeftCorner)
{
   // Shares of white over black: G124 is one half, G31 one eighth and G217 seven eighths, with
   // fractions dropped.
   const uint32_t W = WHITE_RGB, K = 0, G124 = rgb(124, 126, 124), G31 = rgb(31, 31, 31), G217 = rgb(217, 220, 217);
   std::vector<uint16_t> src = white_with({ 1, 2, 4 });
   expect_centre_block(SCALES[0], src, { G124, W, W, W }, "0x0B");
   expect_centre_block(SCALES[1], src, { G31, G217, W, G217, W, W, W, W, W }, "0x0B");
   expect_centre_block(SCALES[2], src, { K, G124, W, W, G124, W, W, W, W, W, W, W, W, W, W, W }, "0x0B");

   // With the left neighbour red, 2 and 4 differ from each other: all white.
   src[3] = RED;
   // Red differs from white as black does, so the pattern remains 0x0B and only the comparison of
   // neighbours 2 and 4 has changed.
   for (const hqref::scale &s : SCALES)
      expect_centre_block(s, src, std::vector<uint32_t>(size_t(s.n * s.n), W), "0x0B, D24 differs");
}

TEST(HqEnlargers, Hq4xWhitePixelWithBlackAboveAndRight)
{
   // A is three quarters white and B one quarter. Neighbours 2 and 6 are both black and so
   // similar, which lets the black run into the block as a shallow slope: A, B, K, K in the first
   // row and A, B at the end of the second.
   const uint32_t W = WHITE_RGB, K = 0, A = rgb(186, 189, 186), B = rgb(62, 63, 62);
   expect_centre_block(SCALES[2], white_with({ 1, 2, 6 }),
                       { A, B, K, K, W, W, A, B, W, W, W, W, W, W, W, W }, "0x13");
}

TEST(HqEnlargers, Hq4xWhitePixelAboveABlackRow)
{
   // A straight edge must stay sharp. For the bottom left pixel the pattern flips to 0x07, whose
   // rule 5c5+3c4 mixes in the side neighbour, still white, and not the black one.
   expect_centre_block(SCALES[2], white_with({ 7, 8, 9 }), std::vector<uint32_t>(16, WHITE_RGB), "0xE0");
}

// A lone pixel in the middle of a 5 x 5 picture: only its own block shows
// it, and its corners blend it with the background.
TEST(HqEnlargers, LonePixel)
{
   // All eight neighbours differ from the lone pixel, so the pattern is 0xFF. The 2x corner is
   // 14c5+c2+c4: white on black gives 248 * 14 / 16 = 217, black on white 248 * 2 / 16 = 31. The
   // 3x and 4x corners are 2c5+c2+c4, one half.
   struct { int scale; uint16_t pixel, background; uint32_t corner, rest; } cases[] = {
      { 0, WHITE, BLACK, rgb(217, 220, 217), rgb(217, 220, 217) },
      { 0, BLACK, WHITE, rgb(31, 31, 31), rgb(31, 31, 31) },
      { 1, WHITE, BLACK, rgb(124, 126, 124), WHITE_RGB },
      { 1, BLACK, WHITE, rgb(124, 126, 124), 0 },
      { 2, WHITE, BLACK, rgb(124, 126, 124), WHITE_RGB },
      { 2, BLACK, WHITE, rgb(124, 126, 124), 0 },
   };
   for (auto c : cases) {
      const hqref::scale &s = SCALES[c.scale];
      std::vector<uint16_t> src(25, c.background);
      // Index 12 is row 2, column 2, so the pixel is two away from each border.
      src[12] = c.pixel;
      std::vector<uint32_t> out = hqref::run(s, src, 5, 5);
      for (int y = 0; y < 5; y++)
         for (int x = 0; x < 5; x++)
            for (int r = 0; r < s.n; r++)
               for (int col = 0; col < s.n; col++) {
                  // At 2x each of the four pixels is a corner, so the rest column decides nothing
                  // there.
                  bool corner = (r == 0 || r == s.n - 1) && (col == 0 || col == s.n - 1);
                  // The blocks around the lone pixel must show plain background: having it as a
                  // neighbour may not tint them.
                  uint32_t want = x != 2 || y != 2 ? hqref::colour(c.background) : corner ? c.corner : c.rest;
                  ASSERT_EQ(at(out, s.n, 5, x, y, r, col), want)
                     << s.name << " pixel " << std::hex << c.pixel << " block " << x << "," << y << " (" << r
                     << "," << col << ")";
               }
   }
}

TEST(HqEnlargers, BlocksLandSideBySide)
{
   // Two source pixels, pitch 16: the first block is destination pixels
   // 0, 1, 4, 5 and the second 2, 3, 6, 7.
   std::vector<uint32_t> out = hqref::run(SCALES[0], { WHITE, BLACK }, 2, 1);
   EXPECT_EQ(out, (std::vector<uint32_t>{ WHITE_RGB, WHITE_RGB, 0, 0, WHITE_RGB, WHITE_RGB, 0, 0 }));

   // Stripes three colours wide and two high, and the same turned: every
   // block is a solid copy of its source pixel.
   const uint16_t colours[3] = { WHITE, BLACK, RED };
   // Each stripe is one source pixel thick, and the picture is 3 x 2 for columns and 2 x 3 for
   // rows, so mixing up width and height would show.
   for (const hqref::scale &s : SCALES)
      for (bool columns : { true, false }) {
         int width = columns ? 3 : 2, height = columns ? 2 : 3;
         std::vector<uint16_t> src;
         for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
               src.push_back(colours[columns ? x : y]);
         std::vector<uint32_t> out = hqref::run(s, src, width, height);
         for (size_t i = 0; i < out.size(); i++) {
            // Dividing the output column and row by n gives the source pixel. With n = 2 and width
            // 3, output pixel 9 is column 3, row 1, which belongs to source pixel (1, 0).
            int x = int(i % size_t(s.n * width)) / s.n, y = int(i / size_t(s.n * width)) / s.n;
            ASSERT_EQ(out[i], hqref::colour(colours[columns ? x : y])) << s.name << " output pixel " << i;
         }
      }
}

// The palette must not be empty, since its size is the divisor.
std::vector<uint16_t> random_picture(std::mt19937 &random, size_t pixels, const std::vector<uint16_t> &palette)
{
   std::vector<uint16_t> src(pixels);
   for (uint16_t &v : src)
      v = palette[random() % palette.size()];
   return src;
}

// Colours spread around one grey, so neighbours are similar about as often
// as not, and a few far ones.
std::vector<uint16_t> near_palette(std::mt19937 &random, int size)
{
   std::vector<uint16_t> palette;
   // Each eighth colour is fully random, so a palette of 16 has two such colours and one of 6 has
   // none. The others keep red and blue within 12 to 20 and green within 24 to 40; their Y values
   // are at most 48 apart, so only U and V can make two of them differ.
   for (int i = 0; i < size; i++)
      palette.push_back(i % 8 == 7 ? uint16_t(random())
                                   : rgb565(12 + int(random() % 9), 24 + int(random() % 17), 12 + int(random() % 9)));
   return palette;
}

// Pictures one pixel wide or high take all their side neighbours from
// themselves; the buffers are exactly as large as the picture.
TEST(HqEnlargers, StripsOnePixelWideOrHigh)
{
   std::mt19937 random(3);
   std::vector<uint16_t> palette = near_palette(random, 16);
   for (const hqref::scale &s : SCALES)
      for (int length = 1; length <= 6; length++)
         for (int turn = 0; turn < 2; turn++)
            for (int trial = 0; trial < 8; trial++) {
               // Turn 0 gives a column and turn 1 a row; at length 1 both are the same single
               // pixel.
               int width = turn ? length : 1, height = turn ? 1 : length;
               std::vector<uint16_t> src = random_picture(random, size_t(length), palette);
               ASSERT_EQ(hqref::run(s, src, width, height), hqref::enlarge(s.n, src.data(), width, height))
                  << s.name << " " << width << "x" << height;
            }
}

TEST(HqEnlargers, MatchTheModelOnRandomPictures)
{
   std::mt19937 random(7);
   for (const hqref::scale &s : SCALES)
      for (int trial = 0; trial < 6; trial++) {
         // Width runs from 5 to 24 and height from 2 to 13.
         int width = 5 + int(random() % 20), height = 2 + int(random() % 12);
         // The first three trials draw on 64 colours, far ones included; the last three on 6 near
         // ones, so that equal neighbours become frequent.
         std::vector<uint16_t> palette = near_palette(random, trial < 3 ? 64 : 6);
         std::vector<uint16_t> src = random_picture(random, size_t(width * height), palette);
         ASSERT_EQ(hqref::run(s, src, width, height), hqref::enlarge(s.n, src.data(), width, height))
            << s.name << " " << width << "x" << height << " trial " << trial;
      }
}

TEST(HqEnlargers, EmptyPictureWritesNothing)
{
   const uint16_t src[4] = { WHITE, BLACK, RED, WHITE };
   for (const hqref::scale &s : SCALES)
      for (auto [width, height] : { std::pair{ 0, 2 }, std::pair{ 2, 0 }, std::pair{ 0, 0 }, std::pair{ -1, 2 }, std::pair{ 2, -3 } }) {
         // 64 entries have room for a 2 x 2 picture at 4x, so a call that ignored a zero or
         // negative size would change the marker values.
         std::vector<uint32_t> dst(64, 0xDEADBEEF);
         s.run(src, dst.data(), width, height, 4 * s.n * 2);
         EXPECT_EQ(dst, std::vector<uint32_t>(64, 0xDEADBEEF)) << s.name << " " << width << "x" << height;
      }
}

} // namespace
