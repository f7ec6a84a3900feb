// The machinery the three hq enlargers share: colour tables, the similarity
// test, the neighbourhood pattern, block rules and their mirror images, the
// blend arithmetic and the scan that writes the enlarged picture.
//
// The neighbours of a source pixel are numbered row by row:
//
//    1 2 3
//    4 5 6      5 is the pixel itself
//    7 8 9
//
// The pattern has one bit per neighbour other than 5 (1, 2, 3, 4, 6, 7, 8, 9
// for bits 0 to 7), set when that neighbour differs visibly from the centre.
// Each scale describes only a few representative output pixels of its block
// (the top-left corner and, from scale 3 on, the top edge and the inner
// top-left pixel); every other pixel is a mirror image of one of them. All of
// that is resolved at compile time: for every pattern the full block of rules
// is expanded, and each distinct block becomes a straight-line function that
// evaluates just the tested pairs it names and writes the blends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

// Fields of a hq_yuv_table value and how far two values may lie apart in
// each and still count as similar.
inline constexpr uint32_t HQ_MASK_Y = 0x00FF0000;
inline constexpr uint32_t HQ_MASK_U = 0x0000FF00;
inline constexpr uint32_t HQ_MASK_V = 0x000000FF;
inline constexpr uint32_t HQ_THRESHOLD_Y = 0x00300000;
inline constexpr uint32_t HQ_THRESHOLD_U = 0x00000700;
inline constexpr uint32_t HQ_THRESHOLD_V = 0x00000006;

// Fill the RGB565 -> 0x00RRGGBB table and the RGB565 -> packed YUV table.
void hq_build_tables(uint32_t *rgb_table, uint32_t *yuv_table);

// Two colours, given as their packed YUV values, differ visibly.
static inline bool hq_yuv_differ(uint32_t p, uint32_t q)
{
   int32_t dy = std::abs(int32_t(p & HQ_MASK_Y) - int32_t(q & HQ_MASK_Y));
   int32_t du = std::abs(int32_t(p & HQ_MASK_U) - int32_t(q & HQ_MASK_U));
   int32_t dv = std::abs(int32_t(p & HQ_MASK_V) - int32_t(q & HQ_MASK_V));
   return (dy > int32_t(HQ_THRESHOLD_Y)) | (du > int32_t(HQ_THRESHOLD_U)) | (dv > int32_t(HQ_THRESHOLD_V));
}

// Two RGB565 values differ visibly.
static inline bool hq_differs(const uint32_t *yuv_table, uint16_t a, uint16_t b)
{
   return hq_yuv_differ(yuv_table[a], yuv_table[b]);
}

// ---------------------------------------------------------------------------
// Rules.

// The four pairs of neighbours a rule may test: D24, D26, D48, D68.
enum { HQ_D24 = 0, HQ_D26 = 1, HQ_D48 = 2, HQ_D68 = 3, HQ_NO_PAIR = 4 };

inline constexpr uint8_t HQ_PAIR_A[4] = { 2, 2, 4, 6 };
inline constexpr uint8_t HQ_PAIR_B[4] = { 4, 6, 8, 8 };

// A weighted average of up to three neighbour colours, weights summing to
// 1, 2, 4, 8 or 16. Unused terms have weight 0 and come last.
struct hq_weights {
   uint8_t n[3];
   uint8_t w[3];
};

// One output pixel: `first` alone, or, when a pair is tested, `first` when
// the two neighbours differ and `second` when they are similar.
struct hq_rule {
   uint8_t pair;
   hq_weights first;
   hq_weights second;
};

constexpr bool operator==(const hq_weights &a, const hq_weights &b)
{
   for (int i = 0; i < 3; i++)
      if (a.n[i] != b.n[i] || a.w[i] != b.w[i])
         return false;
   return true;
}

constexpr bool operator==(const hq_rule &a, const hq_rule &b)
{
   return a.pair == b.pair && a.first == b.first && a.second == b.second;
}

constexpr int hq_blend_divisor(const hq_weights &b)
{
   return b.w[0] + b.w[1] + b.w[2];
}

// Terms sorted by neighbour, unused ones last, so equal blends compare equal.
constexpr hq_weights hq_blend_normalise(hq_weights b)
{
   for (int i = 0; i < 3; i++)
      for (int j = 0; j + 1 < 3 - i; j++) {
         bool swap = b.w[j] == 0 ? b.w[j + 1] != 0 : (b.w[j + 1] != 0 && b.n[j + 1] < b.n[j]);
         if (swap) {
            std::swap(b.n[j], b.n[j + 1]);
            std::swap(b.w[j], b.w[j + 1]);
         }
      }
   for (int i = 0; i < 3; i++)
      if (b.w[i] == 0)
         b.n[i] = 0;
   return b;
}

constexpr int hq_pair_index(int a, int b)
{
   if (a > b)
      std::swap(a, b);
   for (int i = 0; i < 4; i++)
      if (HQ_PAIR_A[i] == a && HQ_PAIR_B[i] == b)
         return i;
   throw "a rule may test only D24, D26, D48 or D68";
}

// Blends read like "5c5+2c2+c4": weight (1 when left out), 'c', neighbour.
constexpr hq_weights hq_parse_blend(std::string_view text)
{
   hq_weights b{};
   int terms = 0;
   size_t i = 0;
   while (i < text.size()) {
      int weight = 0;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9')
         weight = weight * 10 + (text[i++] - '0');
      if (weight == 0)
         weight = 1;
      if (i + 1 >= text.size() || text[i] != 'c' || text[i + 1] < '1' || text[i + 1] > '9')
         throw "malformed blend term";
      if (terms == 3)
         throw "too many blend terms";
      b.n[terms] = uint8_t(text[i + 1] - '0');
      b.w[terms] = uint8_t(weight);
      terms++;
      i += 2;
      if (i < text.size()) {
         if (text[i] != '+')
            throw "blend terms are joined by '+'";
         i++;
      }
   }
   for (int x = 0; x < terms; x++)
      for (int y = x + 1; y < terms; y++)
         if (b.n[x] == b.n[y])
            throw "a neighbour appears twice in a blend";
   int d = hq_blend_divisor(b);
   if (d != 1 && d != 2 && d != 4 && d != 8 && d != 16)
      throw "blend weights must sum to 1, 2, 4, 8 or 16";
   if (d == 1 && b.n[0] != 5)
      throw "a plain copy is always of the centre";
   return hq_blend_normalise(b);
}

// Rules read like "3c5+c1" or "D24 ? 3c5+c1 : 2c5+c2+c4".
constexpr hq_rule hq_parse_rule(std::string_view text)
{
   hq_rule r{};
   if (!text.empty() && text[0] == 'D') {
      if (text.size() < 6 || text.substr(3, 3) != " ? ")
         throw "malformed test";
      r.pair = uint8_t(hq_pair_index(text[1] - '0', text[2] - '0'));
      size_t colon = text.find(" : ");
      if (colon == std::string_view::npos)
         throw "a test needs two blends";
      r.first = hq_parse_blend(text.substr(6, colon - 6));
      r.second = hq_parse_blend(text.substr(colon + 3));
   } else {
      r.pair = HQ_NO_PAIR;
      r.first = r.second = hq_parse_blend(text);
   }
   return r;
}

// A 256-entry rule table from its grid (16 rows of 16 letters: row = high
// hex digit of the pattern, column = low digit) and the legend of letters.
template <size_t L>
constexpr std::array<hq_rule, 256> hq_rules_from_grid(const char (&grid)[16][17], const char *const (&legend)[L])
{
   std::array<hq_rule, 256> rules{};
   for (int p = 0; p < 256; p++) {
      int letter = grid[p >> 4][p & 15] - 'A';
      if (letter < 0 || letter >= int(L))
         throw "grid letter outside its legend";
      rules[p] = hq_parse_rule(legend[letter]);
   }
   return rules;
}

// ---------------------------------------------------------------------------
// Mirror images.

// Neighbour number maps, each its own inverse.
enum { HQ_MAP_V = 0, HQ_MAP_H = 1, HQ_MAP_T = 2 };
inline constexpr uint8_t HQ_MIRROR_V[10] = { 0, 7, 8, 9, 4, 5, 6, 1, 2, 3 };
inline constexpr uint8_t HQ_MIRROR_H[10] = { 0, 3, 2, 1, 6, 5, 4, 9, 8, 7 };
inline constexpr uint8_t HQ_TRANSPOSE[10] = { 0, 1, 4, 7, 2, 5, 8, 3, 6, 9 };

inline constexpr uint8_t HQ_NEIGHBOUR_OF_BIT[8] = { 1, 2, 3, 4, 6, 7, 8, 9 };
inline constexpr int8_t HQ_BIT_OF_NEIGHBOUR[10] = { -1, 0, 1, 2, 3, -1, 4, 5, 6, 7 };

constexpr const uint8_t *hq_map(int which)
{
   return which == HQ_MAP_V ? HQ_MIRROR_V : which == HQ_MAP_H ? HQ_MIRROR_H : HQ_TRANSPOSE;
}

constexpr int hq_map_pattern(int pattern, const uint8_t *map)
{
   int mapped = 0;
   for (int bit = 0; bit < 8; bit++)
      if (pattern & (1 << bit))
         mapped |= 1 << HQ_BIT_OF_NEIGHBOUR[map[HQ_NEIGHBOUR_OF_BIT[bit]]];
   return mapped;
}

constexpr hq_weights hq_map_blend(hq_weights b, const uint8_t *map)
{
   for (int i = 0; i < 3; i++)
      if (b.w[i])
         b.n[i] = map[b.n[i]];
   return hq_blend_normalise(b);
}

constexpr hq_rule hq_map_rule(hq_rule r, const uint8_t *map)
{
   if (r.pair != HQ_NO_PAIR)
      r.pair = uint8_t(hq_pair_index(map[HQ_PAIR_A[r.pair]], map[HQ_PAIR_B[r.pair]]));
   r.first = hq_map_blend(r.first, map);
   r.second = hq_map_blend(r.second, map);
   return r;
}

// The full block of rules for every pattern. S provides N and
// representative(r, c, pattern) for the pixels (0,0), (0,1) and (1,1).
// Pixel (r, c) is brought to a representative by mirroring top-bottom, then
// left-right, then about the diagonal as needed; its pattern goes through
// those maps in that order and the rule found comes back through them in
// the reverse order.
template <class S>
constexpr auto hq_expand()
{
   constexpr int N = S::N;
   std::array<std::array<hq_rule, N * N>, 256> blocks{};
   for (int pattern = 0; pattern < 256; pattern++)
      for (int r = 0; r < N; r++)
         for (int c = 0; c < N; c++) {
            int maps[3] = {};
            int count = 0;
            int rr = r, cc = c;
            if (2 * rr > N - 1) {
               maps[count++] = HQ_MAP_V;
               rr = N - 1 - rr;
            }
            if (2 * cc > N - 1) {
               maps[count++] = HQ_MAP_H;
               cc = N - 1 - cc;
            }
            if (rr > cc) {
               maps[count++] = HQ_MAP_T;
               std::swap(rr, cc);
            }
            int mapped = pattern;
            for (int i = 0; i < count; i++)
               mapped = hq_map_pattern(mapped, hq_map(maps[i]));
            hq_rule rule = S::representative(rr, cc, mapped);
            for (int i = count - 1; i >= 0; i--)
               rule = hq_map_rule(rule, hq_map(maps[i]));
            blocks[pattern][r * N + c] = rule;
         }
   return blocks;
}

template <class S>
inline constexpr auto hq_blocks = hq_expand<S>();

// For each pattern the lowest pattern with the same block of rules: those
// share one block function.
template <class S>
constexpr std::array<uint8_t, 256> hq_find_shared()
{
   constexpr auto &blocks = hq_blocks<S>;
   std::array<uint8_t, 256> first{};
   for (int p = 0; p < 256; p++) {
      first[p] = uint8_t(p);
      for (int q = 0; q < p; q++)
         if (first[q] == q && blocks[q] == blocks[p]) {
            first[p] = uint8_t(q);
            break;
         }
   }
   return first;
}

template <class S>
inline constexpr auto hq_shared = hq_find_shared<S>();

// Number of distinct blocks among the 256 patterns.
template <class S>
constexpr int hq_distinct_blocks()
{
   int count = 0;
   for (int p = 0; p < 256; p++)
      count += hq_shared<S>[p] == p;
   return count;
}

// Neighbour colours (bit k for ck) and tested pairs (bit HQ_Dxx) a block needs.
template <class S>
constexpr unsigned hq_colours_used(int pattern)
{
   unsigned used = 0;
   for (const hq_rule &r : hq_blocks<S>[pattern])
      for (int i = 0; i < 3; i++) {
         if (r.first.w[i])
            used |= 1u << r.first.n[i];
         if (r.second.w[i])
            used |= 1u << r.second.n[i];
      }
   return used;
}

template <class S>
constexpr unsigned hq_pairs_used(int pattern)
{
   unsigned used = 0;
   for (const hq_rule &r : hq_blocks<S>[pattern])
      if (r.pair != HQ_NO_PAIR)
         used |= 1u << r.pair;
   return used;
}

// ---------------------------------------------------------------------------
// Blends and block functions.

// Everything a block function needs to know about one source pixel.
struct hq_pixel {
   const uint32_t *rgb_table;
   const uint32_t *yuv_table;
   uint16_t w[10]; // w[1]..w[9]: the neighbourhood as RGB565 values
};

typedef void (*hq_block_fn)(const hq_pixel &pixel, uint32_t *out, ptrdiff_t pitch);

template <hq_weights B, int I>
static inline uint32_t hq_term(const uint32_t *c, uint32_t mask)
{
   if constexpr (B.w[I] == 0)
      return 0;
   else
      return B.w[I] * (c[B.n[I]] & mask);
}

// Table colours keep the low 3 bits of red and blue and the low 2 of green
// clear, so up to four of them add and shift in the packed word without
// carrying across channels. Eight or sixteen need each channel summed in a
// wider field: green apart from red and blue, and the fractions dropped.
template <hq_weights B>
static inline uint32_t hq_blend(const uint32_t *c)
{
   constexpr int d = hq_blend_divisor(B);
   if constexpr (d == 1) {
      return c[B.n[0]];
   } else if constexpr (d == 2 || d == 4) {
      constexpr int shift = d == 2 ? 1 : 2;
      return (hq_term<B, 0>(c, ~0u) + hq_term<B, 1>(c, ~0u) + hq_term<B, 2>(c, ~0u)) >> shift;
   } else {
      uint32_t g = hq_term<B, 0>(c, 0x0000FF00) + hq_term<B, 1>(c, 0x0000FF00) + hq_term<B, 2>(c, 0x0000FF00);
      uint32_t rb = hq_term<B, 0>(c, 0x00FF00FF) + hq_term<B, 1>(c, 0x00FF00FF) + hq_term<B, 2>(c, 0x00FF00FF);
      if constexpr (d == 8)
         return ((g & 0x0007F800) + (rb & 0x07F807F8)) >> 3;
      else
         return ((g & 0x000FF000) + (rb & 0x0FF00FF0)) >> 4;
   }
}

template <class S, int P, int I>
static inline void hq_put(const uint32_t *c, const bool *d, uint32_t *out, ptrdiff_t pitch)
{
   constexpr int N = S::N;
   constexpr hq_rule R = hq_blocks<S>[P][I];
   uint32_t value;
   if constexpr (R.pair == HQ_NO_PAIR)
      value = hq_blend<R.first>(c);
   else
      value = d[R.pair] ? hq_blend<R.first>(c) : hq_blend<R.second>(c);
   out[(I / N) * pitch + I % N] = value;
}

template <class S, int P, size_t... I>
static inline void hq_put_all(const uint32_t *c, const bool *d, uint32_t *out, ptrdiff_t pitch,
                              std::index_sequence<I...>)
{
   (hq_put<S, P, int(I)>(c, d, out, pitch), ...);
}

// The block of pattern P: look up the colours it uses, evaluate each tested
// pair it names once, write the N x N pixels.
template <class S, int P>
static void hq_block(const hq_pixel &px, uint32_t *out, ptrdiff_t pitch)
{
   constexpr unsigned colours = hq_colours_used<S>(P);
   constexpr unsigned pairs = hq_pairs_used<S>(P);
   uint32_t c[10] = {};
   bool d[4] = {};
   [&]<size_t... K>(std::index_sequence<K...>) {
      ((colours & (1u << K) ? void(c[K] = px.rgb_table[px.w[K]]) : void()), ...);
   }(std::make_index_sequence<10>());
   [&]<size_t... I>(std::index_sequence<I...>) {
      ((pairs & (1u << I) ? void(d[I] = hq_differs(px.yuv_table, px.w[HQ_PAIR_A[I]], px.w[HQ_PAIR_B[I]]))
                          : void()),
       ...);
   }(std::make_index_sequence<4>());
   hq_put_all<S, P>(c, d, out, pitch, std::make_index_sequence<S::N * S::N>());
}

template <class S, size_t... P>
constexpr std::array<hq_block_fn, 256> hq_make_dispatch(std::index_sequence<P...>)
{
   return { &hq_block<S, hq_shared<S>[P]>... };
}

template <class S>
inline constexpr std::array<hq_block_fn, 256> hq_dispatch = hq_make_dispatch<S>(std::make_index_sequence<256>());

// ---------------------------------------------------------------------------
// The scan.

// Enlarge src into dst at scale S::N with the given colour tables. Pixels
// are taken row by row, left to right; a neighbour outside the picture is
// replaced by the nearest one inside (the offset to it becomes 0).
template <class S>
void hq_scan(const uint16_t *src, uint32_t *dst, int width, int height, int pitch,
             const uint32_t *rgb_table, const uint32_t *yuv_table)
{
   constexpr int N = S::N;
   const std::array<hq_block_fn, 256> &dispatch = hq_dispatch<S>;
   const ptrdiff_t step = pitch / 4;
   hq_pixel px;
   px.rgb_table = rgb_table;
   px.yuv_table = yuv_table;
   px.w[0] = 0;

   for (int y = 0; y < height; y++) {
      const uint16_t *row = src + ptrdiff_t(y) * width;
      const ptrdiff_t up = y > 0 ? -ptrdiff_t(width) : 0;
      const ptrdiff_t down = y < height - 1 ? ptrdiff_t(width) : 0;
      uint32_t *out = dst + ptrdiff_t(y) * N * step;
      for (int x = 0; x < width; x++, out += N) {
         const uint16_t *p = row + x;
         const ptrdiff_t left = x > 0 ? -1 : 0;
         const ptrdiff_t right = x < width - 1 ? 1 : 0;
         px.w[1] = p[up + left];
         px.w[2] = p[up];
         px.w[3] = p[up + right];
         px.w[4] = p[left];
         px.w[5] = p[0];
         px.w[6] = p[right];
         px.w[7] = p[down + left];
         px.w[8] = p[down];
         px.w[9] = p[down + right];

         const uint16_t w5 = px.w[5];
         const uint32_t yuv5 = yuv_table[w5];
         // An equal neighbour is similar without a look-up.
         auto bit = [&](int k, unsigned value) -> unsigned {
            uint16_t wk = px.w[k];
            return wk != w5 && hq_yuv_differ(yuv5, yuv_table[wk]) ? value : 0;
         };
         unsigned hq_pattern = bit(1, 0x01) | bit(2, 0x02) | bit(3, 0x04) | bit(4, 0x08) |
                              bit(6, 0x10) | bit(7, 0x20) | bit(8, 0x40) | bit(9, 0x80);
         dispatch[hq_pattern](px, out, step);
      }
   }
}
