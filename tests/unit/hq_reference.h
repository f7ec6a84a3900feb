// A plain, slow model of the hq enlargers for the tests to compare against.
//
// It keeps the rule grids and legends as text, derives every output pixel's
// rule from the representative pixels by mirroring neighbour positions, and
// computes colours and similarity from the channel values directly, without
// the packed tables or any code of the enlargers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hq/hq.h"

namespace hqref {

typedef void (*enlarger)(const uint16_t *src, uint32_t *dst, int width, int height, int pitch);

struct scale {
   int n;
   enlarger run;
   const char *name;
};

extern const scale SCALES[3];

// A rule table as written: legend entries with the number of patterns that
// carry them, and 16 rows of 16 letters (spaces ignored).
struct table {
   const char *name;
   std::vector<std::pair<std::string, int>> legend;
   const char *grid[16];
};

extern const table HQ2X_CORNER, HQ3X_CORNER, HQ3X_EDGE, HQ4X_CORNER, HQ4X_EDGE, HQ4X_INNER;

char letter(const table &t, int pattern);

// Neighbour k weighted w.
typedef std::vector<std::pair<int, int>> blend;

struct rule {
   int a = 0, b = 0; // tested pair, 0 when none
   blend first, second;
   bool operator==(const rule &o) const;
};

rule parse(const std::string &text);
std::string describe(const rule &r);

uint32_t colour(uint16_t value);
uint32_t rgb(int red, int green, int blue);
bool differs(uint16_t a, uint16_t b);

// The neighbour that neighbour k becomes when the 3 x 3 square is mirrored
// left-right ('H'), top-bottom ('V') or about its 1-9 diagonal ('T').
int mirror(char map, int k);
int mirror_pattern(char map, int pattern);

// The rule of output pixel (r, c) of an n x n block for a pattern.
rule rule_at(int n, int r, int c, int pattern);

// w[1]..w[9] the neighbourhood.
int pattern_of(const uint16_t *w);
uint32_t evaluate(const rule &r, const uint16_t *w);

// The whole enlarged picture, n * width by n * height pixels.
std::vector<uint32_t> enlarge(int n, const uint16_t *src, int width, int height);

// The enlarger's output for a picture, through exact-size buffers.
std::vector<uint32_t> run(const scale &s, const std::vector<uint16_t> &src, int width, int height);

} // namespace hqref
