// The MMC5-type chip's register decoder and its two squares.
#include "sound/mmc5.h"

#include <cstring>
#include <initializer_list>

#include "sound/apu.h"
#include "sound/exsound_log.h"

// Renders two independent squares, one output sample per call, from registers that writes store
// and mark as changed. The next render of a square first derives its period, duty, envelope period
// and length from the marked registers, then runs its counters and converts the summed log values
// to a linear sample. The enable bits at $5015 act at once instead, and a square that is switched
// off returns before its counters move. Lengths count output samples, so they depend on the sample
// rate in force when they load.
const int exsound_mmc5_lengths[32] = {
   5, 135, 10, 1, 21, 2, 42, 3, 85, 4, 32, 5, 7, 6, 14, 7, 6, 8, 12, 9, 25, 10, 51, 11, 102, 12, 38, 13, 8, 14, 17, 16,
};

enum {
   MMC5_ENABLED = 1,
   MMC5_EXPIRED = 2,
   MMC5_SHIFT = 8,
   // Added once per sample until the fade passes the limit, which takes 2646 samples. The step is
   // even, so it leaves bit 0 of the log value to the duty half.
   MMC5_FADE_STEP = 0x60,
   MMC5_FADE_LIMIT = 0x3DFFF,
   // Period values outside these limits are silent (periods 0-2 and 0x3FF-0x7FF).
   MMC5_PERIOD_LOWEST = 0x1FFFFF,
   // Both limits compare with (period + 1) << 19: period 3 gives 0x200000 and sounds, 0x3FE gives
   // exactly this limit and still sounds, and 0x3FF is silent.
   MMC5_PERIOD_HIGHEST = 0x1FF80000,
};

static void exsound_mmc5_square_rate(apu_mmc5_square *square, int sample_rate)
{
   square->step = exsound_scaled_quotient(EXSOUND_MASTER_CLOCK, 19, (int64_t)sample_rate * 12);
   square->sample_rate = sample_rate;
}

void exsound_mmc5_set_rate(apu_mmc5_chip *chip, int sample_rate)
{
   exsound_mmc5_square_rate(&chip->square_1, sample_rate);
   exsound_mmc5_square_rate(&chip->square_2, sample_rate);
}

void exsound_mmc5_reset(apu_mmc5_chip *chip, int sample_rate)
{
   std::memset(chip, 0, sizeof *chip);
   for (apu_mmc5_square *square : {&chip->square_1, &chip->square_2}) {
      square->output_bias = 32;
      // Makes the first render derive nonzero periods from the cleared registers; a zero envelope
      // period would keep the envelope loop from ending.
      square->changed = 1 | 4 | 8;
   }
   exsound_mmc5_set_rate(chip, sample_rate);
}

static void exsound_mmc5_enable(apu_mmc5_square *square, bool on)
{
   if (on) {
      square->state = MMC5_ENABLED;
   } else {
      square->state = 0;
      square->length = 0;
   }
}

void exsound_mmc5_write(apu_mmc5_chip *chip, int address, int value)
{
   if (address == 0x5015) {
      exsound_mmc5_enable(&chip->square_1, value & 1);
      exsound_mmc5_enable(&chip->square_2, value & 2);
      return;
   }
   if (address < 0x5000 || address > 0x5007)
      return;
   int reg = address & 3;
   if (reg == 1) // $5001 and $5005: no sweep
      return;
   apu_mmc5_square *square = address < 0x5004 ? &chip->square_1 : &chip->square_2;
   square->registers[reg] = value;
   square->changed |= 1 << reg;
}

static void exsound_mmc5_apply_changes(apu_mmc5_square *square)
{
   const int *r = square->registers;
   if (square->changed & 1) {
      // Bits 6-7 give 0, 4, 8 or 12 sixteenths, and 0 is replaced by 2: a register value of 0x80
      // yields 8, half the period.
      int threshold = (r[0] >> 4) & 0xC;
      square->duty_threshold = threshold ? threshold : 2;
      square->envelope_period = ((r[0] & 0xF) + 1) << 26;
   }
   if (square->changed & (4 | 8))
      square->period = (((r[3] & 7) << 8) + r[2] + 1) << 19;
   // The length loads only while the square is enabled. A register 3 write first applied while it
   // is off loses its load, because the changed bits are cleared below either way.
   if ((square->changed & 8) && (square->state & MMC5_ENABLED)) {
      square->state &= ~MMC5_EXPIRED;
      // The register must hold a byte, so that the index stays below 32. At 44100 Hz a table value
      // of 5 gives 44100 * 5 / 64 = 3445 samples.
      square->length = (int)(((int64_t)square->sample_rate * exsound_mmc5_lengths[r[3] >> 3]) >> 6);
      square->envelope_step = 0;
   }
   square->changed = 0;
}

int exsound_render_mmc5_square(apu_mmc5_square *square)
{
   if (square->changed)
      exsound_mmc5_apply_changes(square);
   if (square->state == 0)
      return 0;
   const int r0 = square->registers[0];
   const bool looping = r0 & 0x20;

   // Taking off a 64th of the step makes each 1 << 26 of the period last 8192 chip clocks (64 *
   // 2^26 / 2^19), and the period still fits an int.
   square->envelope_counter -= square->step >> 6;
   while (square->envelope_counter < 0) {
      square->envelope_counter += square->envelope_period;
      if (square->envelope_step < 15)
         square->envelope_step++;
      else if (looping)
         square->envelope_step = 0;
   }

   if (square->length == 0)
      square->state |= MMC5_EXPIRED;
   else if (!looping)
      square->length--;

   // Checked after the envelope and the length have moved, so a note with a silent period still
   // ages, while its duty position and fade stand still.
   if (square->period <= MMC5_PERIOD_LOWEST || square->period > MMC5_PERIOD_HIGHEST)
      return 0;

   square->duty_counter -= square->step;
   while (square->duty_counter < 0) {
      square->duty_counter += square->period;
      square->duty_step = (square->duty_step + 1) & 15;
   }

   if (!(square->state & MMC5_EXPIRED))
      square->fade = 0;
   else if (square->fade <= MMC5_FADE_LIMIT)
      square->fade += MMC5_FADE_STEP;

   int level = (r0 & 0x10) ? r0 & 0xF : 15 - square->envelope_step;
   int low = square->duty_step < square->duty_threshold ? 1 : 0;
   return exsound_log_to_linear(exsound_volume_log(level) + square->output_bias + square->fade + low, MMC5_SHIFT);
}

// ---------------------------------------------------------------- sound core

void exsound_write_mmc5(apu_context *context, int address, int value)
{
   exsound_mmc5_write(&context->mmc5_chip, address, value);
}

int exsound_render_mmc5(apu_context *context)
{
   return exsound_render_mmc5_square(&context->mmc5_chip.square_1) +
          exsound_render_mmc5_square(&context->mmc5_chip.square_2);
}

void exsound_reset_mmc5(apu_context *context)
{
   exsound_mmc5_reset(&context->mmc5_chip, context->sample_rate);
}

void exsound_update_rate_mmc5(apu_context *context)
{
   exsound_mmc5_set_rate(&context->mmc5_chip, context->sample_rate);
}
