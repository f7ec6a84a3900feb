// The audio stream to the host.
#pragma once

#include <allegro.h>

enum {
   AUDIO_SUBSYSTEM_NONE = 0,
   AUDIO_SUBSYSTEM_ALLEGRO = 1,
   AUDIO_SUBSYSTEM_OPENAL = 2
};

enum {
   AUDIO_MONO = 0,
   AUDIO_PSEUDO_STEREO_1 = 1,
   AUDIO_PSEUDO_STEREO_2 = 2,
   AUDIO_STEREO = 3,
   AUDIO_STEREO_MIX = 4
};

enum { AUDIO_MIN_SAMPLE_RATE = 8000, AUDIO_MAX_SAMPLE_RATE = 96000 };

// [audio] output settings. This module reads and writes the whole [audio]
// section, the sound glue's five keys of it (sound/papu.h) included.
extern int audio_enable_output;
extern int audio_subsystem;
extern int audio_sample_rate;
extern int audio_sample_size;
extern int audio_pseudo_stereo;
extern int audio_interpolation;
extern int audio_hard_sync;

extern AUDIOSTREAM *audio_stream;
extern void *audio_stream_buffer;
extern int audio_frames_played;
extern const int audio_frames_per_buffer;

// Reads every [audio] key, with the rate and size clamped (the sound glue
// clamps its own when it starts). audio_exit writes them back.
void audio_load_settings(void);
// The frames per second the stream is sized for (region and slow mode).
int audio_frame_rate(void);

int audio_init(void);
void audio_exit(void);
void audio_suspend(void);
void audio_resume(void);
void audio_acquire_buffer(void);
void audio_release_buffer(void);
