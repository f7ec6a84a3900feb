// The interpolated 2x and 3x blitters: each source pixel keeps one
// sub-pixel of its block (top-left in 2x, the centre in 3x); every other
// sub-pixel blends it three to one with the neighbour in that direction.
#pragma once

#include "video/video.h"

extern const video_blitter blit_interpolated_2x_record;
extern const video_blitter blit_interpolated_3x_record;

bool blit_interpolated_2x_init(BITMAP *src, BITMAP *dest);
void blit_interpolated_2x(BITMAP *src, BITMAP *dest, int x, int y);
bool blit_interpolated_3x_init(BITMAP *src, BITMAP *dest);
void blit_interpolated_3x(BITMAP *src, BITMAP *dest, int x, int y);
