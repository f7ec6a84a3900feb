// The 2xSCL blitters: the frame doubled by the Scale2x rule on its palette
// indices; super 2xSCL (and ultra 2xSCL, the same under a second id) blends
// the sub-pixels that the rule leaves alone toward their horizontal neighbour.
#pragma once

#include "video/video.h"

extern const video_blitter blit_2xscl_record;
extern const video_blitter blit_super_2xscl_record;
extern const video_blitter blit_ultra_2xscl_record;

bool blit_2xscl_init(BITMAP *src, BITMAP *dest);
void blit_2xscl(BITMAP *src, BITMAP *dest, int x, int y);
void blit_super_2xscl(BITMAP *src, BITMAP *dest, int x, int y);

// The Scale2x rule for pixel e with b above, d left, f right and h below
// (palette indices, compared as indices, not as colours). Bit k of the
// result is set when sub-pixel k (0 top-left, 1 top-right, 2 bottom-left,
// 3 bottom-right) takes the neighbour on its side (d for 0 and 2, f for 1
// and 3) instead of e.
inline unsigned blit_scale2x_rule(int b, int d, int f, int h)
{
   return (d == b && b != f && d != h ? 1u : 0u) | (b == f && b != d && f != h ? 2u : 0u) |
          (d == h && d != b && h != f ? 4u : 0u) | (h == f && d != h && b != f ? 8u : 0u);
}

// The four sub-pixel indices the rule gives.
inline void blit_scale2x(int b, int d, int e, int f, int h, int out[4])
{
   const unsigned rule = blit_scale2x_rule(b, d, f, h);
   out[0] = rule & 1 ? d : e;
   out[1] = rule & 2 ? f : e;
   out[2] = rule & 4 ? d : e;
   out[3] = rule & 8 ? f : e;
}
