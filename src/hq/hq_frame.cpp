#include "hq/hq_frame.h"

// RGB565 value: red in bits 15-11, green in 10-5, blue in 4-0.
//
// Colour: each field moved to the top of its byte, the low bits left 0
// (red and blue times 8, green times 4). Those clear low bits are what lets
// the blends of two and four colours work on the packed word.
//
// YUV: Y = (r + g + b) / 4, U = 128 + (r - b) / 4, V = 128 + (2g - r - b) / 8
// on the channel bytes r, g, b of the colour. Every dividend is a multiple
// of its divisor, so the divisions are exact; Y stays in 0-187, U in 66-190
// and V in 66-191, so the packed fields never carry into each other.
void hq_build_tables(uint32_t *rgb_table, uint32_t *yuv_table)
{
   for (int value = 0; value < 65536; value++) {
      int red = value >> 11, green = (value >> 5) & 63, blue = value & 31;
      rgb_table[value] = uint32_t(red << 19) | uint32_t(green << 10) | uint32_t(blue << 3);
   }
   for (int value = 0; value < 65536; value++) {
      int r = (value >> 11) * 8, g = ((value >> 5) & 63) * 4, b = (value & 31) * 8;
      int y = (r + g + b) >> 2;
      int u = (r - b) >> 2;
      int v = (2 * g - r - b) >> 3;
      yuv_table[value] = uint32_t(y * 65536 + u * 256 + v + 0x8000 + 0x80);
   }
}
