#include "core/log.h"

#include <allegro.h>
#include <cstdarg>
#include <cstdlib>
#include <ctime>

FILE *log_file = nullptr;

static const char LOG_SOURCE[] = "log";
static const int LOG_LINE_BUFFER = 1024;
static const long LOG_SIZE_LIMIT = 0xFFFF;

void log_assertion_failed(int line, const char *file)
{
   allegro_message("WARNING\n\nRuntime assertion error\n\nat line %d of %s", line, file);
   std::exit(-1);
}

void log_possible_fault(int line, const char *file)
{
   allegro_message("WARNING\n\nPossible code fault\n\nat line %d of %s", line, file);
}

void log_warning(const char *text, int line, const char *file)
{
   allegro_message("WARNING\n\n%s\n\nat line %d of %s", text, line, file);
}

void log_open(const char *path)
{
   if (!path)
      log_assertion_failed(17, LOG_SOURCE);

   const char *mode = (file_size_ex(path) > LOG_SIZE_LIMIT) ? "w" : "a";
   log_file = std::fopen(path, mode);
   if (!log_file) {
      log_warning("Couldn't open log file", 31, LOG_SOURCE);
      return;
   }

   std::time_t now = std::time(nullptr);
   log_printf("\n--- %s", std::asctime(std::localtime(&now)));
}

void log_printf(const char *format, ...)
{
   if (!format)
      log_assertion_failed(49, LOG_SOURCE);
   if (!log_file)
      return;

   char buffer[LOG_LINE_BUFFER];
   va_list args;
   va_start(args, format);
   uvszprintf(buffer, sizeof buffer, format, args);
   va_end(args);
   // Each message goes to the file at once, so a run that is killed or
   // crashes keeps everything it logged.
   std::fputs(buffer, log_file);
   std::fflush(log_file);
}

void log_close(void)
{
   if (log_file) {
      std::fclose(log_file);
      log_file = nullptr;
   }
}
