// The FDS-type chip's register decoder and wavetable synthesis.
#include "sound/fds.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "sound/apu.h"
#include "sound/exsound_log.h"

// Turns register writes into a carrier wave whose pitch is bent by a second wave, the modulator.
// Writes only change the stored state; each render call then moves the sweep and the envelope and
// runs as many wave steps as one output sample spans. The sweep changes the carrier's frequency
// but keeps its mode, period and step size in the modulator's fields. Waves and volumes are log
// values, so adding them multiplies amplitudes.
enum {
   FDS_WAVE_STEP = 0x800000,  // one wave step in the chip's counter
   FDS_MODE_SET_TARGET = 1,   // the sweep's countdown has run out: hold the target
   FDS_MODE_RUNNING = 0x80,   // envelope or sweep running
   FDS_MODE_UPWARD = 0x40,    // envelope rising, sweep falling
   FDS_ENVELOPE_TOP = 31,
};

void exsound_fds_set_rate(apu_fds_chip *chip, int sample_rate)
{
   // Wave steps per output sample with 23 fraction bits: at 48000 Hz about 18.64 steps.
   chip->step = exsound_scaled_quotient(EXSOUND_MASTER_CLOCK, 23, (int64_t)sample_rate * 24);
}

void exsound_fds_reset(apu_fds_chip *chip, int sample_rate)
{
   std::memset(chip, 0, sizeof *chip);
   // Must follow the memset, which clears the step.
   exsound_fds_set_rate(chip, sample_rate);
   for (apu_fds_operator *op : {&chip->modulator, &chip->carrier}) {
      op->enabled = 1;
      op->output_shift = 8;
   }
   // A square wave until the game writes its own.
   for (int i = 0; i < 64; i++)
      chip->carrier.wave[i] = exsound_volume_log(i < 32 ? 31 : -32);
   chip->volume_bias = 32;
}

// ---------------------------------------------------------------- registers

// Bits 7-14 (low) or 15-18 (high) of a frequency.
static void exsound_fds_set_frequency_low(uint32_t *frequency, int value)
{
   *frequency = (*frequency & ~(0xFFu << 7)) | ((uint32_t)value << 7);
}

// The mask drops the upper bits, since bit 7 of the same register value is the operator's off
// switch.
static void exsound_fds_set_frequency_high(uint32_t *frequency, int value)
{
   *frequency = (*frequency & ~(0xFu << 15)) | ((uint32_t)(value & 0x0F) << 15);
}

// A finished sweep stays in FDS_MODE_SET_TARGET and copies its target over the frequency at each
// render, so a newly written carrier frequency would be lost without this.
static void exsound_fds_stop_sweep(apu_fds_chip *chip)
{
   chip->modulator.mode = 0;
   chip->modulator.sweep_countdown = 0;
}

static void exsound_fds_write_sweep(apu_fds_chip *chip, int value)
{
   apu_fds_operator *mod = &chip->modulator, *car = &chip->carrier;
   const uint64_t f = car->frequency;
   if (value & 0x80) {
      int n = ~value & 0x3F;
      // Counted in render calls. Zero means idle, so an immediate change is stored as 1 and fires
      // at the next render.
      mod->sweep_countdown = n ? n << 10 : 1;
      // Weighted mean of the present frequency and the target: value 0x9F gives n = 32, so 6300
      // and 12600 make 3200 + 6200 = 9400.
      mod->countdown_target = (uint32_t)(n * f / 63 + (uint64_t)(value & 0x3F) * car->sweep_target / 63);
   } else if (car->sweep_target != 0) {
      int m = value & 0x3F;
      mod->period = m ? m << 5 : 1;
      mod->period_counter = 0;
      mod->mode = m ? (value & FDS_MODE_UPWARD) | FDS_MODE_RUNNING : FDS_MODE_SET_TARGET;
      // Distance moved every period renders: from 1000 to 1500 with m = 1, the period is 32 and
      // the step 500 / 32 = 15.
      mod->gain = (uint32_t)(std::llabs((int64_t)car->sweep_target - (int64_t)f) / mod->period);
   }
   chip->table_index = 0;
}

static void exsound_fds_write_target(apu_fds_chip *chip, int value)
{
   // Only a whole value of 0 is ignored; 0x80 sets the target to the current frequency.
   if (value == 0)
      return;
   // The target is relative to the frequency at this moment, so later frequency writes don't move
   // it. With F = 1000, both 16 and 112 give 1500.
   const int64_t f = chip->carrier.frequency;
   int v = value & 0x7F;
   // 96-127 count as v - 128, and still raise the target above F.
   int64_t target = v <= 95 ? f + ((v * f) >> 5) : f - (((v - 128) * f) >> 5);
   chip->carrier.sweep_target = (uint32_t)target;
}

static void exsound_fds_write_table(apu_fds_chip *chip, int value)
{
   static const int steps[8] = {0, 1, 2, 3, -4, -3, -2, -1};
   int log = exsound_volume_log(steps[value & 7]);
   // Each write fills two neighbouring entries, so 32 writes cover the wave. The index stays even,
   // which keeps the + 1 inside the table.
   chip->modulator.wave[chip->table_index] = chip->modulator.wave[chip->table_index + 1] = log;
   chip->table_index = (chip->table_index + 2) & 63;
}

void exsound_fds_write(apu_fds_chip *chip, int address, int value)
{
   apu_fds_operator *mod = &chip->modulator, *car = &chip->carrier;
   if (address >= 0x4040 && address <= 0x407F) {
      car->wave[address - 0x4040] = exsound_volume_log((value & 0x3F) - 32);
      return;
   }
   switch (address) {
   case 0x4080:
      if (value & 0x80) {
         car->gain = value & 0x3F;
         car->mode = 0;
      } else {
         // Same 23-bit scale as the chip's step, which the envelope divides by 1024: value 0 moves
         // one level per 1024 wave steps, about 55 samples at 48000 Hz.
         car->period = ((value & 0x3F) + 1) << 23;
         car->mode = value | FDS_MODE_RUNNING;
      }
      break;
   case 0x4082:
      exsound_fds_set_frequency_low(&car->frequency, value);
      exsound_fds_stop_sweep(chip);
      break;
   case 0x4083:
      exsound_fds_set_frequency_high(&car->frequency, value);
      car->enabled = !(value & 0x80);
      exsound_fds_stop_sweep(chip);
      break;
   case 0x4084:
      exsound_fds_write_sweep(chip, value);
      break;
   case 0x4085:
      exsound_fds_write_target(chip, value);
      break;
   case 0x4086:
      exsound_fds_set_frequency_low(&mod->frequency, value);
      mod->mode = 0;
      break;
   case 0x4087:
      exsound_fds_set_frequency_high(&mod->frequency, value);
      mod->enabled = !(value & 0x80);
      chip->table_index = 0;
      break;
   case 0x4088:
      exsound_fds_write_table(chip, value);
      break;
   case 0x4089:
      // Each increment doubles the modulator's output, and so the depth of the bend.
      mod->output_shift = 8 - (value & 3);
      chip->mute = (value >> 7) & 1;
      break;
   case 0x408A:
      car->output_shift = 8 - (value & 3);
      chip->envelope_enable = (value >> 7) & 1;
      break;
   default: // $4081 and everything else
      break;
   }
}

// ---------------------------------------------------------------- rendering

static void exsound_fds_step_sweep(apu_fds_chip *chip)
{
   apu_fds_operator *mod = &chip->modulator, *car = &chip->carrier;
   // An idle countdown drops from 0 to -1 and stays there, so it never fires.
   if (mod->sweep_countdown >= 0 && --mod->sweep_countdown == 0) {
      mod->mode = FDS_MODE_SET_TARGET;
      car->sweep_target = mod->countdown_target;
   }
   if (mod->mode == FDS_MODE_SET_TARGET) {
      car->frequency = car->sweep_target;
      return;
   }
   if (!(mod->mode & FDS_MODE_RUNNING) || ++mod->period_counter < mod->period)
      return;
   mod->period_counter = 0;
   uint32_t &f = car->frequency;
   const uint32_t target = car->sweep_target, step = mod->gain;
   if (!(mod->mode & FDS_MODE_UPWARD)) {
      // The last move is cut to land on the target: 1000 rises by 15 to 1495, then goes to 1500.
      if (f < target)
         f = f + step < target ? f + step : target;
   } else if (f > target / 2) {
      f = f - step > target ? f - step : target;
   }
}

static void exsound_fds_step_envelope(apu_fds_chip *chip)
{
   apu_fds_operator *car = &chip->carrier;
   if (car->mode == 0 || !chip->envelope_enable)
      return;
   car->period_counter -= chip->step >> 10;
   // Ends because a nonzero mode is only set together with a period of at least 1 << 23.
   while (car->period_counter < 0) {
      car->period_counter += car->period;
      if (car->mode & FDS_MODE_UPWARD) {
         if (car->gain < FDS_ENVELOPE_TOP)
            car->gain++;
      } else if (car->gain > 0) {
         car->gain--;
      }
   }
}

// One wave step of an operator, bent by the sample of the one before it.
static int exsound_fds_wave_step(apu_fds_operator *op, int bend)
{
   // A stopped operator keeps its phase and gives 0, which as a bend leaves the carrier's pitch
   // unchanged.
   if (op->frequency == 0 || !op->enabled)
      return 0;
   // A negative bend wraps as unsigned and so subtracts. Bits 22-27 pick the wave entry: a
   // frequency of 131072 stays 32 steps on each.
   op->phase += op->frequency + (uint32_t)bend;
   return exsound_log_to_linear(op->wave[(op->phase >> 22) & 0x3F] + op->volume, op->output_shift);
}

int exsound_fds_render(apu_fds_chip *chip)
{
   exsound_fds_step_sweep(chip);
   // The modulator's gain holds the sweep's step size, so its volume can't come from there.
   chip->modulator.volume = apu_attenuation_table[0];
   exsound_fds_step_envelope(chip);
   // Computed after the envelope so that a level change counts in this sample. The bias must be
   // even, as bit 0 is the sign.
   chip->carrier.volume = exsound_volume_log((int)chip->carrier.gain) + chip->volume_bias;

   chip->wave_counter -= chip->step;
   while (chip->wave_counter < 0) {
      chip->wave_counter += FDS_WAVE_STEP;
      int bend = exsound_fds_wave_step(&chip->modulator, 0);
      // The last wave step in the sample wins; if none falls due, the previous output is held.
      chip->output = exsound_fds_wave_step(&chip->carrier, bend);
   }
   // Muting hides only the result; phases, sweep and envelope have already moved on.
   return chip->mute ? 0 : chip->output;
}

// ---------------------------------------------------------------- sound core

void exsound_write_fds(apu_context *context, int address, int value)
{
   exsound_fds_write(&context->fds_chip, address, value);
}

int exsound_render_fds(apu_context *context)
{
   return exsound_fds_render(&context->fds_chip);
}

void exsound_reset_fds(apu_context *context)
{
   exsound_fds_reset(&context->fds_chip, context->sample_rate);
}

void exsound_update_rate_fds(apu_context *context)
{
   // Counters and phases carry over, as the length of a wave step in the counter doesn't depend on
   // the rate.
   exsound_fds_set_rate(&context->fds_chip, context->sample_rate);
}
