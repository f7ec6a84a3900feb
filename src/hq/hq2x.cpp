// hq2x: every source pixel becomes a block of 2 x 2 output pixels.
//
// Only the top-left pixel of the block has a table; the other three are its
// mirror images left-right, top-bottom and both.
#include "hq/hq.h"
#include "hq/hq_frame.h"

namespace {

// Rules of output pixel (0,0) by pattern: the grid holds a letter per
// pattern (row = neighbours 9 8 7 6, column = neighbours 4 3 2 1, as hex
// digits), the legend what each letter stands for.
constexpr const char *hq2x_corner_legend[] = {
   "2c5+c2+c4", // A
   "2c5+c1+c4", // B
   "3c5+c4", // C
   "2c5+c1+c2", // D
   "3c5+c2", // E
   "D24 ? 3c5+c1 : 2c5+c2+c4", // F
   "D24 ? c5 : 2c5+c2+c4", // G
   "D24 ? 3c5+c1 : 2c5+3c2+3c4", // H
   "D24 ? c5 : 2c5+3c2+3c4", // I
   "D26 ? 3c5+c4 : 5c5+2c2+c4", // J
   "3c5+c1", // K
   "D24 ? 3c5+c1 : 6c5+c2+c4", // L
   "D24 ? c5 : 14c5+c2+c4", // M
   "D48 ? 3c5+c2 : 5c5+2c4+c2", // N
};

constexpr char hq2x_corner_grid[16][17] = {
   "AABCAABCDEFGDEHI", // 0_
   "AABJAABJDEGGDEKG", // 1_
   "AABCAABCDEHIDELM", // 2_
   "AABJAABJDELGDEKM", // 3_
   "AABCAABCDNGGDNLG", // 4_
   "AABCAABCDELGDELG", // 5_
   "AABCAABCDNKGDNKM", // 6_
   "AABCAABJDELGDNKM", // 7_
   "AABCAABCDEFGDEHI", // 8_
   "AABCAABCDELGDELG", // 9_
   "AABCAABCDEHIDELM", // A_
   "AABCAABCDELIDEKM", // B_
   "AABCAABCDELGDELI", // C_
   "AABCAABCDELGDEKG", // D_
   "AABCAABCDELGDEKM", // E_
   "AABCAABCDEKGDEKM", // F_
};

constexpr std::array<hq_rule, 256> hq2x_corner_rules = hq_rules_from_grid(hq2x_corner_grid, hq2x_corner_legend);

struct hq2x_scale {
   static constexpr int N = 2;
   static constexpr hq_rule representative(int r, int c, int pattern)
   {
      if (r == 0 && c == 0)
         return hq2x_corner_rules[pattern];
      throw "no such representative pixel";
   }
};

} // namespace

// The 256 patterns fall into 157 distinct blocks; a slip in the grids or
// legends above would almost surely change that.
static_assert(hq_distinct_blocks<hq2x_scale>() == 157);

static uint32_t hq_rgb_table[65536];
static uint32_t hq_yuv_table[65536];
static uint8_t hq_tables_built;

void hq2x(const uint16_t *src, uint32_t *dst, int width, int height, int pitch)
{
   if (!hq_tables_built) {
      hq_build_tables(hq_rgb_table, hq_yuv_table);
      hq_tables_built = 1;
   }
   hq_scan<hq2x_scale>(src, dst, width, height, pitch, hq_rgb_table, hq_yuv_table);
}
