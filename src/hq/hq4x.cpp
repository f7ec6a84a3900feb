// hq4x: every source pixel becomes a block of 4 x 4 output pixels.
//
// The corner (0,0), the top edge pixel (0,1) and the inner pixel (1,1) have
// tables; the other twelve pixels are mirror images of those three.
#include "hq/hq.h"
#include "hq/hq_frame.h"

namespace {

// Rules by pattern: each grid holds a letter per pattern (row = neighbours
// 9 8 7 6, column = neighbours 4 3 2 1, as hex digits), its legend what each
// letter stands for. The three legends are separate.
constexpr const char *hq4x_corner_legend[] = {
   "2c5+c2+c4", // A
   "5c5+3c1", // B
   "5c5+3c4", // C
   "5c5+3c2", // D
   "D24 ? 5c5+3c1 : c2+c4", // E
   "D24 ? c5 : c2+c4", // F
   "D26 ? 5c5+3c4 : 3c5+c2", // G
   "D24 ? 5c5+3c1 : 2c5+c2+c4", // H
   "D24 ? c5 : 2c5+c2+c4", // I
   "D48 ? 5c5+3c2 : 3c5+c4", // J
};

constexpr char hq4x_corner_grid[16][17] = {
   "AABCAABCBDEFBDEF", // 0_
   "AABGAABGBDFFBDBF", // 1_
   "AABCAABCBDEFBDHI", // 2_
   "AABGAABGBDHFBDBI", // 3_
   "AABCAABCBJFFBJHF", // 4_
   "AABCAABCBDHFBDHF", // 5_
   "AABCAABCBJBFBJBI", // 6_
   "AABCAABGBDHFBJBI", // 7_
   "AABCAABCBDEFBDEF", // 8_
   "AABCAABCBDHFBDHF", // 9_
   "AABCAABCBDEFBDHI", // A_
   "AABCAABCBDHFBDBI", // B_
   "AABCAABCBDHFBDHF", // C_
   "AABCAABCBDHFBDBF", // D_
   "AABCAABCBDHFBDBI", // E_
   "AABCAABCBDBFBDBI", // F_
};

constexpr const char *hq4x_edge_legend[] = {
   "5c5+2c2+c4", // A
   "3c5+c1", // B
   "7c5+c4", // C
   "5c5+2c2+c1", // D
   "5c5+3c2", // E
   "D24 ? 3c5+c1 : c5+c2", // F
   "D24 ? c5 : c5+c2", // G
   "D24 ? 3c5+c1 : 5c2+3c4", // H
   "D24 ? c5 : 5c2+3c4", // I
   "D26 ? 7c5+c4 : c5+3c2", // J
   "D24 ? 3c5+c1 : c5+2c2+c4", // K
   "D24 ? c5 : c5+2c2+c4", // L
   "D24 ? 3c5+c1 : 3c5+c2", // M
   "c5", // N
};

constexpr char hq4x_edge_grid[16][17] = {
   "AABCAABCDEFGDEHI", // 0_
   "AABJAABJDEGGDEBG", // 1_
   "AABCAABCDEKLDEMN", // 2_
   "AABJAABJDEMGDEBN", // 3_
   "AABCAABCDEGGDEMG", // 4_
   "AABCAABCDEMGDEMG", // 5_
   "AABCAABCDEBGDEBN", // 6_
   "AABCAABJDEMGDEBN", // 7_
   "AABCAABCDEFGDEHI", // 8_
   "AABCAABCDEMGDEMG", // 9_
   "AABCAABCDEKLDEMN", // A_
   "AABCAABCDEMLDEBN", // B_
   "AABCAABCDEMGDEMI", // C_
   "AABCAABCDEMGDEBG", // D_
   "AABCAABCDEMGDEBN", // E_
   "AABCAABCDEBGDEBN", // F_
};

constexpr const char *hq4x_inner_legend[] = {
   "6c5+c2+c4", // A
   "7c5+c1", // B
   "7c5+c4", // C
   "7c5+c2", // D
   "D24 ? 7c5+c1 : c5", // E
   "c5", // F
   "D24 ? 7c5+c1 : 6c5+c2+c4", // G
   "D24 ? c5 : 6c5+c2+c4", // H
};

constexpr char hq4x_inner_grid[16][17] = {
   "AABCAABCBDEFBDGH", // 0_
   "AABCAABCBDFFBDBF", // 1_
   "AABCAABCBDGHBDEF", // 2_
   "AABCAABCBDEFBDBF", // 3_
   "AABCAABCBDFFBDEF", // 4_
   "AABCAABCBDEFBDEF", // 5_
   "AABCAABCBDBFBDBF", // 6_
   "AABCAABCBDEFBDBF", // 7_
   "AABCAABCBDEFBDGH", // 8_
   "AABCAABCBDEFBDEF", // 9_
   "AABCAABCBDGHBDEF", // A_
   "AABCAABCBDEHBDBF", // B_
   "AABCAABCBDEFBDEH", // C_
   "AABCAABCBDEFBDBF", // D_
   "AABCAABCBDEFBDBF", // E_
   "AABCAABCBDBFBDBF", // F_
};

constexpr std::array<hq_rule, 256> hq4x_corner_rules = hq_rules_from_grid(hq4x_corner_grid, hq4x_corner_legend);
constexpr std::array<hq_rule, 256> hq4x_edge_rules = hq_rules_from_grid(hq4x_edge_grid, hq4x_edge_legend);
constexpr std::array<hq_rule, 256> hq4x_inner_rules = hq_rules_from_grid(hq4x_inner_grid, hq4x_inner_legend);

struct hq4x_scale {
   static constexpr int N = 4;
   static constexpr hq_rule representative(int r, int c, int pattern)
   {
      if (r == 0 && c == 0)
         return hq4x_corner_rules[pattern];
      if (r == 0 && c == 1)
         return hq4x_edge_rules[pattern];
      if (r == 1 && c == 1)
         return hq4x_inner_rules[pattern];
      throw "no such representative pixel";
   }
};

} // namespace

// The 256 patterns fall into 157 distinct blocks; a slip in the grids or
// legends above would almost surely change that.
static_assert(hq_distinct_blocks<hq4x_scale>() == 157);

static uint32_t hq_rgb_table[65536];
static uint32_t hq_yuv_table[65536];
static uint8_t hq_tables_built;

void hq4x(const uint16_t *src, uint32_t *dst, int width, int height, int pitch)
{
   if (!hq_tables_built) {
      hq_build_tables(hq_rgb_table, hq_yuv_table);
      hq_tables_built = 1;
   }
   hq_scan<hq4x_scale>(src, dst, width, height, pitch, hq_rgb_table, hq_yuv_table);
}
