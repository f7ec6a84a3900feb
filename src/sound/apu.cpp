// The sound core: record, register queues, the 2A03 channels and the frame
// renderers.
//
// The channels do not run in step with the processor. Each register write is
// stamped with the processor cycle count and queued; once a frame the
// renderer walks its own sample clock from where the previous frame ended and
// applies every write whose stamp the clock has reached before computing that
// sample. Every channel keeps a 16.16 fixed-point phase in processor cycles
// and outputs the exact time-weighted mean of its level over each sample.
#include "sound/apu.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/cpu.h"
#include "core/log.h"

// Turns register writes into samples. The processor side calls apu_queue_write and
// apu_queue_exsound_write; later apu_render_mono or apu_render_stereo runs apu_render_samples,
// which feeds due writes to apu_apply_register or the expansion chip, steps the voices, then
// mixes, filters, clamps and stores. Most of these calls work on apu_current_context, so apu_new
// or apu_bind must come first. The timing tables, noise register, ideal triangle position and
// filter memories are globals outside the record: two contexts would share them, and
// apu_reset_state does not clear the last three.
#define APU_ASSERT(condition)                                                           \
   do {                                                                                 \
      if (!(condition))                                                                 \
         log_assertion_failed(__LINE__, "apu");                                         \
   } while (0)

apu_context *apu_current_context = nullptr;

int apu_decay_table[16];
int apu_length_table[32];
int apu_linear_table[128];
const int apu_length_frames[32] = {
   5, 127, 10, 1, 19, 2, 40, 3, 80, 4, 30, 5, 7, 6, 13, 7,
   6, 8, 12, 9, 24, 10, 48, 11, 96, 12, 36, 13, 8, 14, 16, 15,
};
// Taken from the length counters at each sample: 5 normally, 4 once bit 7 of $4017 is set, which
// makes lengths, envelopes and sweeps run at four fifths of the speed.
int apu_length_step = 5;

int apu_exp_table[4096];
int apu_attenuation_table[65];
static bool apu_log_tables_built = false;

int apu_unsigned_output = 1;

// One bit must be set at the start: from zero the feedback would stay zero and the noise would
// never change.
int apu_noise_shift = 0x4000;
int apu_noise_level = 0;
float apu_triangle_position = 0.0f;
int apu_filter_memory = 0;
int apu_filter_memory_left = 0;
int apu_filter_memory_right = 0;

static const int apu_duty_steps[4] = {2, 4, 8, 12};
// The largest period for each shift that can still be swept upwards within 11 bits: shift 1 gives
// 1365 + 682 = 2047, shift 7 gives 2032 + 15 = 2047.
static const int apu_sweep_limits[8] = {1023, 1365, 1638, 1820, 1927, 1985, 2016, 2032};
static const int apu_noise_periods[16] = {
   4, 8, 16, 32, 64, 96, 128, 160, 202, 254, 380, 508, 762, 1016, 2034, 4068,
};
static const int apu_dmc_periods[16] = {
   428, 380, 340, 320, 286, 254, 226, 214, 190, 160, 142, 128, 106, 85, 72, 54,
};

// 1,789,772.5 Hz (the NTSC processor clock) in 16.16 fixed point: the sample
// clock runs at this rate whatever the region.
static const double APU_CLOCK_FIXED = 117294530560.0;

static apu_context *apu_require(void)
{
   APU_ASSERT(apu_current_context != nullptr);
   return apu_current_context;
}

// ---------------------------------------------------------------- the clock

// The processor's cycle count: continuous across the wrap of its dot
// counter (modulo 2^32 cycles), so stamps compare by their difference.
int32_t apu_cycle_now(void)
{
   return (int32_t)cpu_get_cycles(0);
}

// True when the stamp lies at or before the clock.
static inline bool apu_due(int32_t stamp, uint32_t clock)
{
   // The signed difference keeps its meaning across the wrap while the two are less than 2^31
   // cycles apart: stamp 5 against clock 0xFFFFFFFB gives 10, so it is not due yet.
   return (int32_t)((uint32_t)stamp - clock) <= 0;
}

// A DMC fetch holds the processor for one cycle (three dots).
static void apu_steal_processor_cycle(void)
{
   cpu_state.cycle_counter += 3;
}

// Rounds a 16.16 rate to whole cycles by adding the top bit of the fraction: at 44,100 Hz the rate
// is about 40.58 and the result 41.
int apu_rate_cycles(int32_t cycle_rate)
{
   return (cycle_rate >> 16) + ((cycle_rate >> 15) & 1);
}

// ---------------------------------------------------------------- tables

static void apu_build_timing(apu_context *context)
{
   // Counters hold samples times five, since a length loses apu_length_step per sample. At 735
   // samples a frame, a length of 5 frames is 735 * 5 * 5 = 18375, which lasts 3675 samples at
   // step 5. Envelopes and the linear counter lose four times the step, so one unit there is a
   // quarter of a frame: 3675 / 20, about 184 samples.
   int spf = context->samples_per_frame;
   for (int i = 0; i < 16; i++)
      apu_decay_table[i] = (i + 1) * spf * 5;
   for (int i = 0; i < 32; i++)
      apu_length_table[i] = spf * apu_length_frames[i] * 5;
   for (int i = 0; i < 128; i++)
      apu_linear_table[i] = i * spf * 5;
}

static void apu_store_output_params(apu_context *context, int sample_rate, float refresh_rate,
                                    int sample_bits)
{
   // The glue clamps its settings; these guards only keep the arithmetic
   // defined for a caller that does not.
   if (sample_rate < 1)
      sample_rate = 1;
   if (!(refresh_rate > 0.0f))
      refresh_rate = 60.0f;
   context->sample_rate = sample_rate;
   context->refresh_rate = refresh_rate;
   context->sample_bits = sample_bits;
   context->samples_per_frame = (int)((float)sample_rate / refresh_rate);
   context->cycle_rate = (int32_t)(APU_CLOCK_FIXED / sample_rate);
   apu_build_timing(context);
}

static void apu_build_log_tables(void)
{
   if (apu_log_tables_built)
      return;
   for (int i = 0; i < 4096; i++)
      apu_exp_table[i] = (int)(std::pow(2.0L, -(long double)i / 4096.0L) * 1073741824.0L);
   // Level 0 has no logarithm, so it gets a fixed attenuation above all the others. The rest fall
   // by 8192 for each doubling: 49152 at 1, 8192 at 32, 0 at 64.
   apu_attenuation_table[0] = 0x1E000;
   for (int i = 1; i <= 64; i++)
      apu_attenuation_table[i] = 2 * (int)((6.0L - std::log2((long double)i)) * 4096.0L);
   apu_log_tables_built = true;
}

// ---------------------------------------------------------------- life cycle

apu_context *apu_new(int sample_rate, float refresh_rate, int sample_bits)
{
   apu_context *context = new (std::nothrow) apu_context;
   if (!context)
      return nullptr;
   std::memset(context, 0, sizeof *context);
   // Comes before apu_reset_state, whose register writes read the timing tables and the cycle
   // rate. The record must also be current by then, as the reset finds it through apu_require.
   apu_store_output_params(context, sample_rate, refresh_rate, sample_bits);
   context->square_1.sweep_complement = 1;
   context->square_2.sweep_complement = 0;
   apu_current_context = context;
   apu_reset_state();
   for (int &enabled : context->channel_enabled)
      enabled = 1;
   context->triangle.ideal = 0;
   context->exsound_interface = nullptr;
   return context;
}

void apu_delete(apu_context **ref)
{
   if (!ref || !*ref)
      return;
   apu_context *context = *ref;
   if (context->exsound_interface && context->exsound_interface->shutdown)
      context->exsound_interface->shutdown(context);
   // Nothing may reach the freed record afterwards.
   if (apu_current_context == context)
      apu_current_context = nullptr;
   delete context;
   *ref = nullptr;
}

void apu_bind(apu_context *context)
{
   APU_ASSERT(context != nullptr);
   apu_current_context = context;
}

apu_context *apu_current(void)
{
   return apu_require();
}

void apu_reset_state(void)
{
   apu_context *context = apu_require();

   std::memset(context->write_queue, 0, sizeof context->write_queue);
   std::memset(context->exsound_queue, 0, sizeof context->exsound_queue);
   context->write_head = context->write_tail = 0;
   context->exsound_head = context->exsound_tail = 0;
   context->exsound_chips = APU_EXSOUND_NONE;
   // The processor's counter is never rebased, so the sample clock restarts
   // at the present cycle: writes made after the reset play on time.
   context->last_render_cycle = apu_cycle_now();

   // The triangle's shape is an option, not chip state, so it is carried over the clearing. The
   // channel switches and filter flags lie outside the cleared structures and stay as well.
   int ideal = context->triangle.ideal;
   std::memset(&context->square_1, 0, sizeof context->square_1);
   std::memset(&context->square_2, 0, sizeof context->square_2);
   std::memset(&context->triangle, 0, sizeof context->triangle);
   std::memset(&context->noise, 0, sizeof context->noise);
   std::memset(&context->dmc, 0, sizeof context->dmc);
   context->triangle.ideal = ideal;
   context->square_1.sweep_complement = 1;
   context->square_2.sweep_complement = 0;

   // Cleared first, so that the zero writes to $4003, $4007, $400B and $400F load lengths without
   // starting a channel; the $4015 write then clears those lengths. The writes go past the queue
   // and take effect at once.
   context->status_register = 0;
   for (int address = 0x4000; address <= 0x4013; address++)
      apu_apply_register((uint16_t)address, 0);
   apu_apply_register(0x4015, 0);

   if (context->exsound_interface && context->exsound_interface->reset)
      context->exsound_interface->reset(context);

   apu_build_log_tables();
   for (const apu_exsound_chip &chip : apu_exsound_chip_list)
      chip.reset(context);

   apu_length_step = 5;
}

void apu_set_output_params(int sample_rate, float refresh_rate, int sample_bits)
{
   apu_context *context = apu_require();
   apu_store_output_params(context, sample_rate, refresh_rate, sample_bits);
   // The chips' clock steps follow the output rate; their state stays.
   for (const apu_exsound_chip &chip : apu_exsound_chip_list)
      chip.update_rate(context);
}

void apu_set_option(int option, int value)
{
   apu_context *context = apu_require();
   if (option == 0)
      context->triangle.ideal = value;
}

void apu_enable_channel(int channel, int value)
{
   apu_context *context = apu_require();
   if (channel >= 0 && channel < APU_CHANNEL_COUNT)
      context->channel_enabled[channel] = value;
}

void apu_set_filters(int flags)
{
   apu_require()->filters = flags;
}

void apu_attach_exsound(apu_context *context, apu_exsound_interface *interface)
{
   APU_ASSERT(context != nullptr);
   context->exsound_interface = interface;
   if (interface && interface->init)
      interface->init(context, interface);
}

// ---------------------------------------------------------------- queues

void apu_queue_write(unsigned address, unsigned value)
{
   // The head is the next free entry and equal indices mean an empty ring, so at most
   // APU_QUEUE_MASK writes may wait between two renders.
   apu_context *context = apu_require();
   if (!((address >= 0x4000 && address <= 0x4013) || address == 0x4015 || address == 0x4017))
      return;
   apu_queued_write &entry = context->write_queue[context->write_head];
   entry.cycle = apu_cycle_now();
   entry.register_address = (int32_t)address;
   entry.register_value = (int32_t)(value & 0xFF);
   context->write_head = (context->write_head + 1) & APU_QUEUE_MASK;
}

void apu_queue_exsound_write(unsigned address, unsigned value)
{
   apu_context *context = apu_require();
   apu_queued_write &entry = context->exsound_queue[context->exsound_head];
   entry.cycle = apu_cycle_now();
   entry.register_address = (int32_t)address;
   entry.register_value = (int32_t)(value & 0xFF);
   context->exsound_head = (context->exsound_head + 1) & APU_QUEUE_MASK;
}

int apu_read_status(int address)
{
   apu_require();
   if (address == 0x4015)
      return 0;
   return (address >> 8) & 0xFF;
}

// ---------------------------------------------------------------- registers

template <typename Voice> static void apu_write_volume(Voice &voice, int b)
{
   voice.registers[0] = b;
   voice.volume = b & 15;
   voice.envelope_period = apu_decay_table[b & 15];
   voice.halt = (b >> 5) & 1;
   voice.constant_volume = (b >> 4) & 1;
}

static void apu_write_square(apu_context *context, apu_square &square, int reg, int b, int bit)
{
   switch (reg) {
   case 0:
      apu_write_volume(square, b);
      square.duty = apu_duty_steps[b >> 6];
      break;
   case 1:
      square.registers[1] = b;
      square.sweep_enabled = (b >> 7) & 1;
      square.sweep_period = apu_decay_table[(b >> 4) & 7];
      square.sweep_negate = (b >> 3) & 1;
      square.sweep_shift = b & 7;
      square.sweep_limit = apu_sweep_limits[b & 7];
      break;
   case 2:
      square.registers[2] = b;
      square.period = (square.period & ~0xFF) | b;
      break;
   case 3:
      square.registers[3] = b;
      square.period = ((b & 7) << 8) | (square.period & 0xFF);
      square.length = apu_length_table[b >> 3];
      // Restarts the note, with the envelope at full volume and the duty at its first step. The
      // length is loaded even when the status bit is off, but an idle square then stays idle.
      square.envelope_counter = 0;
      square.duty_step = 0;
      if (context->status_register & bit)
         square.active = 1;
      break;
   }
}

void apu_apply_register(uint16_t address, uint8_t value)
{
   apu_context *context = apu_require();
   const int b = value;
   apu_triangle &triangle = context->triangle;
   apu_noise &noise = context->noise;
   apu_dmc &dmc = context->dmc;

   switch (address) {
   case 0x4000: case 0x4001: case 0x4002: case 0x4003:
      apu_write_square(context, context->square_1, address & 3, b, 0x01);
      break;
   case 0x4004: case 0x4005: case 0x4006: case 0x4007:
      apu_write_square(context, context->square_2, address & 3, b, 0x02);
      break;
   case 0x4008:
      triangle.registers[0] = b;
      triangle.halt = (b >> 7) & 1;
      if (!triangle.counter_started && triangle.length > 0)
         triangle.linear_counter = apu_linear_table[b & 0x7F];
      break;
   case 0x400A:
      triangle.registers[1] = b;
      triangle.period = (((triangle.registers[2] & 7) << 8) + b + 1) << 16;
      break;
   case 0x400B: {
      int cycles = apu_rate_cycles(context->cycle_rate);
      triangle.registers[2] = b;
      // 228 cycles in samples, 5 at 44,100 Hz, where a sample is 41 cycles. The divisor is guarded
      // because very high output rates round to zero cycles.
      triangle.write_delay = 228 / (cycles > 0 ? cycles : 1);
      triangle.period = ((triangle.registers[1] + ((b & 7) << 8)) + 1) << 16;
      triangle.counter_started = 0;
      triangle.length = apu_length_table[b >> 3];
      triangle.linear_counter = apu_linear_table[triangle.registers[0] & 0x7F];
      if (context->status_register & 0x04)
         triangle.active = 1;
      break;
   }
   case 0x400C:
      apu_write_volume(noise, b);
      break;
   case 0x400E:
      noise.registers[1] = b;
      noise.period = apu_noise_periods[b & 15] << 16;
      noise.feedback_tap = (b & 0x80) ? 64 : 2;
      break;
   case 0x400F:
      noise.registers[2] = b;
      noise.envelope_counter = 0;
      noise.length = apu_length_table[b >> 3];
      if (context->status_register & 0x08)
         noise.active = 1;
      break;
   case 0x4010:
      dmc.control = b;
      dmc.period = apu_dmc_periods[b & 15] << 16;
      dmc.loop = (b >> 6) & 1;
      dmc.irq_enabled = (b >> 7) & 1;
      break;
   case 0x4011:
      dmc.delta = b & 0x7F;
      break;
   case 0x4012:
      dmc.address_register = b;
      dmc.start_address = 0xC000 + 64 * b;
      break;
   case 0x4013:
      dmc.length_register = b;
      // In bits, for 16 * b + 1 bytes: b = 1 gives 136 bits, or 17 bytes. The result is a multiple
      // of 8, on which the byte fetch in apu_render_dmc relies.
      dmc.bits_reload = 128 * b + 8;
      break;
   case 0x4015:
      context->status_register = b;
      // A clear bit silences its channel at once, but a set bit only permits the next length write
      // to start it. The DMC differs: a set bit starts it, unless a sample is still playing, which
      // goes on undisturbed.
      if (!(b & 0x01)) {
         context->square_1.active = 0;
         context->square_1.length = 0;
      }
      if (!(b & 0x02)) {
         context->square_2.active = 0;
         context->square_2.length = 0;
      }
      if (!(b & 0x04)) {
         triangle.active = 0;
         triangle.counter_started = 0;
         triangle.write_delay = 0;
         triangle.length = 0;
         triangle.linear_counter = 0;
      }
      if (!(b & 0x08)) {
         noise.active = 0;
         noise.length = 0;
      }
      if (b & 0x10) {
         if (dmc.bits_left == 0) {
            dmc.fetch_address = dmc.start_address;
            dmc.bits_left = dmc.bits_reload;
         }
      } else {
         dmc.bits_left = 0;
      }
      break;
   case 0x4017:
      apu_length_step = (b & 0x80) ? 4 : 5;
      break;
   default:
      break;
   }
}

// ---------------------------------------------------------------- channels

template <typename Voice> static void apu_run_envelope(Voice &voice)
{
   voice.envelope_phase -= 4 * apu_length_step;
   // A frame of no samples makes the periods zero, and the loop below would never end.
   if (voice.envelope_period <= 0) {
      voice.envelope_phase = 0;
      return;
   }
   // Each expiry moves the counter one step from 0, full volume, towards 15, silence. With halt
   // set it wraps to 0 and repeats, otherwise it stays at 15.
   while (voice.envelope_phase < 0) {
      voice.envelope_phase += voice.envelope_period;
      if (voice.halt)
         voice.envelope_counter = (voice.envelope_counter + 1) & 15;
      else if (voice.envelope_counter < 15)
         voice.envelope_counter++;
   }
}

template <typename Voice> static int apu_envelope_volume(const Voice &voice)
{
   int v = voice.constant_volume ? voice.volume : 15 - voice.envelope_counter;
   return v << 8;
}

int apu_render_square(apu_square *square)
{
   apu_square &s = *square;
   // An idle square holds its last level, so the output does not jump when a note ends.
   if (!s.active || s.length <= 0)
      return s.output << 8;

   if (!s.halt)
      s.length -= apu_length_step;
   apu_run_envelope(s);
   const int volume = apu_envelope_volume(s);

   // Tested after the length and envelope have run, so they keep time while the pitch is out of
   // range. Downward sweeps skip the limit, as their period only shrinks.
   if (s.period <= 7 || (!s.sweep_negate && s.period > s.sweep_limit))
      return s.output << 8;

   if (s.sweep_enabled && s.sweep_shift) {
      s.sweep_phase -= 2 * apu_length_step;
      if (s.sweep_period <= 0)
         s.sweep_phase = 0;
      while (s.sweep_phase < 0) {
         s.sweep_phase += s.sweep_period;
         // Square 1 takes off one more: period 400 at shift 2 falls to 299 there and to 300 on
         // square 2. Upwards both reach 500.
         if (s.sweep_negate)
            s.period -= (s.period >> s.sweep_shift) + s.sweep_complement;
         else
            s.period += s.period >> s.sweep_shift;
      }
   }

   const int rate = apu_require()->cycle_rate;
   const int step_length = (s.period + 1) << 16;
   float sign = s.duty_step < s.duty ? 1.0f : -1.0f;
   // phase is what remains of the current duty step. The sample takes the old level for that
   // remainder, then each new step in full, or only the part inside the sample if the step reaches
   // beyond it. In cycles, with rate 40, step 30 and phase 20: 20 at the old level, then 30 - 10 =
   // 20 at the new, and phase 10 is left. The weights add up to rate, so the division gives a mean
   // between minus and plus volume.
   float area = sign * (float)(s.phase < rate ? s.phase : rate);
   s.phase -= rate;
   while (s.phase < 0) {
      s.phase += step_length;
      s.duty_step = (s.duty_step + 1) & 15;
      sign = s.duty_step < s.duty ? 1.0f : -1.0f;
      area += sign * (float)(s.phase > 0 ? step_length - s.phase : step_length);
   }
   s.output = (int)std::floor((float)volume * area / (float)rate + 0.5f);
   return s.output << 8;
}

static inline int apu_triangle_level(int step)
{
   return step < 16 ? step : 31 - step;
}

// The ideal triangle: a position moving linearly between -8 and +8 and
// folded at the walls; returns 512 times its mean over the sample.
static float apu_ideal_triangle(apu_triangle &t, int rate)
{
   float start = apu_triangle_position;
   // The period cannot be zero here: apu_render_triangle turns away one below four cycles. step is
   // borrowed as the direction, 1 for falling.
   float distance = (float)rate / (float)t.period;
   float end = t.step == 1 ? start - distance : start + distance;
   float length_sum = 0.0f, area = 0.0f;
   // A position exactly on the upper wall counts as inside: folding it would
   // give the same position again.
   while (end > 8.0f || end < -8.0f) {
      float wall = end > 8.0f ? 8.0f : -8.0f;
      float span = std::fabs(wall - start);
      length_sum += span;
      // Twice the area under a straight piece. From 7, rising by 3, the position meets the wall at
      // 8 and folds back to 6: 15 * 1 + 14 * 2 = 43, which over a distance of 3 gives 14.33, twice
      // the mean.
      area += (start + wall) * span;
      start = wall;
      if (wall > 0.0f) {
         t.step = 1;
         end = 16.0f - end;
      } else {
         t.step = 0;
         end = -16.0f - end;
      }
   }
   float last = std::fabs(end - start);
   float total = last + length_sum;
   float mean2 = total > 0.0f ? ((start + end) * last + area) * (1.0f / total) : 2.0f * end;
   apu_triangle_position = end;
   return mean2 * 256.0f;
}

int apu_render_triangle(apu_triangle *triangle)
{
   apu_triangle &t = *triangle;
   if (!t.active || t.length <= 0)
      return ((t.output * 21) >> 4) << 8;

   // Until counting starts, the length and linear counter stand still and only write_delay runs,
   // and that only with halt clear, so a halted note is held. Once started, halt stops the length
   // but not the linear counter.
   if (t.counter_started) {
      if (t.linear_counter > 0)
         t.linear_counter -= 4 * apu_length_step;
      if (!t.halt)
         t.length -= apu_length_step;
   } else if (!t.halt && t.write_delay != 0) {
      if (--t.write_delay == 0)
         t.counter_started = 1;
   }

   if (t.linear_counter < 1 || t.period < 0x40000)
      return ((t.output * 21) >> 4) << 8;

   const int rate = apu_require()->cycle_rate;
   float level;
   if (t.ideal) {
      level = apu_ideal_triangle(t, rate);
   } else {
      // The same weighing as in the squares, but with levels 0 to 15, so this shape stays at or
      // above zero, up to 7680, while the ideal one swings between -4096 and 4096.
      double high = (double)apu_triangle_level(t.step) * (t.phase < rate ? t.phase : rate);
      t.phase -= rate;
      while (t.phase < 0) {
         t.step = (t.step + 1) & 31;
         t.phase += t.period;
         high += (double)apu_triangle_level(t.step) * (t.phase < 1 ? t.period : t.period - t.phase);
      }
      level = (float)(high * 512.0 / rate);
   }
   t.output = (int)std::floor(level + 0.5f);
   return ((t.output * 21) >> 4) << 8;
}

int apu_render_noise(apu_noise *noise)
{
   apu_noise &n = *noise;
   if (!n.active || n.length <= 0)
      return ((n.output * 13) >> 4) << 8;

   if (!n.halt)
      n.length -= apu_length_step;
   apu_run_envelope(n);
   const int volume = apu_envelope_volume(n);

   const int rate = apu_require()->cycle_rate;
   float area = (apu_noise_level ? 1.0f : -1.0f) * (float)(n.phase < rate ? n.phase : rate);
   n.phase -= rate;
   if (n.period <= 0)
      n.phase = 0;
   while (n.phase < 0) {
      n.phase += n.period;
      int s = apu_noise_shift;
      // Bit 0 and the tapped bit are combined into bit 14 as the register moves right, and the bit
      // shifted out sets the level, 0 being high. From 0x4000 the first step gives 0x2000 and a
      // high level.
      int feedback = (s & 1) ^ ((s & n.feedback_tap) ? 1 : 0);
      apu_noise_shift = (feedback << 14) | (s >> 1);
      apu_noise_level = 1 - (s & 1);
      float part = (float)(n.phase < 1 ? n.period : n.period - n.phase);
      area += (s & 1) ? -part : part;
   }
   n.output = (int)std::floor((float)volume * area / (float)rate + 0.5f);
   return ((n.output * 13) >> 4) << 8;
}

// One byte for the DMC through the processor's memory map; the fetch costs
// the processor one cycle.
static int apu_dmc_fetch(int address)
{
   int value = cpu_read((uint16_t)address);
   apu_steal_processor_cycle();
   return value;
}

int apu_render_dmc(apu_dmc *dmc)
{
   apu_dmc &d = *dmc;
   // An idle DMC still outputs delta, so levels written to $4011 are heard.
   if (d.bits_left == 0) {
      d.output = d.delta << 8;
      return ((d.output * 13) >> 4) << 8;
   }

   const int rate = apu_require()->cycle_rate;
   float area = (float)(d.delta << 8) * (float)(d.phase < rate ? d.phase : rate);
   d.phase -= rate;
   if (d.period <= 0)
      d.phase = 0;
   while (d.phase < 0) {
      d.phase += d.period;
      if ((d.bits_left & 7) == 0) {
         d.current_byte = apu_dmc_fetch(d.fetch_address);
         d.fetch_address = d.fetch_address >= 0xFFFF ? 0x8000 : d.fetch_address + 1;
      }
      int bit;
      if (d.bits_left == 1 && !d.loop) {
         d.bits_left = 0;
         if (d.irq_enabled)
            cpu_raise_interrupt(CPU_INTERRUPT_IRQ);
         // Covers the rest of the output sample, not just one period: phase may still be negative
         // here, and subtracting it adds the overshoot. With period 30 and phase -20 cycles, 50
         // are filled.
         area += (float)(d.delta << 8) * (float)(d.period - d.phase);
         while (d.phase < 0)
            d.phase += d.period;
         break;
      } else if (d.bits_left == 1) {
         // The reload makes bits_left a multiple of 8 again, so the next step fetches from the
         // start address; the last bit is taken from the byte still held.
         d.bits_left = d.bits_reload;
         d.fetch_address = d.start_address;
         bit = (d.current_byte >> 7) & 1;
      } else {
         int old = d.bits_left--;
         // Lowest bit first: bits_left 8 reads bit 0, 7 reads bit 1, and 2 reads bit 6.
         bit = (d.current_byte >> ((8 - old) & 7)) & 1;
      }
      if (bit) {
         // Steps of two are taken only from 124 or below and from 2 or above, which keeps delta
         // within 0 to 127.
         if (d.delta <= 124)
            d.delta += 2;
      } else if (d.delta >= 2) {
         d.delta -= 2;
      }
      area += (float)(d.delta << 8) * (float)(d.phase < 1 ? d.period : d.period - d.phase);
   }
   d.output = (int)std::floor(area / (float)rate + 0.5f);
   return ((d.output * 13) >> 4) << 8;
}

// ---------------------------------------------------------------- rendering

// Applies the writes of both queues that are due at the clock.
static void apu_apply_due_writes(apu_context *context, uint32_t clock)
{
   // Each ring is filled in stamp order, so the first write not yet due ends the walk. The rings
   // are drained one after the other, not merged by stamp.
   while (context->write_tail != context->write_head &&
          apu_due(context->write_queue[context->write_tail].cycle, clock)) {
      const apu_queued_write &entry = context->write_queue[context->write_tail];
      context->write_tail = (context->write_tail + 1) & APU_QUEUE_MASK;
      apu_apply_register((uint16_t)entry.register_address, (uint8_t)entry.register_value);
   }
   while (context->exsound_tail != context->exsound_head &&
          apu_due(context->exsound_queue[context->exsound_tail].cycle, clock)) {
      const apu_queued_write &entry = context->exsound_queue[context->exsound_tail];
      context->exsound_tail = (context->exsound_tail + 1) & APU_QUEUE_MASK;
      if (const apu_exsound_chip *chip = apu_exsound_first(context->exsound_chips))
         chip->write(context, entry.register_address, entry.register_value);
   }
}

// A 15-bit uniform generator for the delta-sigma filter's noise (the host's
// rand() may span far more than 15 bits).
static uint32_t apu_random_state = 1;

static int apu_random15(void)
{
   apu_random_state = apu_random_state * 1103515245u + 12345u;
   return (int)((apu_random_state >> 16) & 0x7FFF);
}

// The high pass and the delta-sigma filter together feed back more than
// they take in (the memory grows by 11/4 a sample), so the memory is held
// to a range far beyond any sample that is kept (24 bits) but where the
// arithmetic below cannot overflow.
static const int APU_FILTER_MEMORY_LIMIT = 0x4000000;

static int apu_filter(int x, int &memory, int filters, bool stereo)
{
   int y, keep;
   // One low pass at most applies, the first flag winning. Unless the delta-sigma filter replaces
   // it, memory holds the previous input for the first and the previous result for the third, so
   // the third keeps a long tail; the second depends on stereo.
   if (filters & APU_FILTER_LOW_PASS_1) {
      y = (x + memory) >> 1;
      keep = x;
   } else if (filters & APU_FILTER_LOW_PASS_2) {
      y = (3 * x + memory) >> 2;
      keep = stereo ? x : y;
   } else if (filters & APU_FILTER_LOW_PASS_3) {
      y = (x + memory) >> 1;
      keep = y;
   } else {
      y = x;
      keep = x;
   }
   if (filters & APU_FILTER_HIGH_PASS)
      y = (y - memory) * 4;
   if (filters & APU_FILTER_DELTA_SIGMA) {
      int d = (memory + 3 * y) >> 2;
      int z = 2 * d - y;
      // Scales the random number to the range 0 to 1, so up to one per cent of z is taken off.
      float scale = (float)apu_random15() * 3.0519441e-5f;
      y = z - (int)std::trunc((double)z * (double)scale * 0.01 + 0.5);
      keep = d;
   }
   memory = keep < -APU_FILTER_MEMORY_LIMIT ? -APU_FILTER_MEMORY_LIMIT
                                            : (keep > APU_FILTER_MEMORY_LIMIT ? APU_FILTER_MEMORY_LIMIT : keep);
   return y;
}

static inline int apu_clamp24(int v)
{
   if (v < -0x800000)
      return -0x800000;
   return v > 0x7FFFFF ? 0x7FFFFF : v;
}

// Stores one clamped sample in the output format; returns the next position.
static inline uint8_t *apu_store(uint8_t *out, int v, int bits, int dither)
{
   // Flipping bit 23 moves the signed range up to start at zero: -0x800000 becomes 0 and 0 becomes
   // the midpoint. The bits above are lost in the casts.
   if (apu_unsigned_output)
      v ^= 0x800000;
   if (bits == 16) {
      int sample = v >> 8;
      if (dither)
         sample ^= (v >> 7) & 1;
      uint16_t word = (uint16_t)sample;
      std::memcpy(out, &word, 2);
      return out + 2;
   }
   int sample = v >> 16;
   if (dither)
      sample ^= (v >> 15) & 1;
   *out = (uint8_t)sample;
   return out + 1;
}

struct apu_voices {
   int square_1, square_2, triangle, noise, dmc, exsound;
};

static void apu_step_voices(apu_context *context, apu_voices &v)
{
   const int *enabled = context->channel_enabled;
   // A disabled channel is not stepped: its lengths and phases stand still and, for the DMC, no
   // bytes are fetched and no interrupt is raised. Its registers still take writes.
   v.square_1 = enabled[0] ? apu_render_square(&context->square_1) : 0;
   v.square_2 = enabled[1] ? apu_render_square(&context->square_2) : 0;
   v.triangle = enabled[2] ? apu_render_triangle(&context->triangle) : 0;
   v.noise = enabled[3] ? apu_render_noise(&context->noise) : 0;
   v.dmc = enabled[4] ? apu_render_dmc(&context->dmc) : 0;
   v.exsound = 0;
   if (enabled[5])
      if (const apu_exsound_chip *chip = apu_exsound_first(context->exsound_chips))
         v.exsound = chip->render(context);
}

// Runs the sample clock over one frame: at each sample the queued writes
// that are due are applied and, when there is a buffer, the voices are
// stepped and `store` puts the sample in it.
template <typename Store> static void apu_render_samples(void *buffer, int samples, Store store)
{
   apu_context *context = apu_require();
   uint32_t clock = (uint32_t)context->last_render_cycle;
   const uint32_t advance = (uint32_t)apu_rate_cycles(context->cycle_rate);
   uint8_t *out = (uint8_t *)buffer;

   for (int i = 0; i < samples; i++) {
      apu_apply_due_writes(context, clock);
      clock += advance;
      // Without a buffer the writes still reach the registers, so these are current when sound
      // returns, but no voice advances.
      if (!out)
         continue;
      apu_voices v;
      apu_step_voices(context, v);
      out = store(context, v, out);
   }
   // The rounded advance would drift, so each frame restarts from the true count. Writes the clock
   // did not reach stay queued and are all due at the next frame's first sample.
   context->last_render_cycle = apu_cycle_now();
}

void apu_render_mono(void *buffer, int samples, int dither)
{
   apu_render_samples(buffer, samples, [dither](apu_context *context, const apu_voices &v, uint8_t *out) {
      int mix = v.square_1 + v.square_2 + v.triangle + v.noise + v.dmc + v.exsound;
      mix = apu_filter(mix, apu_filter_memory, context->filters, false);
      return apu_store(out, apu_clamp24(mix), context->sample_bits, dither);
   });
}

void apu_render_stereo(void *buffer, int samples, int dither, int layout, int swap, int spatial)
{
   apu_render_samples(buffer, samples, [=](apu_context *context, const apu_voices &v, uint8_t *out) {
      int left, right, centre;
      // The centre is split equally, half to each side, and expansion sound goes there in each
      // layout. The default plays the same halved mix on both sides.
      switch (layout) {
      case 1:
         left = v.square_1 + v.triangle;
         right = v.square_2 + v.noise;
         centre = v.dmc;
         break;
      case 2:
         left = v.square_1;
         right = v.square_2;
         centre = v.triangle + v.noise + v.dmc;
         break;
      case 3:
         left = v.square_1 + v.square_2;
         right = v.triangle + v.noise + v.dmc;
         centre = 0;
         break;
      default:
         left = right = (v.square_1 + v.square_2 + v.triangle + v.noise + v.dmc) >> 1;
         centre = 0;
         break;
      }
      centre += v.exsound;
      left += centre >> 1;
      right += centre >> 1;

      int l = apu_filter(left, apu_filter_memory_left, context->filters, true);
      int r = apu_filter(right, apu_filter_memory_right, context->filters, true);

      int out_left, out_right;
      switch (spatial) {
      case 1: {
         int m = (l + r) >> 1;
         out_left = m;
         out_right = ~m;
         break;
      }
      case 2:
         out_left = l + (~r >> 1);
         out_right = ~r + (l >> 1);
         break;
      case 3: {
         int m = (l + r) >> 1;
         // Widens the sides: with l = 100 and r = 0, m is 50, l2 is 150 and r2 is -50, giving 125
         // and 25 where the default gives 100 and 50.
         int l2 = l - r + m, r2 = r - l + m;
         out_left = l2 + (r2 >> 1);
         out_right = r2 + (l2 >> 1);
         break;
      }
      default:
         out_left = l + (r >> 1);
         out_right = r + (l >> 1);
         break;
      }
      // The spatial sums can leave the 24-bit range, and apu_store expects values inside it.
      out_left = apu_clamp24(out_left);
      out_right = apu_clamp24(out_right);
      if (swap) {
         int t = out_left;
         out_left = out_right;
         out_right = t;
      }
      out = apu_store(out, out_left, context->sample_bits, dither);
      return apu_store(out, out_right, context->sample_bits, dither);
   });
}
