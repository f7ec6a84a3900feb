// The enlargers against the rule tables: every pattern with every outcome of
// the pairs it may test, blocks worked out by hand, and the tables themselves.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

#include "hq_reference.h"

using hqref::SCALES;

namespace {

uint16_t rgb565(int red, int green, int blue)
{
   return uint16_t(red << 11 | green << 5 | blue);
}

// Pairs in the order D24, D26, D48, D68.
const int PAIR_A[4] = { 2, 2, 4, 6 };
const int PAIR_B[4] = { 4, 6, 8, 8 };
const int BIT_NEIGHBOUR[8] = { 1, 2, 3, 4, 6, 7, 8, 9 };

// Builds 3 x 3 pictures whose centre has a chosen pattern and chosen
// outcomes of the pairs among its differing edge neighbours. All nine
// colours are distinct, so a blend naming the wrong neighbour shows.
class neighbourhoods {
public:
   neighbourhoods()
   {
      // Similar to the centre, unequal to it and to each other.
      for (int dr = -1; dr <= 1 && similar.size() < 10; dr++)
         for (int dg = -3; dg <= 3 && similar.size() < 10; dg += 2)
            for (int db = -1; db <= 1 && similar.size() < 10; db++) {
               uint16_t v = rgb565(16 + dr, 32 + dg, 16 + db);
               if (v != centre && !hqref::differs(centre, v))
                  similar.push_back(v);
            }
      // Differing corners, far off in U.
      for (int g = 0; g < 4; g++)
         corners.push_back(rgb565(0, 8 * g, 31));
      // The edge neighbours that differ sit on a line of colours that all
      // differ from the centre and are similar exactly when close on it.
      for (int outcome = 0; outcome < 16; outcome++)
         placements[outcome] = place(outcome);
   }

   // Neighbourhood w[1..9] for a pattern and an outcome (bit i set: pair i
   // differs) of the pairs whose both ends differ from the centre.
   std::array<uint16_t, 10> make(int pattern, int outcome) const
   {
      std::array<uint16_t, 10> w{};
      w[5] = centre;
      int corner = 0;
      for (int bit = 0; bit < 8; bit++) {
         int k = BIT_NEIGHBOUR[bit];
         if (!(pattern >> bit & 1))
            w[k] = similar[bit];
         else if (k % 2 == 1)
            w[k] = corners[corner++];
         else
            w[k] = line(placements[outcome][k / 2 - 1]);
      }
      return w;
   }

   static int active_pairs(int pattern)
   {
      auto set = [&](int k) {
         for (int bit = 0; bit < 8; bit++)
            if (BIT_NEIGHBOUR[bit] == k)
               return (pattern >> bit & 1) != 0;
         return false;
      };
      int active = 0;
      for (int i = 0; i < 4; i++)
         if (set(PAIR_A[i]) && set(PAIR_B[i]))
            active |= 1 << i;
      return active;
   }

private:
   const uint16_t centre = rgb565(16, 32, 16);
   std::vector<uint16_t> similar, corners;
   std::array<std::array<int, 4>, 16> placements{}; // positions of 2, 4, 6, 8

   static uint16_t line(int b) { return rgb565(b + 8, 2 * b + 8, b); }

   static std::array<int, 4> place(int outcome)
   {
      for (int b2 = 0; b2 < 24; b2++)
         for (int b4 = 0; b4 < 24; b4++)
            for (int b6 = 0; b6 < 24; b6++)
               for (int b8 = 0; b8 < 24; b8++) {
                  std::array<int, 4> at = { b2, b4, b6, b8 };
                  std::set<int> distinct(at.begin(), at.end());
                  if (distinct.size() != 4)
                     continue;
                  bool fits = true;
                  for (int i = 0; i < 4 && fits; i++)
                     fits = hqref::differs(line(at[PAIR_A[i] / 2 - 1]), line(at[PAIR_B[i] / 2 - 1])) ==
                            bool(outcome >> i & 1);
                  if (fits)
                     return at;
               }
      throw std::logic_error("no placement");
   }
};

const neighbourhoods &builder()
{
   static const neighbourhoods instance;
   return instance;
}

std::vector<uint16_t> picture(const std::array<uint16_t, 10> &w)
{
   return std::vector<uint16_t>(w.begin() + 1, w.end());
}

// Output pixel (r, c) of the centre block of a 3 x 3 picture.
uint32_t centre_pixel(const std::vector<uint32_t> &out, int n, int r, int c)
{
   return out[size_t(n + r) * size_t(3 * n) + size_t(n + c)];
}

class HqEveryPattern : public testing::TestWithParam<int> {};

// For each of the 256 patterns and every outcome of the pairs that it could
// test, the whole 3 x 3 picture (the centre block and the eight border
// blocks with their replicated edges) matches the model bit for bit.
TEST_P(HqEveryPattern, MatchesTheRuleTablesForEveryOutcome)
{
   const hqref::scale &s = SCALES[GetParam()];
   int cases = 0, failures = 0;
   for (int pattern = 0; pattern < 256 && failures < 5; pattern++) {
      int active = neighbourhoods::active_pairs(pattern);
      for (int outcome = 0; outcome < 16 && failures < 5; outcome++) {
         if (outcome & ~active)
            continue;
         std::array<uint16_t, 10> w = builder().make(pattern, outcome);
         ASSERT_EQ(hqref::pattern_of(w.data()), pattern);
         for (int i = 0; i < 4; i++) {
            if (active >> i & 1) {
               ASSERT_EQ(hqref::differs(w[PAIR_A[i]], w[PAIR_B[i]]), bool(outcome >> i & 1));
            }
         }

         std::vector<uint16_t> src = picture(w);
         std::vector<uint32_t> got = hqref::run(s, src, 3, 3);
         std::vector<uint32_t> want = hqref::enlarge(s.n, src.data(), 3, 3);
         cases++;
         for (size_t i = 0; i < want.size(); i++) {
            if (got[i] == want[i])
               continue;
            int row = int(i) / (3 * s.n), col = int(i) % (3 * s.n);
            std::string rule = row / s.n == 1 && col / s.n == 1
                                  ? hqref::describe(hqref::rule_at(s.n, row - s.n, col - s.n, pattern))
                                  : "(border block)";
            ADD_FAILURE() << s.name << " pattern 0x" << std::hex << pattern << " outcome " << outcome
                          << " output row " << std::dec << row << " column " << col << " rule " << rule
                          << ": got " << std::hex << got[i] << ", want " << want[i];
            failures++;
            break;
         }
      }
   }
   EXPECT_GT(cases, 256);
}

INSTANTIATE_TEST_SUITE_P(Scales, HqEveryPattern, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int> &info) { return SCALES[info.param].name; });

// Blocks worked out by hand, rule by rule, row by row; an empty text
// leaves that pixel unchecked.
struct worked_block {
   int n;
   int pattern;
   std::vector<const char *> rules;
};

const worked_block WORKED_BLOCKS[] = {
   { 2, 0x00, { "2c5+c2+c4", "2c5+c2+c6", "2c5+c4+c8", "2c5+c6+c8" } },
   { 2, 0x0B, { "D24 ? c5 : 2c5+c2+c4", "2c5+c3+c6", "2c5+c7+c8", "2c5+c6+c8" } },
   { 2, 0xE0, { "2c5+c2+c4", "2c5+c2+c6", "3c5+c4", "3c5+c6" } },
   { 2, 0xFF, { "D24 ? c5 : 14c5+c2+c4", "D26 ? c5 : 14c5+c2+c6", "D48 ? c5 : 14c5+c4+c8", "D68 ? c5 : 14c5+c6+c8" } },
   { 2, 0x13, { "D26 ? 3c5+c4 : 5c5+2c2+c4", "D26 ? 3c5+c3 : 2c5+3c2+3c6", "2c5+c4+c8", "2c5+c8+c9" } },
   { 2, 80, { "", "", "", "D68 ? 3c5+c9 : 2c5+c6+c8" } },

   { 3, 0x00, {
      "2c5+c2+c4", "3c5+c2", "2c5+c2+c6",
      "3c5+c4", "c5", "3c5+c6",
      "2c5+c4+c8", "3c5+c8", "2c5+c6+c8",
   } },
   { 3, 0x0B, {
      "D24 ? c5 : 2c5+7c2+7c4", "D24 ? c5 : 7c5+c2", "3c5+c3",
      "D24 ? c5 : 7c5+c4", "c5", "3c5+c6",
      "3c5+c7", "3c5+c8", "2c5+c6+c8",
   } },
   { 3, 0xE0, {
      "2c5+c2+c4", "3c5+c2", "2c5+c2+c6",
      "3c5+c4", "c5", "3c5+c6",
      "3c5+c4", "c5", "3c5+c6",
   } },
   { 3, 0xFF, {
      "D24 ? c5 : 2c5+c2+c4", "c5", "D26 ? c5 : 2c5+c2+c6",
      "c5", "c5", "c5",
      "D48 ? c5 : 2c5+c4+c8", "c5", "D68 ? c5 : 2c5+c6+c8",
   } },
   { 3, 0x13, {
      "D26 ? 3c5+c4 : 2c5+c2+c4", "D26 ? c5 : c5+3c2", "D26 ? 3c5+c3 : c2+c6",
      "3c5+c4", "c5", "D26 ? c5 : 3c5+c6",
      "2c5+c4+c8", "3c5+c8", "3c5+c9",
   } },

   { 4, 0x00, {
      "2c5+c2+c4", "5c5+2c2+c4", "5c5+2c2+c6", "2c5+c2+c6",
      "5c5+2c4+c2", "6c5+c2+c4", "6c5+c2+c6", "5c5+2c6+c2",
      "5c5+2c4+c8", "6c5+c4+c8", "6c5+c6+c8", "5c5+2c6+c8",
      "2c5+c4+c8", "5c5+2c8+c4", "5c5+2c8+c6", "2c5+c6+c8",
   } },
   { 4, 0x0B, {
      "D24 ? c5 : c2+c4", "D24 ? c5 : c5+c2", "3c5+c3", "5c5+3c3",
      "D24 ? c5 : c5+c4", "c5", "7c5+c3", "5c5+2c6+c3",
      "3c5+c7", "7c5+c7", "6c5+c6+c8", "5c5+2c6+c8",
      "5c5+3c7", "5c5+2c8+c7", "5c5+2c8+c6", "2c5+c6+c8",
   } },
   { 4, 0xE0, {
      "2c5+c2+c4", "5c5+2c2+c4", "5c5+2c2+c6", "2c5+c2+c6",
      "5c5+2c4+c2", "6c5+c2+c4", "6c5+c2+c6", "5c5+2c6+c2",
      "5c5+3c4", "7c5+c4", "7c5+c6", "5c5+3c6",
      "5c5+3c4", "7c5+c4", "7c5+c6", "5c5+3c6",
   } },
   { 4, 0xFF, {
      "D24 ? c5 : 2c5+c2+c4", "c5", "c5", "D26 ? c5 : 2c5+c2+c6",
      "c5", "c5", "c5", "c5",
      "c5", "c5", "c5", "c5",
      "D48 ? c5 : 2c5+c4+c8", "c5", "c5", "D68 ? c5 : 2c5+c6+c8",
   } },
   { 4, 0x13, {
      "D26 ? 5c5+3c4 : 3c5+c2", "D26 ? 7c5+c4 : c5+3c2", "D26 ? 3c5+c3 : 5c2+3c6", "D26 ? 5c5+3c3 : c2+c6",
      "5c5+3c4", "7c5+c4", "D26 ? 7c5+c3 : 6c5+c2+c6", "D26 ? 3c5+c3 : c5+2c6+c2",
      "5c5+2c4+c8", "6c5+c4+c8", "7c5+c9", "3c5+c9",
      "2c5+c4+c8", "5c5+2c8+c4", "5c5+2c8+c9", "5c5+3c9",
   } },
};

TEST(HqWorkedBlocks, EnlargersWriteThemForEveryOutcome)
{
   for (const worked_block &block : WORKED_BLOCKS) {
      const hqref::scale &s = SCALES[block.n - 2];
      ASSERT_EQ(block.rules.size(), size_t(block.n * block.n));
      int active = neighbourhoods::active_pairs(block.pattern);
      for (int outcome = 0; outcome < 16; outcome++) {
         if (outcome & ~active)
            continue;
         std::array<uint16_t, 10> w = builder().make(block.pattern, outcome);
         std::vector<uint32_t> got = hqref::run(s, picture(w), 3, 3);
         for (int i = 0; i < block.n * block.n; i++) {
            if (!*block.rules[i])
               continue;
            int r = i / block.n, c = i % block.n;
            EXPECT_EQ(centre_pixel(got, block.n, r, c), hqref::evaluate(hqref::parse(block.rules[i]), w.data()))
               << s.name << " pattern 0x" << std::hex << block.pattern << " outcome " << outcome << " pixel ("
               << r << "," << c << ") " << block.rules[i];
            // The model derives the same rule by mirroring.
            EXPECT_EQ(hqref::describe(hqref::rule_at(block.n, r, c, block.pattern)),
                      hqref::describe(hqref::parse(block.rules[i])))
               << s.name << " pattern 0x" << std::hex << block.pattern << " pixel (" << r << "," << c << ")";
         }
      }
   }
}

TEST(HqWorkedBlocks, MirroredPatternsOfTheWorkedExamples)
{
   EXPECT_EQ(hqref::mirror_pattern('H', 80), 0x48);
   EXPECT_EQ(hqref::mirror_pattern('H', hqref::mirror_pattern('V', 80)), 10);
   EXPECT_EQ(hqref::mirror_pattern('H', 0x0B), 0x16);
   EXPECT_EQ(hqref::mirror_pattern('V', 0x0B), 0x68);
   EXPECT_EQ(hqref::mirror_pattern('H', 0x68), 0xD0);
   EXPECT_EQ(hqref::mirror_pattern('T', 0x16), 0x68);
   EXPECT_EQ(hqref::mirror_pattern('T', 0xD0), 0xD0);
}

// The test's own copy of the tables, checked against the pattern counts and
// properties that come with them, so that a slip in copying cannot pass for
// a fault of the enlargers or hide one.
TEST(HqTables, GridsMatchTheirLegendCountsAndProperties)
{
   const hqref::table *tables[] = { &hqref::HQ2X_CORNER, &hqref::HQ3X_CORNER, &hqref::HQ3X_EDGE,
                                    &hqref::HQ4X_CORNER, &hqref::HQ4X_EDGE, &hqref::HQ4X_INNER };
   for (const hqref::table *t : tables) {
      std::map<char, int> count;
      for (int p = 0; p < 256; p++)
         count[hqref::letter(*t, p)]++;
      for (size_t i = 0; i < t->legend.size(); i++)
         EXPECT_EQ(count[char('A' + i)], t->legend[i].second) << t->name << " letter " << char('A' + i);
      EXPECT_EQ(count.size(), t->legend.size()) << t->name;
      if (t == &hqref::HQ3X_EDGE)
         continue;
      for (int p = 0; p < 256; p++)
         EXPECT_EQ(hqref::letter(*t, p) == 'A', (p & 0x0A) == 0) << t->name << " pattern " << p;
   }
   for (int p = 0; p < 256; p++)
      EXPECT_EQ(hqref::letter(hqref::HQ3X_EDGE, p) == 'A', (p & 0x02) == 0) << p;
}

TEST(HqTables, TestedPairsPerBlock)
{
   for (const hqref::scale &s : SCALES) {
      std::map<int, int> blocks_by_pairs;
      std::set<std::vector<std::string>> distinct;
      for (int p = 0; p < 256; p++) {
         std::set<std::pair<int, int>> pairs;
         std::vector<std::string> block;
         for (int r = 0; r < s.n; r++)
            for (int c = 0; c < s.n; c++) {
               hqref::rule rule = hqref::rule_at(s.n, r, c, p);
               block.push_back(hqref::describe(rule));
               if (!rule.a)
                  continue;
               pairs.insert({ rule.a, rule.b });
               // Only pairs whose both ends differ from the centre are tested.
               std::array<uint16_t, 10> w = builder().make(p, 0);
               EXPECT_TRUE(hqref::differs(w[5], w[rule.a]) && hqref::differs(w[5], w[rule.b]))
                  << s.name << " pattern " << p;
            }
         blocks_by_pairs[int(pairs.size())]++;
         distinct.insert(block);
      }
      EXPECT_EQ(distinct.size(), 157u) << s.name;
      if (s.n > 2) {
         std::map<int, int> expected = { { 0, 112 }, { 1, 88 }, { 2, 46 }, { 3, 4 }, { 4, 6 } };
         EXPECT_EQ(blocks_by_pairs, expected) << s.name;
      }
   }
}

} // namespace
