// hq3x: every source pixel becomes a block of 3 x 3 output pixels.
//
// The corner (0,0) and the top edge pixel (0,1) have tables; the centre is
// always the source colour, and the other corners and edges are mirror
// images of those two.
#include "hq/hq.h"
#include "hq/hq_frame.h"

namespace {

// Rules by pattern: each grid holds a letter per pattern (row = neighbours
// 9 8 7 6, column = neighbours 4 3 2 1, as hex digits), its legend what each
// letter stands for. The two legends are separate.
constexpr const char *hq3x_corner_legend[] = {
   "2c5+c2+c4", // A
   "3c5+c1", // B
   "3c5+c4", // C
   "3c5+c2", // D
   "D24 ? 3c5+c1 : 2c5+7c2+7c4", // E
   "D24 ? c5 : 2c5+7c2+7c4", // F
   "D24 ? 3c5+c1 : c2+c4", // G
   "D24 ? c5 : c2+c4", // H
   "D26 ? 3c5+c4 : 2c5+c2+c4", // I
   "D24 ? 3c5+c1 : 2c5+c2+c4", // J
   "D24 ? c5 : 2c5+c2+c4", // K
   "D48 ? 3c5+c2 : 2c5+c2+c4", // L
};

constexpr char hq3x_corner_grid[16][17] = {
   "AABCAABCBDEFBDGH", // 0_
   "AABIAABIBDFFBDBF", // 1_
   "AABCAABCBDGHBDJK", // 2_
   "AABIAABIBDJFBDBK", // 3_
   "AABCAABCBLFFBLJF", // 4_
   "AABCAABCBDJFBDJF", // 5_
   "AABCAABCBLBFBLBK", // 6_
   "AABCAABIBDJFBLBK", // 7_
   "AABCAABCBDEFBDGH", // 8_
   "AABCAABCBDJFBDJF", // 9_
   "AABCAABCBDGHBDJK", // A_
   "AABCAABCBDJHBDBK", // B_
   "AABCAABCBDJFBDJH", // C_
   "AABCAABCBDJFBDBF", // D_
   "AABCAABCBDJFBDBK", // E_
   "AABCAABCBDBFBDBK", // F_
};

constexpr const char *hq3x_edge_legend[] = {
   "3c5+c2", // A
   "c5", // B
   "D24 ? c5 : 7c5+c2", // C
   "D24 ? c5 : c5+3c2", // D
   "D26 ? c5 : 7c5+c2", // E
   "D26 ? c5 : c5+3c2", // F
   "D24 ? c5 : 3c5+c2", // G
   "D26 ? c5 : 3c5+c2", // H
};

constexpr char hq3x_edge_grid[16][17] = {
   "AABBAABBAACCAADD", // 0_
   "AAEFAAEFAABCAAEB", // 1_
   "AABBAABBAAGGAABB", // 2_
   "AAEFAAEFAABCAAEB", // 3_
   "AABBAABBAACCAABC", // 4_
   "AAEBAAEEAABCAAEB", // 5_
   "AABBAABBAABCAABB", // 6_
   "AABBAAEFAABCAAEC", // 7_
   "AABBAABBAACCAADD", // 8_
   "AAHBAAHBAABCAAEB", // 9_
   "AABBAABBAAGGAABB", // A_
   "AAHBAAHBAABGAAHB", // B_
   "AABBAABBAABCAABD", // C_
   "AABBAAEBAABCAAEE", // D_
   "AABBAABBAABCAABB", // E_
   "AABBAAEBAABCAAEB", // F_
};

constexpr hq_rule hq3x_centre_rule = hq_parse_rule("c5");

constexpr std::array<hq_rule, 256> hq3x_corner_rules = hq_rules_from_grid(hq3x_corner_grid, hq3x_corner_legend);
constexpr std::array<hq_rule, 256> hq3x_edge_rules = hq_rules_from_grid(hq3x_edge_grid, hq3x_edge_legend);

struct hq3x_scale {
   static constexpr int N = 3;
   static constexpr hq_rule representative(int r, int c, int pattern)
   {
      if (r == 0 && c == 0)
         return hq3x_corner_rules[pattern];
      if (r == 0 && c == 1)
         return hq3x_edge_rules[pattern];
      if (r == 1 && c == 1)
         return hq3x_centre_rule;
      throw "no such representative pixel";
   }
};

} // namespace

// The 256 patterns fall into 157 distinct blocks; a slip in the grids or
// legends above would almost surely change that.
static_assert(hq_distinct_blocks<hq3x_scale>() == 157);

static uint32_t hq_rgb_table[65536];
static uint32_t hq_yuv_table[65536];
static uint8_t hq_tables_built;

void hq3x(const uint16_t *src, uint32_t *dst, int width, int height, int pitch)
{
   if (!hq_tables_built) {
      hq_build_tables(hq_rgb_table, hq_yuv_table);
      hq_tables_built = 1;
   }
   hq_scan<hq3x_scale>(src, dst, width, height, pitch, hq_rgb_table, hq_yuv_table);
}
