// CRC-32 with the reflected polynomial 0xEDB88320, as used by zlib and PKZIP.
#include "core/crc.h"

#include "core/log.h"

// Computes CRC-32 one byte at a time through a lookup table that the first call of crc32_compute
// fills.
static const char CRC_SOURCE[] = "crc";
static const uint32_t CRC_POLYNOMIAL = 0xEDB88320u;

uint32_t crc32_table[256];
bool crc32_table_built = false;

static void crc32_build_table(void)
{
   for (uint32_t i = 0; i < 256; i++) {
      uint32_t value = i;
      for (int bit = 0; bit < 8; bit++)
         value = (value & 1) ? (value >> 1) ^ CRC_POLYNOMIAL : value >> 1;
      crc32_table[i] = value;
   }
   crc32_table_built = true;
}

uint32_t crc32_compute(const uint8_t *buffer, unsigned length)
{
   if (!buffer)
      log_assertion_failed(67, CRC_SOURCE);
   if (!crc32_table_built)
      crc32_build_table();

   uint32_t value = 0xFFFFFFFFu;
   // The low byte of the running value, mixed with the input byte, picks the entry. A length of 0
   // skips the loop and the two inversions cancel to 0.
   for (unsigned i = 0; i < length; i++)
      value = (value >> 8) ^ crc32_table[(buffer[i] ^ value) & 0xFF];
   return value ^ 0xFFFFFFFFu;
}
