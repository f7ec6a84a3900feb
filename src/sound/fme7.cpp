// The FME7-type chip's register decoder, tones, noise and envelope.
#include "sound/fme7.h"

#include <cstring>

#include "sound/apu.h"
#include "sound/exsound_log.h"

// Turns register writes into three square tones that share one noise generator and one envelope
// generator. Writes latch raw values and set changed bits, and the next render derives periods and
// positions from them. A render call makes one output sample: it steps the noise and the envelope
// first, then the tones, which read both outputs. The counters run down by a step fixed by the
// sample rate and gain a period whenever they fall below zero. The envelope walks linked entries
// of a table built at compile time.
enum { FME7_SHIFT = 9, FME7_NOISE_TAPS = 0x28000, FME7_SEQUENCES = 8 };

// ---------------------------------------------------------------- envelope shapes

namespace {

// A sequence: one or two ramps of 32 levels, an optional last entry, and
// whether it holds its last entry or repeats from its first.
struct fme7_sequence {
   int ramps[2]; // -1 down from 31, +1 up from 0, 0 none
   int tail;     // the level of one more entry, or -1
   bool repeat;
};

constexpr fme7_sequence fme7_sequences[FME7_SEQUENCES] = {
   {{-1, 0}, -1, false}, // S1: 31 down to 0, holds 0
   {{1, 0}, -1, false},  // S2: 0 up to 31, holds 31
   {{-1, 0}, -1, true},  // S3: 31 down to 0, repeats
   {{-1, 1}, -1, true},  // S4: down and up, repeats
   {{-1, 0}, 31, false}, // S5: down, then holds 31
   {{1, 0}, -1, true},   // S6: 0 up to 31, repeats
   {{1, -1}, -1, true},  // S7: up and down, repeats
   {{1, 0}, 0, false},   // S8: up, then holds 0
};

struct fme7_shape_table {
   exsound_fme7_shape_entry entries[EXSOUND_FME7_SHAPE_ENTRIES];
   // The index of each sequence's first entry: 0, 32, 64, 96, 160, 193, 225 and 289.
   int starts[FME7_SEQUENCES];
};

// Lays the sequences end to end and links their entries. As this is evaluated at compile time, an
// entry written past the table stops the build, so a longer sequence needs
// EXSOUND_FME7_SHAPE_ENTRIES raised with it.
constexpr fme7_shape_table fme7_build_shapes()
{
   fme7_shape_table table{};
   int n = 0;
   for (int s = 0; s < FME7_SEQUENCES; s++) {
      const fme7_sequence &sequence = fme7_sequences[s];
      const int first = n;
      table.starts[s] = first;
      for (int ramp : sequence.ramps)
         for (int i = 0; ramp != 0 && i < 32; i++)
            table.entries[n++] = {(uint8_t)(ramp < 0 ? 31 - i : i), 0};
      if (sequence.tail >= 0)
         table.entries[n++] = {(uint8_t)sequence.tail, 0};
      for (int i = first; i < n - 1; i++)
         table.entries[i].next = (uint16_t)(i + 1);
      // The last entry closes the chain: S5 holds because entry 192 points at itself, while S6
      // repeats because entry 224 points back to 193.
      table.entries[n - 1].next = (uint16_t)(sequence.repeat ? first : n - 1);
   }
   return table;
}

constexpr fme7_shape_table fme7_shape_table_built = fme7_build_shapes();

// Shape register values 0-15 to their sequence.
constexpr int fme7_sequence_of_shape[16] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 0, 3, 4, 5, 1, 6, 7};

} // namespace

const exsound_fme7_shape_entry (&exsound_fme7_shapes)[EXSOUND_FME7_SHAPE_ENTRIES] = fme7_shape_table_built.entries;

int exsound_fme7_shape_start(int shape)
{
   // Only the low four bits select: shape 10 maps to sequence 3, whose first entry is 96.
   return fme7_shape_table_built.starts[fme7_sequence_of_shape[shape & 15]];
}

// ---------------------------------------------------------------- life cycle

void exsound_fme7_set_rate(apu_fme7_chip *chip, int sample_rate)
{
   // The 18 matches the << 18 in the periods, so the counters can subtract the step directly.
   int step = exsound_scaled_quotient(EXSOUND_MASTER_CLOCK, 18, (int64_t)sample_rate * 192);
   for (apu_fme7_tone &tone : chip->tones)
      tone.step = step;
   chip->envelope.step = step;
   chip->noise.step = step;
}

void exsound_fme7_reset(apu_fme7_chip *chip, int sample_rate)
{
   // Cleared mixers keep the tones silent until register 7 is written, and a cleared period idles
   // its generator until a period register is written.
   std::memset(chip, 0, sizeof *chip);
   exsound_fme7_set_rate(chip, sample_rate);
   chip->envelope.position = exsound_fme7_shape_start(0);
   // The shift register must not start at 0: with no bit set it would stay 0 and the noise output
   // would never flip.
   chip->noise.shift = 1;
   chip->noise.output = 1;
   chip->volume_bias = 32;
}

// ---------------------------------------------------------------- registers

static void exsound_fme7_write_register(apu_fme7_chip *chip, int reg, int value)
{
   if (reg <= 5) {
      apu_fme7_tone &tone = chip->tones[reg >> 1];
      (reg & 1 ? tone.coarse : tone.fine) = value;
      tone.changed |= 1 << (reg & 1);
   } else if (reg == 6) {
      chip->noise.noise_period = value;
      chip->noise.changed = 1;
   } else if (reg == 7) {
      // The bits are active low: 0x3E has only bit 0 clear among the six, which gives tone 0 the
      // mixer value 1 and the other two tones 0.
      for (int c = 0; c < 3; c++)
         chip->tones[c].mixer = ((value >> c) & 1 ? 0 : 1) + ((value >> (c + 3)) & 1 ? 0 : 2);
   } else if (reg <= 10) {
      chip->tones[reg - 8].volume = value;
   } else if (reg <= 13) {
      apu_fme7_envelope &envelope = chip->envelope;
      (reg == 11 ? envelope.fine : reg == 12 ? envelope.coarse : envelope.shape) = value;
      // A write to register 13 sets bit 2 even when the value is the same as before, so it
      // restarts the envelope.
      envelope.changed |= 1 << (reg - 11);
   }
}

void exsound_fme7_write(apu_fme7_chip *chip, int address, int value)
{
   if (address == 0xC000)
      chip->address = value;
   else if (address == 0xE000)
      exsound_fme7_write_register(chip, chip->address, value);
}

// ---------------------------------------------------------------- rendering

static void exsound_fme7_step_noise(apu_fme7_noise *noise)
{
   if (noise->changed) {
      noise->period = ((noise->noise_period & 0x1F) + 1) << 18;
      noise->changed = 0;
   }
   // Register 6 has not been written yet; a zero period would also keep the loop below from
   // ending.
   if (noise->period == 0)
      return;
   noise->counter -= noise->step;
   while (noise->counter < 0) {
      // The output flips when the two lowest bits differ, tested before the register moves on. A
      // set bit 0 then folds in the taps ahead of the shift: 1 becomes 0x28001 and then 0x14000.
      if ((noise->shift ^ (noise->shift >> 1)) & 1)
         noise->output ^= 1;
      noise->counter += noise->period;
      if (noise->shift & 1)
         noise->shift ^= FME7_NOISE_TAPS;
      noise->shift >>= 1;
   }
}

static void exsound_fme7_step_envelope(apu_fme7_envelope *envelope, int volume_bias)
{
   if (envelope->changed & 3)
      envelope->period = ((int64_t)(envelope->coarse << 8) + envelope->fine + 1) << 18;
   if (envelope->changed & 4)
      envelope->position = exsound_fme7_shape_start(envelope->shape);
   envelope->changed = 0;
   // Until register 11 or 12 is written the output stays 0, although a shape write has already
   // moved the position.
   if (envelope->period == 0)
      return;
   envelope->counter -= envelope->step;
   while (envelope->counter < 0) {
      envelope->counter += envelope->period;
      envelope->position = exsound_fme7_shapes[envelope->position].next;
   }
   int level = exsound_fme7_shapes[envelope->position].level;
   // Level 31 adds no attenuation and each level below it adds 2048. A tone's own volume moves in
   // steps of 4096, so two envelope levels equal one volume step. Level 0 is cut to exact silence.
   envelope->output = level ? exsound_log_to_linear((((~level) & 0x1F) << 11) + volume_bias, FME7_SHIFT) : 0;
}

static int exsound_fme7_step_tone(apu_fme7_tone *tone, const apu_fme7_chip *chip)
{
   if (tone->changed & 3)
      tone->period = (((tone->coarse & 0xF) << 8) + tone->fine + 1) << 18;
   tone->changed = 0;
   if (tone->period == 0)
      return 0;
   tone->counter -= tone->step;
   while (tone->counter < 0) {
      tone->counter += tone->period;
      tone->toggles++;
   }
   // Tested after the counter has moved, so a muted square keeps running and comes back in phase.
   if (tone->mixer == 0)
      return 0;
   int h;
   if (tone->volume & 0x10)
      h = chip->envelope.output;
   else if ((tone->volume & 0xF) == 0)
      h = 0;
   else
      h = exsound_log_to_linear((((~tone->volume) & 0xF) << 12) + chip->volume_bias, FME7_SHIFT);
   int value = 0;
   if (tone->mixer & 1)
      value = (tone->toggles & 1) ? h : -h;
   // The noise takes the tone's own height and adds to the square, so with both on the value is
   // -2h, 0 or 2h.
   if (tone->mixer & 2)
      value += chip->noise.output ? h : -h;
   return value;
}

int exsound_fme7_render(apu_fme7_chip *chip)
{
   exsound_fme7_step_noise(&chip->noise);
   exsound_fme7_step_envelope(&chip->envelope, chip->volume_bias);
   int sum = 0;
   for (apu_fme7_tone &tone : chip->tones)
      sum += exsound_fme7_step_tone(&tone, chip);
   return 2 * sum;
}

// ---------------------------------------------------------------- sound core

void exsound_write_fme7(apu_context *context, int address, int value)
{
   exsound_fme7_write(&context->fme7_chip, address, value);
}

int exsound_render_fme7(apu_context *context)
{
   return exsound_fme7_render(&context->fme7_chip);
}

void exsound_reset_fme7(apu_context *context)
{
   exsound_fme7_reset(&context->fme7_chip, context->sample_rate);
}

void exsound_update_rate_fme7(apu_context *context)
{
   // Only the steps change; periods, counters and positions carry on, so a note goes on across a
   // change of rate.
   exsound_fme7_set_rate(&context->fme7_chip, context->sample_rate);
}
