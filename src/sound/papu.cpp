// Sound glue: the sound settings, the sound core's record, the register entry
// points for the processor and the boards, the per-frame rendering with its
// effects (linear echo, anti-alias decimation), the raw dump and the "PAPU"
// machine-state section.
#include "sound/papu.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/config.h"
#include "core/machine.h"
#include "core/state.h"
#include "sound/apu.h"
#include "sound/audio.h"

// Keeps the sound settings and the one sound record, and turns each machine frame into samples for
// the audio stream. papu_init creates the record, loads the switches and calls papu_reinit, which
// sizes the buffers. From then on register writes are queued, and papu_process renders a frame,
// applies echo and decimation, records the result and hands it over. The buffers fit only the
// settings seen by the last papu_reinit, so a change of rate, sample size, stereo, echo or
// anti-aliasing needs another call.
int papu_enable_square_1 = 1;
int papu_enable_square_2 = 1;
int papu_enable_triangle = 1;
int papu_enable_noise = 1;
int papu_enable_dmc = 1;
int papu_enable_exsound = 1;
int papu_ideal_triangle = 1;
int papu_linear_echo = 0;
// This and the four settings below have no row in papu_settings, so papu_load_settings and
// papu_save_settings leave them alone.
int papu_filter_list = 0;
int papu_swap_channels = 0;
int papu_anti_alias = 0;
int papu_spatial_stereo = 0;
int papu_dithering = 0;

// Owned here: papu_init creates it and papu_exit deletes it. Null means that there is no sound
// unit, which most entry points accept.
apu_context *papu_core = nullptr;
// Counted at the raised anti-alias rate, before decimation, and per side in stereo.
int papu_samples_per_frame = 0;
int papu_frame_bytes = 0;
int papu_buffer_bytes = 0;
uint8_t *papu_buffer = nullptr;
int papu_recording = 0;

const char *const papu_record_name = "apudump.raw";

// Dry copies of the last three frames, oldest first. They are allocated only if the echo was on at
// the last papu_reinit; otherwise all three are null.
static uint8_t *papu_echo_history[3] = {nullptr, nullptr, nullptr};
static FILE *papu_record_file = nullptr;

static int papu_clamp(int value, int low, int high)
{
   return value < low ? low : (value > high ? high : value);
}

static void papu_free_buffers(void)
{
   // Clearing each pointer after its free allows repeated calls and lets papu_process see that
   // there is no buffer.
   std::free(papu_buffer);
   papu_buffer = nullptr;
   for (uint8_t *&history : papu_echo_history) {
      std::free(history);
      history = nullptr;
   }
}

static void papu_fill_silence(uint8_t *buffer, int bytes)
{
   if (audio_sample_size == 16) {
      // Samples are unsigned, so silence is the middle of the range, 0x8000 or 0x80, and not zero.
      const uint16_t silence = 0x8000;
      for (int i = 0; i + 1 < bytes; i += 2)
         std::memcpy(buffer + i, &silence, 2);
   } else {
      std::memset(buffer, 0x80, bytes);
   }
}

// ---------------------------------------------------------------- settings

// The [papu] keys, in the order they are written back; all are switches.
struct papu_setting {
   const char *key;
   int *value;
   int fallback;
};

// Loading and saving both walk this table, so a new switch needs one row here and no other change
// to either.
static const papu_setting papu_settings[] = {
   {"enable_square_1", &papu_enable_square_1, 1}, {"enable_square_2", &papu_enable_square_2, 1},
   {"enable_triangle", &papu_enable_triangle, 1}, {"enable_noise", &papu_enable_noise, 1},
   {"enable_dmc", &papu_enable_dmc, 1},           {"enable_exsound", &papu_enable_exsound, 1},
   {"ideal_triangle", &papu_ideal_triangle, 1},   {"linear_echo", &papu_linear_echo, 0},
};

void papu_load_settings(void)
{
   for (const papu_setting &setting : papu_settings)
      *setting.value = config_get_flag("papu", setting.key, setting.fallback);
}

void papu_save_settings(void)
{
   for (const papu_setting &setting : papu_settings)
      set_config_int("papu", setting.key, *setting.value);
}

int papu_init(void)
{
   // A restart of the sound unit replaces the record rather than leaking it.
   if (papu_core)
      apu_delete(&papu_core);
   // The 60 frames are provisional: papu_reinit below sets the rate and size again, clamped and
   // with the machine's own frame rate.
   papu_core = apu_new(audio_sample_rate, 60.0f, audio_sample_size);
   if (!papu_core)
      return 1;

   papu_load_settings();

   // Runs after the settings are loaded, because the echo switch decides whether the history
   // buffers are allocated. A code of 1 means no main buffer and 2 no echo history.
   int code = papu_reinit();
   if (code != 0)
      return code;

   apu_set_filters(papu_filter_list);
   papu_update_channels();
   return 0;
}

int papu_reinit(void)
{
   // Settings changed from the menus are brought back in range here too.
   papu_anti_alias = papu_clamp(papu_anti_alias, 0, PAPU_MAX_ANTI_ALIAS);
   papu_spatial_stereo = papu_clamp(papu_spatial_stereo, 0, PAPU_MAX_SPATIAL);
   audio_sample_rate = papu_clamp(audio_sample_rate, AUDIO_MIN_SAMPLE_RATE, AUDIO_MAX_SAMPLE_RATE);
   audio_sample_size = audio_sample_size <= 8 ? 8 : 16;

   int rate = audio_sample_rate;
   // Each anti-alias step doubles the rendering rate, and papu_process averages it back down:
   // 44100 Hz at step 2 renders at 176400 Hz and merges 4 samples into one.
   if (papu_anti_alias > 0)
      rate = (int)(audio_sample_rate * std::pow(2.0, papu_anti_alias));
   int frame_rate = machine_frame_rate();

   if (papu_core)
      apu_set_output_params(rate, (float)frame_rate, audio_sample_size);

   // Counted even with output off, so that the frame's queued writes are
   // still applied (and a later switch to output on finds the game's state).
   papu_samples_per_frame = rate / frame_rate;
   if (!audio_enable_output)
      return 0;

   papu_frame_bytes = papu_samples_per_frame * (audio_sample_size == 16 ? 2 : 1) *
                      (audio_pseudo_stereo ? 2 : 1);
   papu_buffer_bytes = papu_frame_bytes * audio_frames_per_buffer;

   // Frees the echo history too, so switching the echo off and calling again drops it.
   papu_free_buffers();
   // Asks for at least one byte, since malloc(0) may return null and would look like a failure.
   papu_buffer = (uint8_t *)std::malloc(papu_buffer_bytes > 0 ? papu_buffer_bytes : 1);
   if (!papu_buffer)
      return 1;
   papu_fill_silence(papu_buffer, papu_buffer_bytes);

   if (papu_linear_echo) {
      for (uint8_t *&history : papu_echo_history) {
         history = (uint8_t *)std::malloc(papu_frame_bytes > 0 ? papu_frame_bytes : 1);
         if (!history) {
            // The echo is all or nothing: the main buffer goes as well, and papu_process then
            // renders without output.
            papu_free_buffers();
            return 2;
         }
         papu_fill_silence(history, papu_frame_bytes);
      }
   }
   return 0;
}

// The machine's entry points below do nothing while no sound record exists
// (the sound unit was never started, as in a machine run without sound);
// the core's own operations still insist on one.

void papu_reset(void)
{
   if (!papu_core)
      return;
   apu_attach_exsound(apu_current(), nullptr);
   apu_reset_state();
}

void papu_exit(void)
{
   apu_delete(&papu_core);
   papu_free_buffers();

   // The settings live in plain variables and not in the record, so they can be saved after it is
   // gone.
   papu_save_settings();
}

void papu_update_channels(void)
{
   if (!papu_core)
      return;
   // Changed switches reach the sound core only through this call. Channels 0-4 are the built-in
   // ones and 5 is the expansion sound.
   apu_enable_channel(0, papu_enable_square_1);
   apu_enable_channel(1, papu_enable_square_2);
   apu_enable_channel(2, papu_enable_triangle);
   apu_enable_channel(3, papu_enable_noise);
   apu_enable_channel(4, papu_enable_dmc);
   apu_enable_channel(5, papu_enable_exsound);
   apu_set_option(0, papu_ideal_triangle);
}

void papu_set_filter_list(int flags)
{
   // Stored even without a record, so that papu_init can apply it later.
   papu_filter_list = flags;
   if (papu_core)
      apu_set_filters(flags);
}

int papu_get_filter_list(void)
{
   return papu_filter_list;
}

int papu_start_record(void)
{
   // Opened before the old file is closed, so that a failed open leaves a running recording as it
   // was.
   FILE *file = std::fopen(papu_record_name, "wb");
   if (!file)
      return 1;
   if (papu_record_file)
      std::fclose(papu_record_file);
   papu_record_file = file;
   papu_recording = 1;
   return 0;
}

void papu_stop_record(void)
{
   if (papu_record_file)
      std::fclose(papu_record_file);
   papu_record_file = nullptr;
   papu_recording = 0;
}

// ---------------------------------------------------------------- registers

uint8_t papu_read(uint16_t address)
{
   // Without a record the read gives the high byte of the address: $4015 returns 0x40.
   if (!papu_core)
      return (uint8_t)(address >> 8);
   return (uint8_t)(apu_read_status(address) & 0xFF);
}

void papu_write(uint16_t address, uint8_t value)
{
   // Queued rather than applied, so the write takes effect when papu_process renders the frame.
   if (papu_core)
      apu_queue_write(address, value & 0xFF);
}

void papu_write_exsound(uint16_t address, uint8_t value)
{
   if (papu_core)
      apu_queue_exsound_write(address, value & 0xFF);
}

void papu_set_exsound(int chips)
{
   // Set on the record at once, not queued behind the register writes.
   if (papu_core)
      papu_core->exsound_chips = chips;
}

void papu_clear_exsound(void)
{
   if (papu_core)
      papu_core->exsound_chips = APU_EXSOUND_NONE;
}

// ---------------------------------------------------------------- per frame

static inline int papu_sample_at(const uint8_t *buffer, int index, bool wide)
{
   if (wide) {
      uint16_t word;
      // The index counts samples, not bytes. Copying the two bytes avoids any demand on the
      // buffer's alignment.
      std::memcpy(&word, buffer + 2 * index, 2);
      return word;
   }
   return buffer[index];
}

static inline void papu_store_at(uint8_t *buffer, int index, bool wide, int value)
{
   if (wide) {
      uint16_t word = (uint16_t)value;
      std::memcpy(buffer + 2 * index, &word, 2);
   } else {
      // The cast keeps just the low bits, so callers must pass a value within the sample's range.
      buffer[index] = (uint8_t)value;
   }
}

// Mixes the two previous dry frames into the one just rendered.
static void papu_apply_echo(int values, bool wide)
{
   // Rotates the pointers so that the oldest buffer is reused for the new dry frame. Afterwards
   // entry 0 is two frames old, entry 1 one frame old and entry 2 the current one.
   uint8_t *oldest = papu_echo_history[0];
   papu_echo_history[0] = papu_echo_history[1];
   papu_echo_history[1] = papu_echo_history[2];
   papu_echo_history[2] = oldest;
   // Taken before the mix overwrites the buffer, so echoes are made from dry frames and do not
   // build up.
   std::memcpy(papu_echo_history[2], papu_buffer, papu_frame_bytes);

   for (int i = 0; i < values; i++) {
      // The weights come to about 1/9, 2/9 and 2/3 from oldest to newest, so the sum cannot
      // overflow. Samples 30, 90 and 240 give 60 + 10 = 70, then 160 + 23 = 183.
      int c = papu_sample_at(papu_echo_history[0], i, wide);
      c = (papu_sample_at(papu_echo_history[1], i, wide) / 3) * 2 + c / 3;
      c = (papu_sample_at(papu_echo_history[2], i, wide) / 3) * 2 + c / 3;
      papu_store_at(papu_buffer, i, wide, c);
   }
}

// Averages each run of `factor` samples (per side in stereo) in place;
// returns the samples left.
static int papu_decimate(int samples, int factor, bool wide, bool stereo)
{
   // Samples left over from the last full run are dropped: 735 samples at factor 2 keep 367.
   // Working in place is possible because the write index never passes the samples still to be
   // read.
   const int kept = samples / factor;
   const int sides = stereo ? 2 : 1;
   const double scale = 1.0 / factor;
   for (int out = 0; out < kept; out++) {
      for (int side = 0; side < sides; side++) {
         long sum = 0;
         for (int k = 0; k < factor; k++)
            sum += papu_sample_at(papu_buffer, (out * factor + k) * sides + side, wide);
         // Adding 0.5 rounds to the nearest value: 100, 101, 101 and 101 average 100.75 and store
         // 101.
         papu_store_at(papu_buffer, out * sides + side, wide, (int)std::trunc(sum * scale + 0.5));
      }
   }
   return kept;
}

void papu_process(void)
{
   if (!papu_core)
      return;
   if (!audio_enable_output || !papu_buffer) {
      // Rendering into no buffer still consumes the frame's queued writes.
      apu_render_mono(nullptr, papu_samples_per_frame, 0);
      return;
   }

   const bool stereo = audio_pseudo_stereo != 0;
   const bool wide = audio_sample_size == 16;
   if (stereo)
      apu_render_stereo(papu_buffer, papu_samples_per_frame, papu_dithering, audio_pseudo_stereo,
                        papu_swap_channels, papu_spatial_stereo);
   else
      apu_render_mono(papu_buffer, papu_samples_per_frame, papu_dithering);

   // The switch may have been turned on since the last papu_reinit, with no history allocated.
   // Testing one pointer is enough, as the three are allocated or freed together.
   if (papu_linear_echo && papu_echo_history[0])
      papu_apply_echo(papu_samples_per_frame * (stereo ? 2 : 1), wide);

   int bytes = papu_buffer_bytes;
   if (papu_anti_alias > 0) {
      int kept = papu_decimate(papu_samples_per_frame, 1 << papu_anti_alias, wide, stereo);
      // Only the kept samples go on: 2940 at factor 4 leave 735, which in 16-bit stereo is 735 * 2
      // * 2 = 2940 bytes.
      bytes = kept * (wide ? 2 : 1) * (stereo ? 2 : 1);
   }

   // The dump gets the finished samples, effects included, with no header, even when the stream
   // has no buffer to fill.
   if (papu_recording && papu_record_file)
      std::fwrite(papu_buffer, 1, bytes, papu_record_file);

   audio_acquire_buffer();
   // With no stream buffer the frame is dropped, and there is nothing to release.
   if (audio_stream_buffer) {
      std::memcpy(audio_stream_buffer, papu_buffer, bytes);
      audio_release_buffer();
   }
}

// ---------------------------------------------------------------- state

static const uint16_t papu_state_registers[14] = {
   0x4000, 0x4001, 0x4002, 0x4003, 0x4004, 0x4005, 0x4006,
   0x4007, 0x4008, 0x400A, 0x400B, 0x400C, 0x400E, 0x400F,
};

// 14 channel registers, 4 DMC values and the expansion chip selection.
enum { PAPU_STATE_SIZE = 19 };

// Without a sound record (the sound unit never started) the section is
// written as an idle unit and read past, so machine states still work.
bool papu_save_state(PACKFILE *file, int)
{
   // Zeroed first, so a missing record writes 19 zero bytes and the section keeps its size.
   uint8_t bytes[PAPU_STATE_SIZE] = {};
   if (apu_context *context = papu_core) {
      int n = 0;
      // The order must match papu_state_registers, because loading pairs the first 14 bytes with
      // those addresses by position.
      for (int value : context->square_1.registers)
         bytes[n++] = (uint8_t)value;
      for (int value : context->square_2.registers)
         bytes[n++] = (uint8_t)value;
      for (int value : context->triangle.registers)
         bytes[n++] = (uint8_t)value;
      for (int value : context->noise.registers)
         bytes[n++] = (uint8_t)value;
      bytes[n++] = (uint8_t)context->dmc.control;
      bytes[n++] = (uint8_t)context->dmc.delta;
      bytes[n++] = (uint8_t)context->dmc.address_register;
      bytes[n++] = (uint8_t)context->dmc.length_register;
      bytes[n++] = (uint8_t)context->exsound_chips;
   }
   state_writer out(file);
   out.bytes(bytes, sizeof bytes);
   return out.close();
}

bool papu_load_state(PACKFILE *file, int)
{
   state_reader in(file);
   uint8_t bytes[PAPU_STATE_SIZE];
   in.bytes(bytes, sizeof bytes);
   // The whole section is read before anything changes, so a failed read leaves the sound state as
   // it was.
   if (!in.close())
      return false;
   apu_context *context = papu_core;
   if (!context)
      return true;
   // These go through the write queue, so the core handles them like a game's own writes at the
   // next render. The DMC values and the chip selection below are set directly and take effect
   // before that.
   for (int i = 0; i < 14; i++)
      apu_queue_write(papu_state_registers[i], bytes[i]);
   context->dmc.control = bytes[14];
   // Only seven bits are kept: a saved 0xFF loads as 0x7F.
   context->dmc.delta = bytes[15] & 0x7F;
   context->dmc.address_register = bytes[16];
   context->dmc.length_register = bytes[17];
   context->exsound_chips = bytes[18];
   return true;
}
