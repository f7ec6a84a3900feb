// The VRC7-type expansion chip: six two-operator FM channels (a modulator
// feeding a carrier) on fifteen built-in instruments and one custom one,
// with tremolo (AM) and vibrato (PM) oscillators shared by all channels.
// Amplitudes stay in the log domain until each channel's output is turned
// into a sample. The chip computes its FM samples at its own clock of
// 21477270 / 432 Hz and holds the last one between them.
#pragma once

#include <cstdint>

struct apu_context;

// One operator: the modulator (operator 0) or the carrier (operator 1).
struct apu_vrc7_operator {
   uint32_t phase;           // wraps; the sine index is bits 10-19
   int phase_increment;
   int vibrato_counter;
   int modulation_input;     // added to the sine index
   int envelope;             // 0 loudest, above 0xFFFFFF silent
   int sustain_level;
   int attack_shift;
   int decay_rate;
   int release_rate;
   int vibrato;
   const int *sine;          // full or half sine, 1024 log values
   int total_level;          // steps of 0.75 dB
   int envelope_state;       // 0 off, 1 attack, 2 decay, 3 release, 4 sustain hold, 5 key released
   int sustained;            // the instrument's EG-type bit
   int sustain;              // bit 5 of the channel's $2x value
   int attack_rate4;
   int decay_rate4;
   int release_rate4;
   int key_scale;            // the instrument's two KSL bits
   int tremolo;
};

struct apu_vrc7_channel {
   int step;                 // the chip clock step
   int sample_counter;
   int modulator_output;     // the last modulator sample after the feedback shift
   int output;               // log value of the last carrier sample
   apu_vrc7_operator modulator;
   apu_vrc7_operator carrier;
   int instrument[8];        // the instrument bytes in use
   int key;                  // the key bit as last applied
   int instrument_number;    // 1-15 built-in, 16 custom
   int frequency_low;        // $1x
   int block_key;            // $2x: bit 0 frequency bit 8, bits 1-3 block, bit 4 key, bit 5 sustain
   int feedback_shift;       // 20 to 31; 31 is no feedback
   int changed;              // bit 0 block/key, bit 1 frequency low, bit 2 instrument
};

// The tremolo and vibrato oscillators: a 256-entry table walked at a fixed
// number of FM samples per entry.
struct apu_vrc7_oscillator {
   int step;
   int period;
   int counter;
   int index;
   int index_mask;
   const int *table;
   int output;
};

struct apu_vrc7_chip {
   apu_vrc7_channel channels[6];
   apu_vrc7_oscillator am;
   apu_vrc7_oscillator pm;
   int master_attenuation;
   int custom_instrument[8]; // registers $00-$07
   int address;              // the latched register number
   int custom_changed;       // bit n: the custom instrument changed since channel n took it
};

// The log-domain wave and oscillator tables, built at the first reset.
extern int exsound_vrc7_full_sine[1024];
extern int exsound_vrc7_half_sine[1024];
extern int exsound_vrc7_am_table[256];
extern int exsound_vrc7_pm_table[256];
// Built-in instruments 1 to 15, at index n - 1.
extern const uint8_t exsound_vrc7_instruments[15][8];

// Oscillator periods in 2^-18 FM samples per table entry.
int exsound_vrc7_am_period(void);
int exsound_vrc7_pm_period(void);

// On the chip record itself.
void exsound_vrc7_reset(apu_vrc7_chip *chip, int sample_rate);
void exsound_vrc7_set_rate(apu_vrc7_chip *chip, int sample_rate);
void exsound_vrc7_write(apu_vrc7_chip *chip, int address, int value);
int exsound_vrc7_render(apu_vrc7_chip *chip);

// The sound core's chip operations.
void exsound_write_vrc7(apu_context *context, int address, int value);
int exsound_render_vrc7(apu_context *context);
void exsound_reset_vrc7(apu_context *context);
void exsound_update_rate_vrc7(apu_context *context);
