// The VRC6-type expansion chip: two pulse voices with a 16-step duty
// counter and a sawtooth built by an accumulator, all three mixed in the log
// domain. Phases, periods and rates are in 2^-18 processor cycles.
#pragma once

struct apu_context;

struct apu_vrc6_pulse {
   int rate;
   int phase;
   int period;
   int registers[3]; // $x000-$x002
   int changed;      // bit k: registers[k] written
   int step;         // 0-15
};

struct apu_vrc6_sawtooth {
   int rate;
   int phase;
   int period;
   int accumulator;
   int registers[3]; // $B000-$B002
   int changed;
   int step; // 0-6
};

struct apu_vrc6_chip {
   apu_vrc6_pulse pulse_1;
   apu_vrc6_pulse pulse_2;
   apu_vrc6_sawtooth sawtooth;
   int volume_offset; // a log value added to every voice
};

// On the chip record itself.
void exsound_vrc6_reset(apu_vrc6_chip *chip, int sample_rate);
void exsound_vrc6_set_rate(apu_vrc6_chip *chip, int sample_rate);
void exsound_vrc6_write(apu_vrc6_chip *chip, int address, int value);
int exsound_vrc6_render_pulse(apu_vrc6_chip *chip, apu_vrc6_pulse *pulse);
int exsound_vrc6_render_sawtooth(apu_vrc6_chip *chip);
int exsound_vrc6_render(apu_vrc6_chip *chip);

// The sound core's chip operations.
void exsound_write_vrc6(apu_context *context, int address, int value);
int exsound_render_vrc6(apu_context *context);
void exsound_reset_vrc6(apu_context *context);
void exsound_update_rate_vrc6(apu_context *context);
