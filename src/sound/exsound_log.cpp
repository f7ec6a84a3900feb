// Conversions of the logarithmic domain shared by the expansion chips.
#include "sound/exsound_log.h"

#include "sound/apu.h"

int exsound_log_to_linear(int h, int shift)
{
   int total = (h >> 13) + shift;
   if (total >= 30)
      return 0;
   int magnitude = apu_exp_table[(h >> 1) & 0xFFF] >> total;
   return (h & 1) ? -magnitude : magnitude;
}

int exsound_volume_log(int v)
{
   return v >= 0 ? apu_attenuation_table[v] : apu_attenuation_table[-v] + 1;
}

int exsound_scaled_quotient(int64_t n, int k, int64_t d)
{
   // Quotient and remainder, then k doublings, carrying into the quotient
   // whenever the remainder reaches the divisor.
   int64_t quotient = n / d, remainder = n % d;
   for (int i = 0; i < k; i++) {
      quotient *= 2;
      remainder *= 2;
      if (remainder >= d) {
         quotient++;
         remainder -= d;
      }
   }
   return (int)quotient;
}
