// The normal (plain copy) and stretched blitters.
#pragma once

#include "video/video.h"

// Each record bundles one blitter's functions; init comes before drawing, since the stretched
// blitter allocates its conversion buffer there.
extern const video_blitter blit_normal_record;
extern const video_blitter blit_stretched_record;

bool blit_normal_init(BITMAP *src, BITMAP *dest);
void blit_normal(BITMAP *src, BITMAP *dest, int x, int y);
bool blit_stretched_init(BITMAP *src, BITMAP *dest);
void blit_stretched(BITMAP *src, BITMAP *dest, int x, int y);
void blit_stretched_exit(void);
