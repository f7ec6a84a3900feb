// CRC-32 (the same value zlib's crc32 gives).
#pragma once

#include <cstdint>

uint32_t crc32_compute(const uint8_t *buffer, unsigned length);
