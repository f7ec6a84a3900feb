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

// Failures of audio_init: no digital sound driver but "no sound" could be
// installed, or the stream could not be opened.
enum { AUDIO_ERROR_DRIVER = 1, AUDIO_ERROR_STREAM = 2 };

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

// Reads every [audio] key, each checked: a number out of its range is
// brought into it, or for keys that name a choice (flags, layouts, the
// subsystem) replaced by the key's default, as is text that holds no
// number. audio_exit writes them back through audio_save_settings.
void audio_load_settings(void);
void audio_save_settings(void);

// The digital sound driver that Allegro's own [sound] "digi_card" setting
// asks for: DIGI_AUTODETECT when it names none.
int audio_driver_setting(void);

int audio_init(void);
void audio_exit(void);
void audio_suspend(void);
void audio_resume(void);
// Whether sound output plays through an open stream, whose buffers can pace
// the frames.
bool audio_stream_open(void);
// Whether the stream has a buffer free for the next frame's sound; a buffer
// found here is the one audio_acquire_buffer hands out.
bool audio_buffer_free(void);
// Allegro frees the stream's buffers a half of its sample at a time, when
// the voice has played on into the other half: the buffers in a half (0
// without a stream), and whether the next one is the first of a half, the
// only kind that can be found busy.
int audio_buffers_per_half(void);
bool audio_buffer_begins_half(void);
void audio_acquire_buffer(void);
void audio_release_buffer(void);
