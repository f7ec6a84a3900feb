// The hq2x, hq3x and hq4x blitters: the frame converted to RGB565 through
// the screen palette in force, enlarged by the hq filters, and converted to
// the screen's depth.
#pragma once

#include <cstdint>

#include "video/video.h"

extern const video_blitter blit_hq2x_record;
extern const video_blitter blit_hq3x_record;
extern const video_blitter blit_hq4x_record;

bool blit_hq2x_init(BITMAP *src, BITMAP *dest);
bool blit_hq3x_init(BITMAP *src, BITMAP *dest);
bool blit_hq4x_init(BITMAP *src, BITMAP *dest);
void blit_hq_exit(void);
void blit_hq2x(BITMAP *src, BITMAP *dest, int x, int y);
void blit_hq3x(BITMAP *src, BITMAP *dest, int x, int y);
void blit_hq4x(BITMAP *src, BITMAP *dest, int x, int y);

// The RGB565 value the filters get for a palette entry (6-bit components).
uint16_t blit_hq_rgb565(const RGB &entry);
