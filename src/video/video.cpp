// Minimal video output: no display is set up yet; messages reach the log.
#include "video/video.h"

#include <cstdarg>

#include "core/log.h"

BITMAP *video_buffer = nullptr;
int video_message_time = 0;

int video_init(void) { return 0; }
void video_exit(void) {}
void video_blit(BITMAP *) {}
void video_handle_key(int) {}

void video_message(const char *format, ...)
{
   char text[1024];
   va_list args;
   va_start(args, format);
   uvszprintf(text, sizeof text, format, args);
   va_end(args);
   log_printf("%s\n", text);
}
