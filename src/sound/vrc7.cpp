// The VRC7-type chip's register decoder and FM synthesis.
#include "sound/vrc7.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/apu.h"
#include "sound/exsound_log.h"

// One cycle is 1024 steps, and each entry is a log value whose bit 0 carries the sign. The chip's
// reset fills all four tables, so it must run before any rendering.
int exsound_vrc7_full_sine[1024];
int exsound_vrc7_half_sine[1024];
int exsound_vrc7_am_table[256];
int exsound_vrc7_pm_table[256];
static bool exsound_vrc7_tables_built = false;

// Indexed by instrument number less one, since number 0 selects the bytes written to registers 0
// to 7.
const uint8_t exsound_vrc7_instruments[15][8] = {
   {0x53, 0x02, 0x10, 0x07, 0xF3, 0xF0, 0x48, 0x1E}, {0x03, 0x51, 0x5E, 0x07, 0xF1, 0xF1, 0x0E, 0x0C},
   {0x01, 0x51, 0x4F, 0x04, 0xD8, 0xE0, 0x0F, 0x0F}, {0x01, 0x41, 0x1A, 0x01, 0xA0, 0xC0, 0xFF, 0xFF},
   {0x02, 0x01, 0x18, 0x07, 0xD2, 0xA1, 0xA7, 0xE8}, {0x34, 0x21, 0xD0, 0x07, 0x44, 0x84, 0xF4, 0xEE},
   {0x21, 0x61, 0x17, 0x07, 0x71, 0x81, 0xCE, 0x9B}, {0x33, 0x31, 0x58, 0x06, 0xF0, 0xF0, 0x0E, 0x0E},
   {0x07, 0x01, 0x2F, 0x00, 0xE0, 0xE0, 0xFF, 0xFF}, {0x37, 0xA1, 0x1B, 0x07, 0xF1, 0xF1, 0xF4, 0xEE},
   {0x07, 0x81, 0x24, 0x07, 0xFF, 0xFF, 0xF4, 0xFF}, {0x61, 0x81, 0x08, 0x72, 0xF0, 0xF0, 0xBD, 0xAC},
   {0x01, 0x02, 0xD6, 0x07, 0xF8, 0xE4, 0xFF, 0xCF}, {0x21, 0x61, 0x00, 0x00, 0xF3, 0xE2, 0xB6, 0xD9},
   {0x11, 0x11, 0xD4, 0x07, 0xFF, 0xFF, 0xFF, 0xFF},
};

static const int exsound_vrc7_multipliers[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
// Feedback by bits 0-2 of byte 3, before the shift of 20 is added.
static const int exsound_vrc7_feedback[8] = {31, 6, 5, 4, 3, 2, 1, 0};

enum {
   // Outside the 1 to 15 that a register's upper four bits can give, so it never matches a
   // built-in instrument.
   VRC7_CUSTOM = 16,
   // A shift of 30 or more makes exsound_log_to_linear return 0, which turns the feedback off.
   VRC7_NO_FEEDBACK = 31,
   VRC7_SILENCE = 0x40000,      // a log value far below hearing
   VRC7_FM_SAMPLE = 0x40000,    // one FM sample in the channel's counter
   VRC7_KEY_ON_ENVELOPE = 0x3F0000,
   VRC7_ENVELOPE_END = 0xFFFFFF,
   VRC7_OUTPUT_SHIFT = 9,
   VRC7_CARRIER_MODULATION_SHIFT = 19,
   VRC7_CHANGED_KEY = 1,
   VRC7_CHANGED_FREQUENCY = 2,
   VRC7_CHANGED_INSTRUMENT = 4,
};

// VRC7_OFF has to stay 0: the reset clears the chip with memset and relies on that leaving every
// operator off.
enum { VRC7_OFF, VRC7_ATTACK, VRC7_DECAY, VRC7_RELEASE, VRC7_SUSTAIN_HOLD, VRC7_KEY_RELEASED };

// floor((52 + 199390 / 409190) x 2^18) and floor((30 + 243630 / 707788) x
// 2^18): both numerators come to the master clock.
int exsound_vrc7_am_period(void)
{
   return exsound_scaled_quotient(52LL * 409190 + 199390, 18, 409190);
}

int exsound_vrc7_pm_period(void)
{
   return exsound_scaled_quotient(30LL * 707788 + 243630, 18, 707788);
}

static const long double exsound_vrc7_pi = 3.14159265358979323846264338327950288L;

// 2 x trunc(-4096 x log2(sin(2 pi k / 1024))) for k = 1 to 255. At 45 degrees
// the exact value is 2048, but its long double result falls a hair below and
// would truncate to 2047: a result this close to a whole number is that
// number. The computation is good to about 1e-15 here, and every other entry
// lies more than 1e-3 from a whole number, so no other entry moves.
static int exsound_vrc7_sine_entry(int k)
{
   const long double exact_tolerance = 1e-9L;
   const long double x = -4096.0L * std::log2(std::sin(2.0L * exsound_vrc7_pi * k / 1024.0L));
   const long double whole = std::nearbyint(x);
   return 2 * (int)(std::fabs(x - whole) < exact_tolerance ? whole : x);
}

static void exsound_vrc7_build_tables(void)
{
   if (exsound_vrc7_tables_built)
      return;
   int *sine = exsound_vrc7_full_sine;
   for (int k = 1; k < 256; k++) {
      int v = exsound_vrc7_sine_entry(k);
      // The quarter wave is mirrored into the second quarter, then repeated with bit 0 set for the
      // negative half. At 45 degrees, entries 128 and 384 hold 4096 (half an octave down) and
      // entries 640 and 896 hold 4097.
      sine[k] = sine[512 - k] = v;
      sine[512 + k] = sine[1024 - k] = v + 1;
   }
   // The zero crossings have no finite logarithm, so they get 32 octaves of attenuation, which
   // converts to 0.
   sine[0] = VRC7_SILENCE;
   sine[256] = 0;
   sine[512] = VRC7_SILENCE + 1;
   sine[768] = 1;
   for (int k = 0; k < 1024; k++)
      exsound_vrc7_half_sine[k] = k < 512 ? sine[k] : VRC7_SILENCE;
   for (int k = 0; k < 256; k++) {
      long double s = std::sin(2.0L * exsound_vrc7_pi * k / 256.0L);
      // Runs from 0 to 3276 in 1/4096 octave, so tremolo takes off at most about 0.8 octave (4.8
      // dB).
      exsound_vrc7_am_table[k] = (int)((s + 1.0L) * 1638.4L);
      // Stays within about 0.8 percent of 65536, or 14 cents either way. It must never be 0,
      // because the vibrato loop adds it until its counter is no longer negative.
      exsound_vrc7_pm_table[k] = (int)(65536.0L * std::pow(2.0L, s * 7.0L / 600.0L));
   }
   exsound_vrc7_tables_built = true;
}

void exsound_vrc7_set_rate(apu_vrc7_chip *chip, int sample_rate)
{
   // FM samples per output sample, in 2^-18 units. At 48000 Hz this is 271515, a little over
   // VRC7_FM_SAMPLE (262144), so now and then one output sample runs two FM samples. The rate must
   // be positive.
   int step = exsound_scaled_quotient(EXSOUND_MASTER_CLOCK, 18, (int64_t)sample_rate * 432);
   for (apu_vrc7_channel &channel : chip->channels)
      channel.step = step;
   chip->am.step = chip->pm.step = step;
}

static void exsound_vrc7_reset_oscillator(apu_vrc7_oscillator *oscillator, int period, const int *table)
{
   oscillator->period = period;
   oscillator->index_mask = 255;
   oscillator->table = table;
   oscillator->output = table[0];
}

void exsound_vrc7_reset(apu_vrc7_chip *chip, int sample_rate)
{
   exsound_vrc7_build_tables();
   std::memset(chip, 0, sizeof *chip);
   for (apu_vrc7_channel &channel : chip->channels) {
      channel.instrument_number = VRC7_CUSTOM;
      channel.feedback_shift = VRC7_NO_FEEDBACK;
      channel.output = VRC7_SILENCE;
      channel.modulator.sine = channel.carrier.sine = exsound_vrc7_full_sine;
   }
   exsound_vrc7_reset_oscillator(&chip->am, exsound_vrc7_am_period(), exsound_vrc7_am_table);
   exsound_vrc7_reset_oscillator(&chip->pm, exsound_vrc7_pm_period(), exsound_vrc7_pm_table);
   // Has to follow the memset, which would clear the steps again.
   exsound_vrc7_set_rate(chip, sample_rate);
   // A log value added to each channel's output. It must be even, or it would flip the sign in bit
   // 0.
   chip->master_attenuation = 32;
}

// ---------------------------------------------------------------- registers

static void exsound_vrc7_take_instrument(apu_vrc7_channel *channel, const int *bytes, int number)
{
   // The channel keeps its own copy, so later writes to the custom registers don't reach it until
   // its instrument register is written again.
   std::memcpy(channel->instrument, bytes, sizeof channel->instrument);
   channel->instrument_number = number;
   channel->changed |= VRC7_CHANGED_INSTRUMENT;
}

static void exsound_vrc7_write_instrument(apu_vrc7_chip *chip, int n, int value)
{
   apu_vrc7_channel *channel = &chip->channels[n];
   int number = value >> 4;
   // Selecting the instrument already loaded skips the reload, which would also clear the
   // modulator's feedback. The value must fit in 8 bits to keep the number within the table.
   if (number != 0 && number != channel->instrument_number) {
      int bytes[8];
      for (int i = 0; i < 8; i++)
         bytes[i] = exsound_vrc7_instruments[number - 1][i];
      exsound_vrc7_take_instrument(channel, bytes, number);
   } else if (number == 0 &&
              !(channel->instrument_number == VRC7_CUSTOM && !(chip->custom_changed & (1 << n)))) {
      exsound_vrc7_take_instrument(channel, chip->custom_instrument, VRC7_CUSTOM);
      chip->custom_changed &= ~(1 << n);
   }
   // Takes effect without a changed flag, as it is read afresh for each FM sample. One volume step
   // is 4 x 512 / 4096, or half an octave (3 dB).
   channel->carrier.total_level = (value & 0x0F) * 4;
}

static void exsound_vrc7_write_register(apu_vrc7_chip *chip, int reg, int value)
{
   if (reg <= 0x07) {
      chip->custom_instrument[reg] = value;
      // One bit for each of the six channels; each clears its own when it takes the new bytes.
      chip->custom_changed = 0x3F;
      return;
   }
   int n = reg & 0x0F;
   if (reg < 0x10 || reg > 0x3F || n > 5)
      return;
   apu_vrc7_channel *channel = &chip->channels[n];
   switch (reg >> 4) {
   case 1:
      channel->frequency_low = value;
      channel->changed |= VRC7_CHANGED_FREQUENCY;
      break;
   case 2:
      channel->block_key = value;
      channel->changed |= VRC7_CHANGED_KEY;
      break;
   default:
      exsound_vrc7_write_instrument(chip, n, value);
      break;
   }
}

void exsound_vrc7_write(apu_vrc7_chip *chip, int address, int value)
{
   // The latched number stays in place, so repeated data writes go to the same register. Other
   // addresses are ignored.
   if (address == 0x9010)
      chip->address = value;
   else if (address == 0x9030)
      exsound_vrc7_write_register(chip, chip->address, value);
}

// ---------------------------------------------------------------- pending changes

// The instrument's fields of one operator: byte 0 or 1 is its own, the
// others are shared out between the two.
static void exsound_vrc7_load_operator(apu_vrc7_operator *op, const int *instrument, int which)
{
   int own = instrument[which];
   op->tremolo = (own >> 7) & 1;
   op->vibrato = (own >> 6) & 1;
   op->sustained = (own >> 5) & 1;
   op->key_scale = (instrument[2 + which] >> 6) & 3;
   op->sine = (instrument[3] & (which ? 0x10 : 0x08)) ? exsound_vrc7_half_sine : exsound_vrc7_full_sine;
   // Rates are held times four so that key scaling can add steps finer than one register unit.
   op->attack_rate4 = (instrument[4 + which] >> 4) * 4;
   op->decay_rate4 = (instrument[4 + which] & 0x0F) * 4;
   // Brings the level to the envelope's scale, where 0x80000 is one octave: each step of the upper
   // four bits is 0x40000, or 3 dB.
   op->sustain_level = (instrument[6 + which] & 0xF0) << 14;
   op->release_rate4 = (instrument[6 + which] & 0x0F) * 4;
}

static int exsound_vrc7_min63(int v)
{
   return std::min(v, 63);
}

static void exsound_vrc7_set_rates(apu_vrc7_operator *op, int own, int block_key)
{
   if (own & 0x10) {
      // The block and the top frequency bit form a 4-bit key code, so higher notes run faster
      // envelopes. With code 11 and key scale 1, k is 11 >> 2 = 2. A decay or release rate of zero
      // stays zero whatever the key.
      int k = (block_key & 0x0F) >> (3 - op->key_scale);
      op->attack_shift = op->attack_rate4 == 0 ? 15 : 15 - (exsound_vrc7_min63(op->attack_rate4 + k) >> 2);
      op->decay_rate = op->decay_rate4 == 0 ? 0 : exsound_vrc7_min63(op->decay_rate4 + k);
      op->release_rate = op->release_rate4 == 0 ? 0 : exsound_vrc7_min63(op->release_rate4 + k);
   } else {
      op->attack_shift = 15 - (op->attack_rate4 >> 2);
      op->decay_rate = op->decay_rate4;
      op->release_rate = op->release_rate4;
   }
}

static void exsound_vrc7_apply_key(apu_vrc7_channel *channel)
{
   int key = (channel->block_key >> 4) & 1;
   apu_vrc7_operator *ops[2] = {&channel->modulator, &channel->carrier};
   // Only a change of key acts. Since changes are applied when rendering, a key released and
   // pressed again between two output samples does not restart the note.
   if (key != channel->key) {
      channel->key = key;
      for (apu_vrc7_operator *op : ops) {
         if (key) {
            op->envelope_state = VRC7_ATTACK;
            op->envelope = VRC7_KEY_ON_ENVELOPE;
         } else if (op->envelope_state != VRC7_OFF) {
            op->envelope_state = VRC7_KEY_RELEASED;
         }
      }
   }
   // The sustain bit is taken on every key write, so it can change during a note or its release.
   for (apu_vrc7_operator *op : ops)
      op->sustain = (channel->block_key >> 5) & 1;
}

static void exsound_vrc7_apply_changes(apu_vrc7_channel *channel)
{
   const int *instrument = channel->instrument;
   // Bit 0 of block_key is the ninth frequency bit. For example, low byte 0x22 and block_key 0x19
   // give f = 290 and block 4; with multiplier entry 1 the increment is 2 x 290 << 4 = 9280. One
   // wave is 2^20 phase units, so at about 49716 FM samples a second this sounds at 440 Hz.
   int f = (channel->frequency_low + channel->block_key * 256) & 0x1FF;
   int block = (channel->block_key >> 1) & 7;
   channel->modulator.phase_increment = exsound_vrc7_multipliers[instrument[0] & 0x0F] * f << block;
   channel->carrier.phase_increment = exsound_vrc7_multipliers[instrument[1] & 0x0F] * f << block;

   // The instrument goes first: the rates worked out below need the rate fields and key scale that
   // it loads.
   if (channel->changed & VRC7_CHANGED_INSTRUMENT) {
      channel->feedback_shift = std::min(exsound_vrc7_feedback[instrument[3] & 7] + 20, (int)VRC7_NO_FEEDBACK);
      exsound_vrc7_load_operator(&channel->modulator, instrument, 0);
      exsound_vrc7_load_operator(&channel->carrier, instrument, 1);
      channel->modulator.total_level = instrument[2] & 0x3F;
      channel->modulator_output = 0;
   }
   if (channel->changed & VRC7_CHANGED_KEY)
      exsound_vrc7_apply_key(channel);
   if (channel->changed & (VRC7_CHANGED_KEY | VRC7_CHANGED_INSTRUMENT)) {
      exsound_vrc7_set_rates(&channel->modulator, instrument[0], channel->block_key);
      exsound_vrc7_set_rates(&channel->carrier, instrument[1], channel->block_key);
   }
   channel->changed = 0;
}

// ---------------------------------------------------------------- rendering

static void exsound_vrc7_step_oscillator(apu_vrc7_oscillator *oscillator)
{
   oscillator->counter -= oscillator->step;
   // Ends only with a positive period, which the reset supplies.
   while (oscillator->counter < 0) {
      oscillator->counter += oscillator->period;
      oscillator->index++;
   }
   oscillator->index &= oscillator->index_mask;
   oscillator->output = oscillator->table[oscillator->index];
}

// Moves the envelope one FM sample on; false when the operator is off.
static bool exsound_vrc7_step_envelope(apu_vrc7_operator *op)
{
   // The envelope is an attenuation: 0 is loudest, and a note fades as it grows.
   switch (op->envelope_state) {
   case VRC7_ATTACK: {
      // The step shrinks with the envelope, giving a curved attack; the added 1 keeps it moving
      // when the shift leaves nothing. With shift 0 the step exceeds the envelope, so the attack
      // ends at once.
      int d = (op->envelope >> op->attack_shift) + 1;
      if (op->envelope > d) {
         op->envelope -= d;
         break;
      }
      op->envelope = 0;
      op->envelope_state = VRC7_DECAY;
   }
      [[fallthrough]];
   case VRC7_DECAY:
      // A sustained operator holds this level until the key is released; any other goes on fading
      // at its release rate with the key still down.
      if (op->envelope >= op->sustain_level)
         op->envelope_state = op->sustained ? VRC7_SUSTAIN_HOLD : VRC7_RELEASE;
      else
         op->envelope += op->decay_rate;
      break;
   case VRC7_RELEASE:
      if (op->envelope > VRC7_ENVELOPE_END)
         op->envelope_state = VRC7_OFF;
      else
         op->envelope += op->release_rate;
      break;
   case VRC7_KEY_RELEASED:
      if (op->envelope > VRC7_ENVELOPE_END)
         op->envelope_state = VRC7_OFF;
      else
         op->envelope += op->sustain ? 20 : (op->sustained ? op->release_rate : 52);
      break;
   default:
      break;
   }
   return op->envelope_state != VRC7_OFF;
}

// One FM sample of one operator, as a log value.
static int exsound_vrc7_operator_sample(apu_vrc7_operator *op, const apu_vrc7_chip *chip)
{
   if (!op->vibrato) {
      op->phase += (uint32_t)op->phase_increment;
   } else {
      // The phase advances on average 65536 / pm.output times per FM sample, so a larger table
      // value lowers the pitch slightly.
      op->vibrato_counter -= 0x10000;
      while (op->vibrato_counter < 0) {
         op->phase += (uint32_t)op->phase_increment;
         op->vibrato_counter += chip->pm.output;
      }
   }
   // The mask wraps negative modulation too, and the phase's 32-bit overflow falls on a whole
   // number of waves, so neither causes a jump.
   int index = ((int)(op->phase >> 10) + op->modulation_input) & 0x3FF;
   if (!exsound_vrc7_step_envelope(op))
      return 0x1000000 + op->sine[index];
   // Doubling the summed attenuation leaves bit 0 clear, so the sign from the sine entry survives.
   return op->sine[index] +
          2 * ((op->envelope >> 7) + op->total_level * 512 + (op->tremolo ? chip->am.output : 0));
}

static void exsound_vrc7_fm_sample(apu_vrc7_channel *channel, const apu_vrc7_chip *chip)
{
   // The modulator is fed its own previous output, while the carrier is bent by the modulator
   // sample just made, so the modulator must run first.
   channel->modulator.modulation_input = channel->modulator_output;
   int t = exsound_vrc7_operator_sample(&channel->modulator, chip);
   channel->modulator_output = exsound_log_to_linear(t, channel->feedback_shift);
   channel->carrier.modulation_input = exsound_log_to_linear(t, VRC7_CARRIER_MODULATION_SHIFT);
   channel->output = exsound_vrc7_operator_sample(&channel->carrier, chip);
}

int exsound_vrc7_render(apu_vrc7_chip *chip)
{
   exsound_vrc7_step_oscillator(&chip->am);
   exsound_vrc7_step_oscillator(&chip->pm);
   int sum = 0;
   for (apu_vrc7_channel &channel : chip->channels) {
      if (channel.changed)
         exsound_vrc7_apply_changes(&channel);
      // When no FM sample is due, as often happens at output rates above the chip's own, the
      // channel repeats its last output.
      channel.sample_counter -= channel.step;
      while (channel.sample_counter < 0) {
         exsound_vrc7_fm_sample(&channel, chip);
         channel.sample_counter += VRC7_FM_SAMPLE;
      }
      sum += exsound_log_to_linear(channel.output + chip->master_attenuation, VRC7_OUTPUT_SHIFT);
   }
   return sum;
}

// ---------------------------------------------------------------- sound core

void exsound_write_vrc7(apu_context *context, int address, int value)
{
   exsound_vrc7_write(&context->vrc7_chip, address, value);
}

int exsound_render_vrc7(apu_context *context)
{
   return exsound_vrc7_render(&context->vrc7_chip);
}

void exsound_reset_vrc7(apu_context *context)
{
   // Takes the context's sample rate, which must be set beforehand.
   exsound_vrc7_reset(&context->vrc7_chip, context->sample_rate);
}

void exsound_update_rate_vrc7(apu_context *context)
{
   // Changes only the clock steps, so notes in progress keep their phases and envelopes.
   exsound_vrc7_set_rate(&context->vrc7_chip, context->sample_rate);
}
