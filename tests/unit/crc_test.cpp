// CRC-32: the check value and agreement with zlib.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "core/crc.h"

// Checks crc32_compute against a known digest, a zero-length input and zlib's crc32 at several
// lengths, then checks that a null buffer ends the process with code 255.
TEST(Crc32, CheckValueAndZlibAgree)
{
   const char *check = "123456789";
   EXPECT_EQ(crc32_compute(reinterpret_cast<const uint8_t *>(check), 9), 0xCBF43926u);

   // The zero-length case still passes a real address, so the result of 0 comes from the length
   // alone.
   static const uint8_t empty[1] = {0};
   EXPECT_EQ(crc32_compute(empty, 0), 0u);

   std::vector<uint8_t> data(40000);
   uint32_t seed = 12345;
   for (auto &b : data) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<uint8_t>(seed >> 16);
   }
   for (size_t length : {size_t(1), size_t(255), size_t(16384), data.size()})
      EXPECT_EQ(crc32_compute(data.data(), unsigned(length)), uint32_t(crc32(0, data.data(), uInt(length))))
         << length;
}

TEST(Crc32DeathTest, NullBufferIsABrokenAssumption)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(crc32_compute(nullptr, 4), testing::ExitedWithCode(255), "");
}
