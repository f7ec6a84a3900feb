// Sound glue between the machine and the sound core: settings, the frame's
// rendering and effects, the raw dump and the machine-state section.
#pragma once

#include <allegro.h>
#include <cstdint>

struct apu_context;

// [papu] settings.
extern int papu_enable_square_1;
extern int papu_enable_square_2;
extern int papu_enable_triangle;
extern int papu_enable_noise;
extern int papu_enable_dmc;
extern int papu_enable_exsound;
extern int papu_ideal_triangle;
extern int papu_linear_echo;
// Ranges of the sound glue's [audio] settings: the anti-alias power, the
// spatial modes and the filter bits (sound/apu.h).
enum { PAPU_MAX_ANTI_ALIAS = 4, PAPU_MAX_SPATIAL = 3, PAPU_FILTER_ALL = 0x1F };

// [audio] settings of the sound glue; the audio module reads and writes
// them with the rest of that section (audio_load_settings, audio_exit).
extern int papu_filter_list;
extern int papu_swap_channels;
extern int papu_anti_alias;
extern int papu_spatial_stereo;
extern int papu_dithering;

extern apu_context *papu_core;
extern int papu_samples_per_frame;
extern int papu_frame_bytes;
extern int papu_buffer_bytes;
extern uint8_t *papu_buffer;
extern int papu_recording;

// Name of the raw dump, in the current directory.
extern const char *const papu_record_name;

int papu_init(void);
int papu_reinit(void);
void papu_reset(void);
void papu_exit(void);
void papu_update_channels(void);
void papu_set_filter_list(int flags);
int papu_get_filter_list(void);
int papu_start_record(void);
void papu_stop_record(void);

// Reads the [papu] settings (switches: 0 or 1, else the default);
// papu_exit writes them back through papu_save_settings. papu_reinit brings
// the [audio] ones that the menus change back to what the renderer can do.
void papu_load_settings(void);
void papu_save_settings(void);

void papu_process(void);

uint8_t papu_read(uint16_t address);
void papu_write(uint16_t address, uint8_t value);
void papu_write_exsound(uint16_t address, uint8_t value);
void papu_set_exsound(int chips);
void papu_clear_exsound(void);

// Machine-state chunk; false when the chunk cannot be opened, written or read whole.
bool papu_save_state(PACKFILE *file, int version);
bool papu_load_state(PACKFILE *file, int version);
