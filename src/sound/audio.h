// The audio stream to the host.
#pragma once

extern int audio_frames_played;
extern int audio_enable_output;

int audio_init(void);
void audio_exit(void);
void audio_suspend(void);
void audio_resume(void);
