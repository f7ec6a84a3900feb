// The MMC5-type expansion chip: two square channels much like the 2A03's,
// with a duty counter, an envelope and a length counter, but no sweep. A
// square whose length runs out fades out in the log domain instead of
// stopping at once.
#pragma once

struct apu_context;

struct apu_mmc5_square {
   int step;              // the chip clock step
   int duty_counter;
   int envelope_counter;
   int period;            // (period + 1) << 19
   int envelope_period;
   int length;            // in output samples
   int sample_rate;
   int output_bias;
   int fade;              // log attenuation after the length has run out
   int registers[4];      // 0, 2 and 3 used: $5000/$5002/$5003 or $5004/$5006/$5007
   int changed;           // bit n: register n written
   int state;             // bit 0 enabled, bit 1 length expired
   int duty_step;         // 0-15
   int envelope_step;     // 0-15
   int duty_threshold;    // sixteenths of the period spent low
};

struct apu_mmc5_chip {
   apu_mmc5_square square_1;
   apu_mmc5_square square_2;
};

// Note lengths in sixty-fourths of a second, by register 3 >> 3.
extern const int exsound_mmc5_lengths[32];

// On the chip record itself.
void exsound_mmc5_reset(apu_mmc5_chip *chip, int sample_rate);
void exsound_mmc5_set_rate(apu_mmc5_chip *chip, int sample_rate);
void exsound_mmc5_write(apu_mmc5_chip *chip, int address, int value);
int exsound_render_mmc5_square(apu_mmc5_square *square);

// The sound core's chip operations; the render sums both squares.
void exsound_write_mmc5(apu_context *context, int address, int value);
int exsound_render_mmc5(apu_context *context);
void exsound_reset_mmc5(apu_context *context);
void exsound_update_rate_mmc5(apu_context *context);
