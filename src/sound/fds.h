// The FDS-type expansion chip: a 64-entry wavetable carrier whose pitch a
// second wavetable, the modulator, bends, with a volume envelope, a
// frequency sweep, a master volume and a mute. Waves hold log values.
#pragma once

#include <cstdint>

struct apu_context;

// Operator 0 is the modulator, operator 1 the carrier. The period, gain and
// mode serve the carrier's volume envelope and the modulator's frequency
// sweep; the sweep target and the countdown belong to one each.
struct apu_fds_operator {
   int wave[64];              // log values
   int period;
   int period_counter;
   int volume;                // log value
   int output_shift;          // 5 to 8
   uint32_t phase;            // wraps; the wave index is bits 22-27
   uint32_t frequency;        // the 12-bit frequency << 7
   uint32_t gain;             // carrier: volume 0-63; modulator: sweep step
   uint32_t sweep_target;     // carrier only
   int enabled;
   int mode;                  // carrier: envelope mode; modulator: sweep mode
   int sweep_countdown;       // modulator only
   uint32_t countdown_target; // modulator only
};

struct apu_fds_chip {
   int step;                  // the chip clock step
   int wave_counter;
   int volume_bias;
   int output;                // the last carrier sample
   int envelope_enable;       // bit 7 of $408A
   apu_fds_operator modulator;
   apu_fds_operator carrier;
   int table_index;           // modulation table write index, 0 to 62
   int mute;                  // bit 7 of $4089
};

// On the chip record itself.
void exsound_fds_reset(apu_fds_chip *chip, int sample_rate);
void exsound_fds_set_rate(apu_fds_chip *chip, int sample_rate);
void exsound_fds_write(apu_fds_chip *chip, int address, int value);
int exsound_fds_render(apu_fds_chip *chip);

// The sound core's chip operations.
void exsound_write_fds(apu_context *context, int address, int value);
int exsound_render_fds(apu_context *context);
void exsound_reset_fds(apu_context *context);
void exsound_update_rate_fds(apu_context *context);
