// The VRC6-type chip's register decoder and voices.
#include "sound/vrc6.h"

#include <cstring>

#include "sound/apu.h"
#include "sound/exsound_log.h"

// Stores register writes for three voices and renders one output sample per call. A write only
// keeps the value and marks it in the voice's changed bits; the next render folds marked registers
// into the period, counts the phase down by the rate and steps the waveform at each underflow. A
// reset or rate update has to come first, as nothing else sets the rates that move the phases.
enum { EXSOUND_VRC6_SHIFT = 7 };

void exsound_vrc6_set_rate(apu_vrc6_chip *chip, int sample_rate)
{
   // At 44100 Hz this is about 40.58 processor cycles per output sample, scaled by 2^18.
   int pulse = exsound_scaled_quotient(EXSOUND_MASTER_CLOCK, 18, (int64_t)sample_rate * 12);
   chip->pulse_1.rate = chip->pulse_2.rate = pulse;
   // The sawtooth's steps last two of its periods.
   chip->sawtooth.rate = exsound_scaled_quotient(EXSOUND_MASTER_CLOCK, 18, (int64_t)sample_rate * 24);
}

void exsound_vrc6_reset(apu_vrc6_chip *chip, int sample_rate)
{
   std::memset(chip, 0, sizeof *chip);
   // Has to follow the clearing, which would wipe the rates.
   exsound_vrc6_set_rate(chip, sample_rate);
   chip->volume_offset = 32;
}

void exsound_vrc6_write(apu_vrc6_chip *chip, int address, int value)
{
   // Only the low two and top four address bits count, so $9011 reaches the same register as
   // $9001.
   int k = address & 3;
   if (k == 3)
      return;
   int *registers, *changed;
   switch (address & 0xF000) {
   case 0x9000:
      registers = chip->pulse_1.registers;
      changed = &chip->pulse_1.changed;
      break;
   case 0xA000:
      registers = chip->pulse_2.registers;
      changed = &chip->pulse_2.changed;
      break;
   case 0xB000:
      registers = chip->sawtooth.registers;
      changed = &chip->sawtooth.changed;
      break;
   default:
      return;
   }
   registers[k] = value;
   *changed |= 1 << k;
}

// (frequency low + (high & 15) x 256 + 1) << 18, once either was written.
static void exsound_vrc6_take_period(int *registers, int *changed, int *period)
{
   if (!*changed)
      return;
   // A volume write alone (bit 0) leaves the period as it is. The + 1 keeps it above zero, without
   // which the render loops would not end.
   if (*changed & 6)
      *period = (registers[1] + (registers[2] & 15) * 256 + 1) << 18;
   *changed = 0;
}

int exsound_vrc6_render_pulse(apu_vrc6_chip *chip, apu_vrc6_pulse *pulse)
{
   exsound_vrc6_take_period(pulse->registers, &pulse->changed, &pulse->period);
   if (pulse->period == 0)
      return 0;
   pulse->phase -= pulse->rate;
   while (pulse->phase < 0) {
      pulse->phase += pulse->period;
      pulse->step++;
   }
   pulse->step &= 15;
   // Tested after the phase has moved, so a disabled voice keeps running silently.
   if (!(pulse->registers[2] & 0x80))
      return 0;
   int r0 = pulse->registers[0];
   // Bit 7 holds the output high. Otherwise a duty field of 3 is low for steps 0-3 and high for
   // steps 4-15.
   bool high = (r0 & 0x80) || pulse->step >= (r0 >> 4) + 1;
   if (!high)
      return 0;
   return exsound_log_to_linear(apu_attenuation_table[r0 & 15] + chip->volume_offset, EXSOUND_VRC6_SHIFT);
}

int exsound_vrc6_render_sawtooth(apu_vrc6_chip *chip)
{
   apu_vrc6_sawtooth *saw = &chip->sawtooth;
   exsound_vrc6_take_period(saw->registers, &saw->changed, &saw->period);
   if (saw->period == 0)
      return 0;
   saw->phase -= saw->rate;
   while (saw->phase < 0) {
      // Seven steps make one ramp of 0 to 6 times the increment: 42 peaks at 252, which is level
      // 31, while 63 reaches 378 and wraps to level 15.
      if (saw->step == 6) {
         saw->step = 0;
         saw->accumulator = 0;
      } else {
         saw->step++;
         saw->accumulator += saw->registers[0] & 0x3F;
      }
      saw->phase += saw->period;
   }
   if (!(saw->registers[2] & 0x80))
      return 0;
   return exsound_log_to_linear(apu_attenuation_table[(saw->accumulator >> 3) & 0x1F] + chip->volume_offset,
                                EXSOUND_VRC6_SHIFT);
}

int exsound_vrc6_render(apu_vrc6_chip *chip)
{
   return exsound_vrc6_render_pulse(chip, &chip->pulse_1) + exsound_vrc6_render_pulse(chip, &chip->pulse_2) +
          exsound_vrc6_render_sawtooth(chip);
}

void exsound_write_vrc6(apu_context *context, int address, int value)
{
   exsound_vrc6_write(&context->vrc6_chip, address, value);
}

int exsound_render_vrc6(apu_context *context)
{
   return exsound_vrc6_render(&context->vrc6_chip);
}

void exsound_reset_vrc6(apu_context *context)
{
   exsound_vrc6_reset(&context->vrc6_chip, context->sample_rate);
}

void exsound_update_rate_vrc6(apu_context *context)
{
   exsound_vrc6_set_rate(&context->vrc6_chip, context->sample_rate);
}
