// Minimal audio output: no stream is opened yet.
#include "sound/audio.h"

int audio_frames_played = 0;
int audio_enable_output = 1;

int audio_init(void) { return 0; }
void audio_exit(void) {}
void audio_suspend(void) {}
void audio_resume(void) {}
