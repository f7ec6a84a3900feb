// The FME7-type expansion chip: three square tones, one noise generator
// that any tone can add, and one envelope generator that any tone can take
// as its volume, walking one of eight level sequences.
#pragma once

#include <cstdint>

struct apu_context;

struct apu_fme7_tone {
   int step;              // the chip clock step
   int counter;
   int period;            // (period + 1) << 18
   int fine;              // register 0, 2 or 4
   int coarse;            // register 1, 3 or 5
   int volume;            // register 8, 9 or 10
   int changed;           // bit 0 fine, bit 1 coarse
   unsigned toggles;      // the square's half periods; only its parity counts
   int mixer;             // bit 0 tone on, bit 1 noise on
};

// The envelope's period reaches (65535 + 1) << 18, beyond 32 bits.
struct apu_fme7_envelope {
   int step;
   int64_t counter;
   int64_t period;        // ((coarse << 8) + fine + 1) << 18
   int output;            // linear
   int position;          // an entry of exsound_fme7_shapes
   int fine;              // register 11
   int coarse;            // register 12
   int shape;             // register 13
   int changed;           // bit 0 fine, bit 1 coarse, bit 2 shape
};

struct apu_fme7_noise {
   int step;
   int counter;
   int period;            // ((noise period & 0x1F) + 1) << 18
   int shift;             // the shift register
   int noise_period;      // register 6
   int changed;
   int output;            // the output flag
};

struct apu_fme7_chip {
   apu_fme7_tone tones[3];
   apu_fme7_envelope envelope;
   apu_fme7_noise noise;
   int volume_bias;
   int address;           // the latched register number
};

// The envelope's level sequences: each entry a level 0-31 and the entry
// that follows it (itself to hold, an earlier one to repeat).
struct exsound_fme7_shape_entry {
   uint8_t level;
   uint16_t next;
};
enum { EXSOUND_FME7_SHAPE_ENTRIES = 32 + 32 + 32 + 64 + 33 + 32 + 64 + 33 };
extern const exsound_fme7_shape_entry (&exsound_fme7_shapes)[EXSOUND_FME7_SHAPE_ENTRIES];
// The first entry of the sequence a shape register value selects.
int exsound_fme7_shape_start(int shape);

// On the chip record itself.
void exsound_fme7_reset(apu_fme7_chip *chip, int sample_rate);
void exsound_fme7_set_rate(apu_fme7_chip *chip, int sample_rate);
void exsound_fme7_write(apu_fme7_chip *chip, int address, int value);
int exsound_fme7_render(apu_fme7_chip *chip);

// The sound core's chip operations.
void exsound_write_fme7(apu_context *context, int address, int value);
int exsound_render_fme7(apu_context *context);
void exsound_reset_fme7(apu_context *context);
void exsound_update_rate_fme7(apu_context *context);
