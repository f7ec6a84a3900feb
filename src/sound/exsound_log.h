// The logarithmic domain the expansion chips work in. A log value h encodes
// a signed linear sample: bit 0 is the sign (1 for negative), h >> 1 the
// attenuation in 1/4096 octave, so adding two log values multiplies the
// amplitudes they stand for. The two tables behind it, apu_exp_table and
// apu_attenuation_table, are built by the sound core at its first reset.
#pragma once

#include <cstdint>

// The linear sample of log value h, shifted right by a further shift bits;
// 0 once the total shift reaches 30.
int exsound_log_to_linear(int h, int shift);

// The log value of a signed linear level v, -64 <= v <= 64.
int exsound_volume_log(int v);

// floor(n x 2^k / d), exact in integers for positive n and d.
int exsound_scaled_quotient(int64_t n, int k, int64_t d);

// The master clock every expansion chip's timing derives from.
enum { EXSOUND_MASTER_CLOCK = 21477270 };
