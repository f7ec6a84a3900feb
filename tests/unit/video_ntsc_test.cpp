// The NTSC engine (its plain colours, flat rows in every burst phase, the
// input's high bits, repeatability) and its blitter (placement is in the
// filter tests; here the doubled rows at every depth and clipped edges).
#include <cmath>
#include <cstring>
#include <vector>

#include "video/ntsc_filter.h"
#include "video_support.h"

namespace {

const ntsc_filter &merged_table(void)
{
   static ntsc_filter table;
   static bool built = false;
   if (!built) {
      ntsc_setup setup = {};
      setup.merge_fields = 1;
      ntsc_init(&table, &setup);
      built = true;
   }
   return table;
}

unsigned rgb565(const unsigned char *rgb) { return (rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3; }

std::vector<uint16_t> render(const std::vector<unsigned char> &input, int rows, int phase = 0)
{
   std::vector<uint16_t> out(size_t(602 * rows));
   ntsc_blit(&merged_table(), input.data(), 256, phase, 602, rows, out.data(), 1204);
   return out;
}

} // namespace

// From the signal levels and the standard decoding matrix: grey levels of
// 0.40, 0.68 and 1.0 (white sums to 256, which the clamp gives as 254);
// 13, 14 and 15 black or below; $16 red and $1A green.
TEST(NtscFilter, PlainColoursOfTheTable)
{
   const struct {
      int color;
      unsigned char r, g, b;
   } cases[] = {
      {0x00, 102, 102, 102}, {0x10, 174, 174, 174}, {0x20, 254, 254, 254}, {0x30, 254, 254, 254},
      {0x0D, 0, 0, 0},       {0x0F, 0, 0, 0},       {0x3F, 0, 0, 0},       {0x16, 181, 50, 32},
      {0x1A, 13, 148, 0},    {0x2D, 79, 79, 79},
   };
   unsigned char with_table[64 * 3], palette_only[64 * 3];
   ntsc_setup setup = {};
   setup.merge_fields = 1;
   setup.palette_out = with_table;
   static ntsc_filter table;
   ntsc_init(&table, &setup);
   setup.palette_out = palette_only;
   ntsc_init(nullptr, &setup);
   EXPECT_EQ(std::memcmp(with_table, palette_only, sizeof with_table), 0);
   for (const auto &c : cases) {
      const unsigned char *rgb = with_table + 3 * c.color;
      EXPECT_EQ(rgb[0], c.r) << std::hex << c.color;
      EXPECT_EQ(rgb[1], c.g) << std::hex << c.color;
      EXPECT_EQ(rgb[2], c.b) << std::hex << c.color;
   }
}

// A flat area adds up to exactly its plain colour in each of the three burst
// phases (rows 0, 1 and 2; and starting from each phase); only the pixels
// next to the black border at the row's ends differ.
TEST(NtscFilter, FlatRowsGiveThePlainColourInEveryPhase)
{
   unsigned char plain[64 * 3];
   ntsc_setup setup = {};
   setup.merge_fields = 1;
   setup.palette_out = plain;
   ntsc_init(nullptr, &setup);
   for (int color : {0x00, 0x16, 0x1A, 0x21, 0x2D, 0x30, 0x0F, 0x38}) {
      SCOPED_TRACE(color);
      for (int phase = 0; phase < 3; phase++) {
         std::vector<uint16_t> out = render(std::vector<unsigned char>(256 * 3, (unsigned char)color), 3, phase);
         for (int row = 0; row < 3; row++)
            for (int x = 21; x < 581; x++)
               ASSERT_EQ(out[size_t(row * 602 + x)], rgb565(plain + 3 * color)) << "row " << row << " x " << x;
      }
   }
}

TEST(NtscFilter, OnlyTheLowSixBitsOfTheInputCount)
{
   std::vector<unsigned char> low(256 * 6), high(256 * 6);
   for (size_t i = 0; i < low.size(); i++) {
      low[i] = (unsigned char)((i * 37 + i / 256) % 64);
      high[i] = (unsigned char)(low[i] | (i % 3 == 0 ? 0x40 : i % 3 == 1 ? 0x80 : 0xC0));
   }
   EXPECT_EQ(render(low, 6), render(high, 6));
   EXPECT_EQ(render(low, 6), render(low, 6)) << "the same input twice";
}

namespace {

// A packed value's three fields as signed numbers.
struct fields {
   int r, g, b;
};
fields unpack(uint32_t packed)
{
   const uint32_t w = packed + 0x40100400;
   return {int((w >> 21) & 1023) - 512, int((w >> 11) & 1023) - 512, int((w >> 1) & 1023) - 512};
}

// One table entry worked out again from the signal model, in double
// precision: colour n, burst phase k, sample position a, entry e of the 14.
fields model_entry(int n, int k, int a, int e)
{
   const int hue = n & 15, level = (n >> 4) & 3;
   const double lows[4] = {-0.12, 0.0, 0.31, 0.72}, highs[4] = {0.40, 0.68, 1.0, 1.0};
   double low = lows[level], high = highs[level];
   if (hue == 0)
      low = high;
   else if (hue == 13)
      high = low;
   else if (hue >= 14)
      low = high = 0.0;
   const double Y = (low + high) / 2 * 4096, amplitude = (high - low) * 2048;
   const double I = std::sin((hue - 3) * M_PI / 6) * amplitude, Q = std::cos((hue - 3) * M_PI / 6) * amplitude;
   const double sk[3] = {0, -0.866025, 0.866025}, ck[3] = {1, -0.5, -0.5};
   const double Ik = I * ck[k] - Q * sk[k], Qk = I * sk[k] + Q * ck[k];

   // The decoding matrix turned by -15 degrees, then by the burst.
   const double iq[3][2] = {{0.956, 0.621}, {-0.272, -0.647}, {-1.105, 1.702}};
   const double turn = -M_PI / 12;
   double m[3][2];
   for (int ch = 0; ch < 3; ch++) {
      const double mi = iq[ch][0] * std::cos(turn) - iq[ch][1] * std::sin(turn);
      const double mq = iq[ch][0] * std::sin(turn) + iq[ch][1] * std::cos(turn);
      m[ch][0] = mi * ck[k] - mq * sk[k];
      m[ch][1] = mi * sk[k] + mq * ck[k];
   }

   double kernel[40] = {};
   for (int j = -6; j <= 6; j++)
      kernel[20 + j] = std::exp(-0.040625 * j * j);
   for (int p = 0; p < 4; p++) {
      double sum = 0;
      for (int t = p; t < 40; t += 4)
         sum += kernel[t];
      for (int t = p; t < 40; t += 4)
         kernel[t] *= 0.5 / sum;
   }

   const double patterns[3][4] = {
      {Y + Ik, Y + Qk, (Ik - Y) * 2 / 3, 0},
      {(Ik - Y) / 3, Qk - Y, Y + Ik, (Y + Qk) / 3},
      {0, (Y + Qk) * 2 / 3, Ik - Y, Qk - Y},
   };
   double S[20] = {};
   for (int t = 0; t < 4; t++)
      S[6 + 2 * a + t] = patterns[a][t];
   // Decoded triples at positions 6 to 25 of 32.
   double triple[32][3] = {};
   for (int n2 = 0; n2 < 20; n2++) {
      double even = 0, odd = 0;
      for (int s = 0; s < 20; s++)
         (s % 2 ? odd : even) += kernel[20 + n2 - s] * S[s];
      const double luma = n2 % 4 == 0 ? even - S[n2] : n2 % 4 == 1 ? odd - S[n2] : n2 % 4 == 2 ? S[n2] - even : S[n2] - odd;
      for (int ch = 0; ch < 3; ch++)
         triple[6 + n2][ch] = std::trunc(m[ch][0] * even + luma + m[ch][1] * odd);
   }
   // Entry e is rescaled pixel 5 + 2a + e: group g, step t of 8 samples to 7.
   const int pixel = 5 + 2 * a + e, g = pixel / 7, t = pixel % 7;
   int out[3];
   for (int ch = 0; ch < 3; ch++) {
      const double v = (triple[8 * g + t][ch] * (7 - t) + triple[8 * g + t + 1][ch] * (t + 1)) / 8;
      out[ch] = (int)std::floor((std::floor(v) + 8) / 16);
   }
   return {out[0], out[1], out[2]};
}

} // namespace

// The entries that neither the field merge nor the flat-area correction
// touch (no merge; entries 7 to 41) against the signal model, within one
// step of rounding.
TEST(NtscFilter, TableEntriesFollowTheSignalModel)
{
   static ntsc_filter table;
   ntsc_setup setup = {};
   ntsc_init(&table, &setup);
   int checked = 0;
   for (int n : {0x00, 0x06, 0x11, 0x16, 0x1A, 0x2C, 0x30, 0x3D})
      for (int k = 0; k < 3; k++)
         for (int e = 7; e < 42; e++) {
            const fields got = unpack(table.table[n * 128 + k * 42 + e]);
            const fields want = model_entry(n, k, e / 14, e % 14);
            ASSERT_LE(std::abs(got.r - want.r), 1) << "colour " << n << " phase " << k << " entry " << e;
            ASSERT_LE(std::abs(got.g - want.g), 1) << "colour " << n << " phase " << k << " entry " << e;
            ASSERT_LE(std::abs(got.b - want.b), 1) << "colour " << n << " phase " << k << " entry " << e;
            checked += std::abs(want.r) + std::abs(want.g) + std::abs(want.b) > 2;
         }
   EXPECT_GT(checked, 400) << "entries that carry something";
}

// With the fields merged, each phase's entries are the field-wise means
// (rounded down) of two phases' own: 0 and 1, 1 and 2, 2 and 0. (Entries 0
// to 6 are then made up for flat areas, so they are left out here.)
TEST(NtscFilter, MergedFieldsArePairwiseMeansOfThePhases)
{
   static ntsc_filter own, merged;
   ntsc_setup setup = {};
   ntsc_init(&own, &setup);
   setup.merge_fields = 1;
   ntsc_init(&merged, &setup);
   auto mean = [](int p, int q) { return (int)std::floor((p + q) / 2.0); };
   for (int n = 0; n < 64; n++)
      for (int k = 0; k < 3; k++)
         for (int e = 7; e < 42; e++) {
            const fields p = unpack(own.table[n * 128 + k * 42 + e]);
            const fields q = unpack(own.table[n * 128 + (k + 1) % 3 * 42 + e]);
            const fields m = unpack(merged.table[n * 128 + k * 42 + e]);
            ASSERT_EQ(m.r, mean(p.r, q.r)) << "colour " << n << " phase " << k << " entry " << e;
            ASSERT_EQ(m.g, mean(p.g, q.g)) << "colour " << n << " phase " << k << " entry " << e;
            ASSERT_EQ(m.b, mean(p.b, q.b)) << "colour " << n << " phase " << k << " entry " << e;
         }
}

// ---------------------------------------------------------------- the blitter

namespace {

class VideoNtsc : public ::testing::TestWithParam<int> {};

std::string depth_name(const ::testing::TestParamInfo<int> &info) { return video_test_depth_name(info.param); }

// An engine pixel on the screen: fields widened to 8 bits.
struct wide {
   int r, g, b;
};
wide widen(uint16_t p) { return {(p >> 11) * 8, ((p >> 5) & 63) * 4, (p & 31) * 8}; }

} // namespace

// Row 2i is engine row i, row 2i + 1 the mean of rows i and i + 1, the last
// row a copy; every pixel at the depth's own value for that colour.
TEST_P(VideoNtsc, RowsDoubledWithTheirMeans)
{
   VideoScreen screen(GetParam(), 640, 480, BLITTER_NTSC);
   ASSERT_TRUE(screen.ok);
   video_test_pattern(video_buffer);
   video_test_blit();
   std::vector<unsigned char> indices(256 * 240);
   for (int y = 0; y < 240; y++)
      for (int x = 0; x < 256; x++)
         indices[size_t(y * 256 + x)] = (unsigned char)(getpixel(video_buffer, x, y) - 1);
   const std::vector<uint16_t> rows = render(indices, 240);
   int wrong = 0;
   for (int i = 0; i < 240; i++)
      for (int j = 0; j < 602; j++) {
         const wide a = widen(rows[size_t(i * 602 + j)]);
         const wide b = widen(rows[size_t((i + 1 < 240 ? i + 1 : i) * 602 + j)]);
         wrong += getpixel(video_screen_buffer, 19 + j, 2 * i) != video_test_color(a.r, a.g, a.b);
         wrong += getpixel(video_screen_buffer, 19 + j, 2 * i + 1) !=
                  video_test_color((a.r + b.r) >> 1, (a.g + b.g) >> 1, (a.b + b.b) >> 1);
      }
   EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, VideoNtsc, ::testing::ValuesIn(video_test_depths), depth_name);

TEST(VideoNtscFrame, ClippedEdgesShowColour63AndFramesRepeat)
{
   VideoScreen screen(32, 602, 480, BLITTER_NTSC);
   video_test_pattern(video_buffer);
   rectfill(video_buffer, 0, 0, 12, 239, 0);
   video_test_blit();
   BITMAP *clipped = create_bitmap(602, 480);
   blit(video_screen_buffer, clipped, 0, 0, 0, 0, 602, 480);
   video_test_blit();
   int changed = 0;
   for (int y = 0; y < 480; y++)
      for (int x = 0; x < 602; x++)
         changed += getpixel(video_screen_buffer, x, y) != getpixel(clipped, x, y);
   EXPECT_EQ(changed, 0) << "the same frame twice";

   rectfill(video_buffer, 0, 0, 12, 239, 64);
   video_test_blit();
   for (int y = 0; y < 480; y++)
      for (int x = 0; x < 602; x++)
         changed += getpixel(video_screen_buffer, x, y) != getpixel(clipped, x, y);
   EXPECT_EQ(changed, 0) << "value 0 draws as colour 63 (frame value 64)";
   destroy_bitmap(clipped);
}
