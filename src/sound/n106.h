// The N106-type expansion chip: up to eight wavetable voices reading 4-bit
// samples from 128 bytes of sound RAM, whose upper part also holds the
// voices' registers.
#pragma once

struct apu_context;

struct apu_n106_voice {
   int volume_log;
   int phase;
   int frequency;   // 18 bits
   int position;    // 2^-18 sample units
   int wave_length; // samples << 18
   int changed;     // bit 0 frequency, bit 1 high byte and length, bit 2 volume
   int frequency_low;
   int frequency_mid;
   int frequency_high;
   int volume_register;
   int wave_offset;
};

struct apu_n106_chip {
   int rate; // ticks of the master clock / 45 per output sample, 2^-20 units
   int volume_offset;
   apu_n106_voice voices[8];
   int auto_increment;
   int ram_address; // 0-127
   int voice_count; // 1-8, the last voices sound
   int nibble_logs[256];
   int ram[128];
};

void exsound_n106_reset(apu_n106_chip *chip, int sample_rate);
void exsound_n106_set_rate(apu_n106_chip *chip, int sample_rate);
void exsound_n106_write(apu_n106_chip *chip, int address, int value);
int exsound_n106_render(apu_n106_chip *chip);

void exsound_write_n106(apu_context *context, int address, int value);
int exsound_render_n106(apu_context *context);
void exsound_reset_n106(apu_context *context);
void exsound_update_rate_n106(apu_context *context);
