/*
 * Computes what the enlargers should produce in a slow, plain way, so that tests can compare the
 * two. enlarge() collects the nine pixels around each source pixel, numbered 1 to 9 row by row
 * with 5 in the centre, and pattern_of() sets a bit for each neighbour that differs from the
 * centre. rule_at() finds the rule for one output pixel under that pattern, and evaluate() mixes
 * the colours. Tables exist only for output pixels in the upper left of a block; the others are
 * reached by mirroring the pattern in and the rule back out. run() calls the real enlarger on the
 * same kind of input.
 */
#include "hq_reference.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace hqref {

// Ordered by factor; the tests pick entries by index, 0 for 2x, 1 for 3x and 2 for 4x.
const scale SCALES[3] = { { 2, hq2x, "hq2x" }, { 3, hq3x, "hq3x" }, { 4, hq4x, "hq4x" } };

// Output pixel (0, 0) at 2x. The grid row is the high half of the pattern and the column the low
// half, so 0x0B is row 0_, column 11, letter G. Legend entries must stay in letter order, because
// lookup() indexes them by letter - 'A'. The number beside a rule is how many of the 256 patterns
// use it, so the numbers of a legend add up to 256.
const table HQ2X_CORNER = {
   "hq2x_corner",
   {
      {"2c5+c2+c4", 64}, // A
      {"2c5+c1+c4", 32}, // B
      {"3c5+c4", 27}, // C
      {"2c5+c1+c2", 32}, // D
      {"3c5+c2", 27}, // E
      {"D24 ? 3c5+c1 : 2c5+c2+c4", 2}, // F
      {"D24 ? c5 : 2c5+c2+c4", 20}, // G
      {"D24 ? 3c5+c1 : 2c5+3c2+3c4", 4}, // H
      {"D24 ? c5 : 2c5+3c2+3c4", 6}, // I
      {"D26 ? 3c5+c4 : 5c5+2c2+c4", 5}, // J
      {"3c5+c1", 10}, // K
      {"D24 ? 3c5+c1 : 6c5+c2+c4", 14}, // L
      {"D24 ? c5 : 14c5+c2+c4", 8}, // M
      {"D48 ? 3c5+c2 : 5c5+2c4+c2", 5}, // N
   },
   {
      "A A B C A A B C D E F G D E H I", // 0_
      "A A B J A A B J D E G G D E K G", // 1_
      "A A B C A A B C D E H I D E L M", // 2_
      "A A B J A A B J D E L G D E K M", // 3_
      "A A B C A A B C D N G G D N L G", // 4_
      "A A B C A A B C D E L G D E L G", // 5_
      "A A B C A A B C D N K G D N K M", // 6_
      "A A B C A A B J D E L G D N K M", // 7_
      "A A B C A A B C D E F G D E H I", // 8_
      "A A B C A A B C D E L G D E L G", // 9_
      "A A B C A A B C D E H I D E L M", // A_
      "A A B C A A B C D E L I D E K M", // B_
      "A A B C A A B C D E L G D E L I", // C_
      "A A B C A A B C D E L G D E K G", // D_
      "A A B C A A B C D E L G D E K M", // E_
      "A A B C A A B C D E K G D E K M", // F_
   },
};

// Output pixel (0, 0) at 3x. This pixel lies on the block's diagonal, so rules come in pairs that
// swap neighbours 2 and 4, such as C and D with 27 patterns each.
const table HQ3X_CORNER = {
   "hq3x_corner",
   {
      {"2c5+c2+c4", 64}, // A
      {"3c5+c1", 74}, // B
      {"3c5+c4", 27}, // C
      {"3c5+c2", 27}, // D
      {"D24 ? 3c5+c1 : 2c5+7c2+7c4", 2}, // E
      {"D24 ? c5 : 2c5+7c2+7c4", 20}, // F
      {"D24 ? 3c5+c1 : c2+c4", 4}, // G
      {"D24 ? c5 : c2+c4", 6}, // H
      {"D26 ? 3c5+c4 : 2c5+c2+c4", 5}, // I
      {"D24 ? 3c5+c1 : 2c5+c2+c4", 14}, // J
      {"D24 ? c5 : 2c5+c2+c4", 8}, // K
      {"D48 ? 3c5+c2 : 2c5+c2+c4", 5}, // L
   },
   {
      "A A B C A A B C B D E F B D G H", // 0_
      "A A B I A A B I B D F F B D B F", // 1_
      "A A B C A A B C B D G H B D J K", // 2_
      "A A B I A A B I B D J F B D B K", // 3_
      "A A B C A A B C B L F F B L J F", // 4_
      "A A B C A A B C B D J F B D J F", // 5_
      "A A B C A A B C B L B F B L B K", // 6_
      "A A B C A A B I B D J F B L B K", // 7_
      "A A B C A A B C B D E F B D G H", // 8_
      "A A B C A A B C B D J F B D J F", // 9_
      "A A B C A A B C B D G H B D J K", // A_
      "A A B C A A B C B D J H B D B K", // B_
      "A A B C A A B C B D J F B D J H", // C_
      "A A B C A A B C B D J F B D B F", // D_
      "A A B C A A B C B D J F B D B K", // E_
      "A A B C A A B C B D B F B D B K", // F_
   },
};

// Output pixel (0, 1) at 3x, the middle of the top row. It lies on the left-right axis, so
// rule_at() does not mirror it sideways and the table holds both hands itself: C and E, D and F, G
// and H are the same rule with 4 and 6 exchanged, and have equal counts.
const table HQ3X_EDGE = {
   "hq3x_edge",
   {
      {"3c5+c2", 128}, // A
      {"c5", 72}, // B
      {"D24 ? c5 : 7c5+c2", 18}, // C
      {"D24 ? c5 : c5+3c2", 5}, // D
      {"D26 ? c5 : 7c5+c2", 18}, // E
      {"D26 ? c5 : c5+3c2", 5}, // F
      {"D24 ? c5 : 3c5+c2", 5}, // G
      {"D26 ? c5 : 3c5+c2", 5}, // H
   },
   {
      "A A B B A A B B A A C C A A D D", // 0_
      "A A E F A A E F A A B C A A E B", // 1_
      "A A B B A A B B A A G G A A B B", // 2_
      "A A E F A A E F A A B C A A E B", // 3_
      "A A B B A A B B A A C C A A B C", // 4_
      "A A E B A A E E A A B C A A E B", // 5_
      "A A B B A A B B A A B C A A B B", // 6_
      "A A B B A A E F A A B C A A E C", // 7_
      "A A B B A A B B A A C C A A D D", // 8_
      "A A H B A A H B A A B C A A E B", // 9_
      "A A B B A A B B A A G G A A B B", // A_
      "A A H B A A H B A A B G A A H B", // B_
      "A A B B A A B B A A B C A A B D", // C_
      "A A B B A A E B A A B C A A E E", // D_
      "A A B B A A B B A A B C A A B B", // E_
      "A A B B A A E B A A B C A A E B", // F_
   },
};

// Output pixel (0, 0) at 4x. Rules E and F can drop the centre altogether: with 2 and 4 similar,
// c2+c4 makes the corner wholly their colour.
const table HQ4X_CORNER = {
   "hq4x_corner",
   {
      {"2c5+c2+c4", 64}, // A
      {"5c5+3c1", 74}, // B
      {"5c5+3c4", 27}, // C
      {"5c5+3c2", 27}, // D
      {"D24 ? 5c5+3c1 : c2+c4", 6}, // E
      {"D24 ? c5 : c2+c4", 26}, // F
      {"D26 ? 5c5+3c4 : 3c5+c2", 5}, // G
      {"D24 ? 5c5+3c1 : 2c5+c2+c4", 14}, // H
      {"D24 ? c5 : 2c5+c2+c4", 8}, // I
      {"D48 ? 5c5+3c2 : 3c5+c4", 5}, // J
   },
   {
      "A A B C A A B C B D E F B D E F", // 0_
      "A A B G A A B G B D F F B D B F", // 1_
      "A A B C A A B C B D E F B D H I", // 2_
      "A A B G A A B G B D H F B D B I", // 3_
      "A A B C A A B C B J F F B J H F", // 4_
      "A A B C A A B C B D H F B D H F", // 5_
      "A A B C A A B C B J B F B J B I", // 6_
      "A A B C A A B G B D H F B J B I", // 7_
      "A A B C A A B C B D E F B D E F", // 8_
      "A A B C A A B C B D H F B D H F", // 9_
      "A A B C A A B C B D E F B D H I", // A_
      "A A B C A A B C B D H F B D B I", // B_
      "A A B C A A B C B D H F B D H F", // C_
      "A A B C A A B C B D H F B D B F", // D_
      "A A B C A A B C B D H F B D B I", // E_
      "A A B C A A B C B D B F B D B I", // F_
   },
};

// Output pixel (0, 1) at 4x, which also serves (1, 0) by way of the transpose. It is off the
// diagonal, so its rules need not treat 2 and 4 alike: 5c5+2c2+c4 leans to the upper neighbour.
const table HQ4X_EDGE = {
   "hq4x_edge",
   {
      {"5c5+2c2+c4", 64}, // A
      {"3c5+c1", 42}, // B
      {"7c5+c4", 27}, // C
      {"5c5+2c2+c1", 32}, // D
      {"5c5+3c2", 32}, // E
      {"D24 ? 3c5+c1 : c5+c2", 2}, // F
      {"D24 ? c5 : c5+c2", 20}, // G
      {"D24 ? 3c5+c1 : 5c2+3c4", 2}, // H
      {"D24 ? c5 : 5c2+3c4", 3}, // I
      {"D26 ? 7c5+c4 : c5+3c2", 5}, // J
      {"D24 ? 3c5+c1 : c5+2c2+c4", 2}, // K
      {"D24 ? c5 : c5+2c2+c4", 3}, // L
      {"D24 ? 3c5+c1 : 3c5+c2", 14}, // M
      {"c5", 8}, // N
   },
   {
      "A A B C A A B C D E F G D E H I", // 0_
      "A A B J A A B J D E G G D E B G", // 1_
      "A A B C A A B C D E K L D E M N", // 2_
      "A A B J A A B J D E M G D E B N", // 3_
      "A A B C A A B C D E G G D E M G", // 4_
      "A A B C A A B C D E M G D E M G", // 5_
      "A A B C A A B C D E B G D E B N", // 6_
      "A A B C A A B J D E M G D E B N", // 7_
      "A A B C A A B C D E F G D E H I", // 8_
      "A A B C A A B C D E M G D E M G", // 9_
      "A A B C A A B C D E K L D E M N", // A_
      "A A B C A A B C D E M L D E B N", // B_
      "A A B C A A B C D E M G D E M I", // C_
      "A A B C A A B C D E M G D E B G", // D_
      "A A B C A A B C D E M G D E B N", // E_
      "A A B C A A B C D E B G D E B N", // F_
   },
};

// Output pixel (1, 1) at 4x, next to the middle of the block. The centre keeps at least six
// eighths of the weight in each rule.
const table HQ4X_INNER = {
   "hq4x_inner",
   {
      {"6c5+c2+c4", 64}, // A
      {"7c5+c1", 74}, // B
      {"7c5+c4", 32}, // C
      {"7c5+c2", 32}, // D
      {"D24 ? 7c5+c1 : c5", 16}, // E
      {"c5", 28}, // F
      {"D24 ? 7c5+c1 : 6c5+c2+c4", 4}, // G
      {"D24 ? c5 : 6c5+c2+c4", 6}, // H
   },
   {
      "A A B C A A B C B D E F B D G H", // 0_
      "A A B C A A B C B D F F B D B F", // 1_
      "A A B C A A B C B D G H B D E F", // 2_
      "A A B C A A B C B D E F B D B F", // 3_
      "A A B C A A B C B D F F B D E F", // 4_
      "A A B C A A B C B D E F B D E F", // 5_
      "A A B C A A B C B D B F B D B F", // 6_
      "A A B C A A B C B D E F B D B F", // 7_
      "A A B C A A B C B D E F B D G H", // 8_
      "A A B C A A B C B D E F B D E F", // 9_
      "A A B C A A B C B D G H B D E F", // A_
      "A A B C A A B C B D E H B D B F", // B_
      "A A B C A A B C B D E F B D E H", // C_
      "A A B C A A B C B D E F B D B F", // D_
      "A A B C A A B C B D E F B D B F", // E_
      "A A B C A A B C B D B F B D B F", // F_
   },
};

char letter(const table &t, int pattern)
{
   std::string row;
   // The blanks only space the grid for reading and are dropped, so that a column number indexes
   // the letters directly.
   for (const char *p = t.grid[pattern >> 4]; *p; p++)
      if (*p != ' ')
         row += *p;
   // A cell left out or typed twice would shift the letters after it, so a row that is not exactly
   // 16 long is refused.
   if (row.size() != 16)
      throw std::logic_error(std::string("bad grid row in ") + t.name);
   return row[pattern & 15];
}

static blend parse_blend(const std::string &text)
{
   blend b;
   std::stringstream in(text);
   std::string term;
   // Splits at '+', then each term at its 'c': "14c5" becomes pixel 5 with weight 14, and "c2"
   // pixel 2 with weight 1.
   while (std::getline(in, term, '+')) {
      size_t c = term.find('c');
      // Exactly one character may follow the 'c', since pixel numbers have one digit.
      if (c == std::string::npos || c + 2 != term.size())
         throw std::logic_error("bad term " + term);
      int weight = c == 0 ? 1 : std::stoi(term.substr(0, c));
      b.push_back({ term[c + 1] - '0', weight });
   }
   // Sorted by pixel number, so two blends compare equal however their terms were ordered.
   std::sort(b.begin(), b.end());
   return b;
}

rule parse(const std::string &text)
{
   rule r;
   // A conditional rule reads "D24 ? first : second": first applies when pixels 2 and 4 differ,
   // second when they are similar.
   if (text[0] == 'D') {
      r.a = text[1] - '0';
      r.b = text[2] - '0';
      // The smaller number goes first, so that D42 and D24 are the same test.
      if (r.a > r.b)
         std::swap(r.a, r.b);
      size_t q = text.find(" ? "), colon = text.find(" : ");
      // With " ? " at position 3, the test is exactly 'D' and two digits, and the first blend
      // starts at position 6.
      if (q != 3 || colon == std::string::npos)
         throw std::logic_error("bad test " + text);
      r.first = parse_blend(text.substr(6, colon - 6));
      r.second = parse_blend(text.substr(colon + 3));
   } else {
      r.first = parse_blend(text);
   }
   return r;
}

bool rule::operator==(const rule &o) const
{
   if (a != o.a || b != o.b || first != o.first)
      return false;
   // With a == 0 there is no test and evaluate() takes first, so second has no bearing on
   // equality.
   return a == 0 || second == o.second;
}

// Writes what parse_blend() reads, leaving out a weight of 1. Terms come in stored order, so
// "2c5+c2+c4" is printed as "c2+c4+2c5", which parses to the same blend.
static std::string describe(const blend &b)
{
   std::string s;
   for (auto [k, w] : b) {
      if (!s.empty())
         s += "+";
      if (w != 1)
         s += std::to_string(w);
      s += 'c';
      s += char('0' + k);
   }
   return s;
}

std::string describe(const rule &r)
{
   if (!r.a)
      return describe(r.first);
   std::string s = "D";
   s += char('0' + r.a);
   s += char('0' + r.b);
   s += " ? ";
   s += describe(r.first);
   s += " : ";
   s += describe(r.second);
   return s;
}

uint32_t rgb(int red, int green, int blue)
{
   // The channels are not masked, so each must be within 0 to 255.
   return uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
}

uint32_t colour(uint16_t value)
{
   return rgb((value >> 11) * 8, ((value >> 5) & 63) * 4, (value & 31) * 8);
}

// Y, U and V in the units of the RGB565 fields.
bool differs(uint16_t a, uint16_t b)
{
   // The third result is V; it is called w because v is already the pixel value.
   auto fields = [](uint16_t v, int &y, int &u, int &w) {
      int red = v >> 11, green = (v >> 5) & 63, blue = v & 31;
      y = 2 * red + green + 2 * blue;
      u = 128 + 2 * red - 2 * blue;
      w = 128 - red + green - blue;
   };
   int ya, ua, va, yb, ub, vb;
   fields(a, ya, ua, va);
   fields(b, yb, ub, vb);
   // Strictly greater, so a difference of exactly 48, 7 or 6 is still similar. One channel over
   // its limit is enough. The offsets of 128 cancel out in the subtraction.
   return std::abs(ya - yb) > 48 || std::abs(ua - ub) > 7 || std::abs(va - vb) > 6;
}

int mirror(char map, int k)
{
   // From number to zero-based row and column: 6 is row 1, column 2. Then 'H' turns 6 into 4, 'V'
   // turns 2 into 8 and 'T' turns 3 into 7. Each map undoes itself when applied twice, and 5 stays
   // in place under all three.
   int row = (k - 1) / 3, col = (k - 1) % 3;
   switch (map) {
   case 'H': col = 2 - col; break;
   case 'V': row = 2 - row; break;
   case 'T': std::swap(row, col); break;
   default: throw std::logic_error("bad map");
   }
   return row * 3 + col + 1;
}

// The centre has no bit, so from bit 4 on the neighbour number is two more than the bit number.
static const int BIT_NEIGHBOUR[8] = { 1, 2, 3, 4, 6, 7, 8, 9 };

// Moves each set bit to the place its neighbour is mirrored to. Under 'H', 0x0B (neighbours 1, 2,
// 4) becomes neighbours 3, 2, 6, which is 0x16.
int mirror_pattern(char map, int pattern)
{
   int out = 0;
   for (int bit = 0; bit < 8; bit++)
      if (pattern >> bit & 1) {
         int k = mirror(map, BIT_NEIGHBOUR[bit]);
         // The search always succeeds: only 5 maps to 5, and 5 is not in the list.
         out |= 1 << (std::find(BIT_NEIGHBOUR, BIT_NEIGHBOUR + 8, k) - BIT_NEIGHBOUR);
      }
   return out;
}

static rule mirror_rule(char map, rule r)
{
   if (r.a) {
      r.a = mirror(map, r.a);
      r.b = mirror(map, r.b);
      // Mirroring can reverse the order of the pair and of the terms. Both are restored here and
      // below, so that the result still compares equal to a parsed rule.
      if (r.a > r.b)
         std::swap(r.a, r.b);
   }
   for (blend *b : { &r.first, &r.second }) {
      for (auto &term : *b)
         term.first = mirror(map, term.first);
      std::sort(b->begin(), b->end());
   }
   return r;
}

static rule lookup(const table &t, int pattern)
{
   return parse(t.legend[letter(t, pattern) - 'A'].first);
}

// Folds (r, c) into the upper left of the block, noting each map used, looks up the rule for the
// folded pattern, then unfolds the rule. At 4x, pixel (3, 2) becomes (0, 1) by way of 'V' and 'H'
// and uses HQ4X_EDGE.
rule rule_at(int n, int r, int c, int pattern)
{
   std::string maps;
   // Strictly greater, so the middle row or column at 3x stays where it is and needs no mirror.
   if (2 * r > n - 1) {
      maps += 'V';
      r = n - 1 - r;
   }
   if (2 * c > n - 1) {
      maps += 'H';
      c = n - 1 - c;
   }
   // Below the diagonal, the transpose exchanges rows and columns. After this r <= c holds, which
   // is why (1, 0) needs no table.
   if (r > c) {
      maps += 'T';
      std::swap(r, c);
   }
   for (char m : maps)
      pattern = mirror_pattern(m, pattern);
   rule found;
   if (n == 2 && r == 0 && c == 0)
      found = lookup(HQ2X_CORNER, pattern);
   else if (n == 3 && r == 0 && c == 0)
      found = lookup(HQ3X_CORNER, pattern);
   else if (n == 3 && r == 0 && c == 1)
      found = lookup(HQ3X_EDGE, pattern);
   else if (n == 3 && r == 1 && c == 1)
      found = parse("c5");
   else if (n == 4 && r == 0 && c == 0)
      found = lookup(HQ4X_CORNER, pattern);
   else if (n == 4 && r == 0 && c == 1)
      found = lookup(HQ4X_EDGE, pattern);
   else if (n == 4 && r == 1 && c == 1)
      found = lookup(HQ4X_INNER, pattern);
   else
      throw std::logic_error("no representative");
   // The maps are undone last first, because 'T' does not commute with the others. At 4x, pixel
   // (2, 0) folds by 'V' then 'T'. Neighbour 2 in the rule goes through 'T' to 4 and stays 4 under
   // 'V', the left neighbour; the wrong order would give 8 and then 6.
   for (size_t i = maps.size(); i-- > 0;)
      found = mirror_rule(maps[i], found);
   return found;
}

int pattern_of(const uint16_t *w)
{
   int pattern = 0;
   // Similarity is measured against the centre only. Comparisons between two neighbours, such as
   // D24, are left to evaluate(), as the pattern does not hold them.
   for (int bit = 0; bit < 8; bit++)
      if (differs(w[5], w[BIT_NEIGHBOUR[bit]]))
         pattern |= 1 << bit;
   return pattern;
}

uint32_t evaluate(const rule &r, const uint16_t *w)
{
   // second is taken only if there is a test and its two pixels are similar; a rule without a test
   // always uses first.
   const blend &b = (r.a && !differs(w[r.a], w[r.b])) ? r.second : r.first;
   int d = 0, red = 0, green = 0, blue = 0;
   for (auto [k, weight] : b) {
      uint32_t c = colour(w[k]);
      d += weight;
      red += weight * int(c >> 16 & 255);
      green += weight * int(c >> 8 & 255);
      blue += weight * int(c & 255);
   }
   // Integer division drops the fraction, once per channel and after the whole sum. A white centre
   // under 2c5+7c2+7c4 on black gives 496 / 16 = 31 for red.
   return rgb(red / d, green / d, blue / d);
}

std::vector<uint32_t> enlarge(int n, const uint16_t *src, int width, int height)
{
   std::vector<uint32_t> out(size_t(n * width) * size_t(n * height));
   for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
         uint16_t w[10] = {};
         for (int k = 1; k <= 9; k++) {
            // Coordinates beyond the picture are clamped to the nearest edge pixel, so at x = 0
            // the left neighbours repeat column 0, and in a picture one pixel wide all three
            // columns are the same.
            int sx = std::clamp(x + (k - 1) % 3 - 1, 0, width - 1);
            int sy = std::clamp(y + (k - 1) / 3 - 1, 0, height - 1);
            w[k] = src[sy * width + sx];
         }
         // The pattern belongs to the source pixel and is shared by its n * n output pixels; only
         // the rule changes from one to the next.
         int pattern = pattern_of(w);
         for (int r = 0; r < n; r++)
            for (int c = 0; c < n; c++)
               out[size_t(n * y + r) * size_t(n * width) + size_t(n * x + c)] =
                  evaluate(rule_at(n, r, c, pattern), w);
      }
   return out;
}

std::vector<uint32_t> run(const scale &s, const std::vector<uint16_t> &src, int width, int height)
{
   // Heap copies of exactly the sizes the enlarger may touch, so the
   // sanitizer build catches any read or write past them.
   size_t pixels = size_t(s.n * width) * size_t(s.n * height);
   std::unique_ptr<uint16_t[]> in(new uint16_t[src.size()]);
   std::copy(src.begin(), src.end(), in.get());
   // Allocated without being cleared, so an output pixel the enlarger skips holds no dependable
   // value.
   std::unique_ptr<uint32_t[]> out(new uint32_t[pixels]);
   // The pitch is in bytes, 4 for each of the n * width pixels, with no padding between rows.
   s.run(in.get(), out.get(), width, height, 4 * s.n * width);
   return std::vector<uint32_t>(out.get(), out.get() + pixels);
}

} // namespace hqref
