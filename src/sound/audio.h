// The audio stream to the host.
#pragma once

extern int audio_frames_played;

int audio_init(void);
void audio_exit(void);
void audio_suspend(void);
void audio_resume(void);
