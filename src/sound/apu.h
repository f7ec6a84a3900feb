// The sound core: the 2A03's five channels and the expansion-sound chips,
// rendered a frame at a time from register writes stamped with the
// processor's cycle count.
#pragma once

#include <cstdint>

#include "sound/exsound.h"

enum {
   APU_EXSOUND_NONE = 0,
   APU_EXSOUND_VRC6 = 0x01,
   APU_EXSOUND_VRC7 = 0x02,
   APU_EXSOUND_FDS = 0x04,
   APU_EXSOUND_MMC5 = 0x08,
   APU_EXSOUND_N106 = 0x10,
   APU_EXSOUND_FME7 = 0x20
};

enum {
   APU_FILTER_LOW_PASS_1 = 0x01,
   APU_FILTER_LOW_PASS_2 = 0x02,
   APU_FILTER_LOW_PASS_3 = 0x04,
   APU_FILTER_HIGH_PASS = 0x08,
   APU_FILTER_DELTA_SIGMA = 0x10
};

enum {
   APU_CHANNEL_SQUARE_1 = 0,
   APU_CHANNEL_SQUARE_2,
   APU_CHANNEL_TRIANGLE,
   APU_CHANNEL_NOISE,
   APU_CHANNEL_DMC,
   APU_CHANNEL_EXSOUND,
   APU_CHANNEL_COUNT
};

enum { APU_QUEUE_SIZE = 4096, APU_QUEUE_MASK = APU_QUEUE_SIZE - 1 };

struct apu_square {
   int registers[4];
   int active;
   int phase;
   int period;
   int output;
   int constant_volume;
   int halt;
   int volume;
   int sweep_phase;
   int sweep_period;
   int sweep_enabled;
   int sweep_shift;
   int sweep_negate;
   int sweep_limit;
   int sweep_complement;
   int envelope_phase;
   int envelope_period;
   int envelope_counter;
   int length;
   int duty_step;
   int duty;
};

struct apu_triangle {
   int registers[3];
   int active;
   int period;
   int phase;
   int output;
   int step;
   int halt;
   int counter_started;
   int write_delay;
   int length;
   int linear_counter;
   int ideal;
};

struct apu_noise {
   int registers[3];
   int active;
   int period;
   int phase;
   int output;
   int envelope_phase;
   int envelope_period;
   int envelope_counter;
   int constant_volume;
   int halt;
   int volume;
   int length;
   int feedback_tap;
};

struct apu_dmc {
   int control;
   int delta;
   int address_register;
   int length_register;
   int period;
   int phase;
   int output;
   int fetch_address;
   int start_address;
   int bits_left;
   int bits_reload;
   int current_byte;
   int loop;
   int irq_enabled;
};

struct apu_queued_write {
   int32_t cycle;
   int32_t register_address;
   int32_t register_value;
};

struct apu_context;

// An optional add-on with its own life cycle; nothing attaches one today.
struct apu_exsound_interface {
   void (*init)(apu_context *context, apu_exsound_interface *self);
   void (*shutdown)(apu_context *context);
   void (*reset)(apu_context *context);
};

struct apu_context {
   apu_square square_1;
   apu_square square_2;
   apu_triangle triangle;
   apu_noise noise;
   apu_dmc dmc;

   apu_vrc6_chip vrc6_chip;
   apu_vrc7_chip vrc7_chip;
   apu_fds_chip fds_chip;
   apu_mmc5_chip mmc5_chip;
   apu_n106_chip n106_chip;
   apu_fme7_chip fme7_chip;

   int status_register;

   apu_queued_write write_queue[APU_QUEUE_SIZE];
   int write_head;
   int write_tail;

   apu_queued_write exsound_queue[APU_QUEUE_SIZE];
   int exsound_head;
   int exsound_tail;

   int exsound_chips;
   int32_t last_render_cycle;
   int samples_per_frame;
   int channel_enabled[APU_CHANNEL_COUNT];
   int filters;
   int32_t cycle_rate;
   int sample_rate;
   int sample_bits;
   float refresh_rate;

   apu_exsound_interface *exsound_interface;
};

extern apu_context *apu_current_context;

// Derived timing tables, rebuilt whenever the samples per frame change.
extern int apu_decay_table[16];
extern int apu_length_table[32];
extern int apu_linear_table[128];
extern const int apu_length_frames[32];
extern int apu_length_step;

// Log-domain tables shared by the expansion chips, built at the first reset.
extern int apu_exp_table[4096];
extern int apu_attenuation_table[65];

// Offsets rendered samples to unsigned form when set (the host streams take
// unsigned samples).
extern int apu_unsigned_output;

// State beside the record that survives resets.
extern int apu_noise_shift;
extern int apu_noise_level;
extern float apu_triangle_position;
extern int apu_filter_memory;
extern int apu_filter_memory_left;
extern int apu_filter_memory_right;

// Life cycle and parameters.
apu_context *apu_new(int sample_rate, float refresh_rate, int sample_bits);
void apu_delete(apu_context **ref);
void apu_bind(apu_context *context);
apu_context *apu_current(void);
void apu_reset_state(void);
void apu_set_output_params(int sample_rate, float refresh_rate, int sample_bits);
void apu_set_option(int option, int value);
void apu_enable_channel(int channel, int value);
void apu_set_filters(int flags);
void apu_attach_exsound(apu_context *context, apu_exsound_interface *interface);

// Register access.
void apu_queue_write(unsigned address, unsigned value);
void apu_queue_exsound_write(unsigned address, unsigned value);
int apu_read_status(int address);
void apu_apply_register(uint16_t address, uint8_t value);

// The processor cycle count that stamps writes: continuous across the wrap
// of the processor's dot counter, and compared only by signed difference.
int32_t apu_cycle_now(void);

// Channel steps, one output sample each.
int apu_render_square(apu_square *square);
int apu_render_triangle(apu_triangle *triangle);
int apu_render_noise(apu_noise *noise);
int apu_render_dmc(apu_dmc *dmc);

// Frame renderers.
void apu_render_mono(void *buffer, int samples, int dither);
void apu_render_stereo(void *buffer, int samples, int dither, int layout, int swap, int spatial);

// The processor cycles one output sample spans, rounded half up.
int apu_rate_cycles(int32_t cycle_rate);
