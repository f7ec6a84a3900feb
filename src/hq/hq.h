// The hq2x, hq3x and hq4x picture enlargers.
//
// Each turns a picture of width x height RGB565 pixels (rows one after
// another, no gaps) into a picture N times as wide and as high (N = 2, 3, 4)
// of 32-bit 0x00RRGGBB pixels. Row r of the result starts r * pitch bytes
// after dst; callers pass pitch = 4 * N * width so the rows are contiguous.
// The buffers must not overlap. Pixels on the picture's border take their
// missing neighbours from themselves. Each enlarger builds its own colour
// tables on its first call; none of them reports failure, and calls of the
// same enlarger must not run at the same time.
#pragma once

#include <cstdint>

void hq2x(const uint16_t *src, uint32_t *dst, int width, int height, int pitch);
void hq3x(const uint16_t *src, uint32_t *dst, int width, int height, int pitch);
void hq4x(const uint16_t *src, uint32_t *dst, int width, int height, int pitch);
