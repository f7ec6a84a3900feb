// The DES blitters: the Scale2x rule of the 2xSCL family, then averaged.
// des keeps the frame's size and gives each pixel the mean colour of the
// four sub-pixels the rule makes; des 2 doubles the frame and mixes each of
// the rule's sub-pixels three to one with a plain interpolation toward the
// right, lower and lower-right neighbours.
#pragma once

#include "video/video.h"

extern const video_blitter blit_des_record;
extern const video_blitter blit_desii_record;

bool blit_des_init(BITMAP *src, BITMAP *dest);
void blit_des(BITMAP *src, BITMAP *dest, int x, int y);
bool blit_desii_init(BITMAP *src, BITMAP *dest);
void blit_desii(BITMAP *src, BITMAP *dest, int x, int y);
