// CRC-32 (the same value zlib's crc32 gives).
#pragma once

#include <cstdint>

// Built on the first call of crc32_compute.
extern uint32_t crc32_table[256];
extern bool crc32_table_built;

uint32_t crc32_compute(const uint8_t *buffer, unsigned length);
