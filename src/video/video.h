// Video output: display set-up, the frame buffer, presentation and messages.
#pragma once

#include <allegro.h>

extern BITMAP *video_buffer;
extern int video_message_time;

int video_init(void);
void video_exit(void);
void video_blit(BITMAP *target);
void video_handle_key(int key);
void video_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
