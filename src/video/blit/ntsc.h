// The NTSC blitter: the frame through the composite-video engine, 602 x 480,
// the rows doubled with interpolated rows in between.
#pragma once

#include "video/video.h"

extern const video_blitter blit_ntsc_record;

bool blit_ntsc_init(BITMAP *src, BITMAP *dest);
void blit_ntsc_exit(void);
void blit_ntsc(BITMAP *src, BITMAP *dest, int x, int y);
