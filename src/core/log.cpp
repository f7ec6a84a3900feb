#include "core/log.h"

#include <allegro.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

FILE *log_file = nullptr;

static const char LOG_SOURCE[] = "log";
static const int LOG_LINE_BUFFER = 1024;
static const long LOG_SIZE_LIMIT = 0xFFFF;

static log_box_wait log_box_waiting = {};

void log_set_box_wait(const log_box_wait &wait) { log_box_waiting = wait; }

// How often the wait for the box looks at the request to end the program.
enum { LOG_BOX_POLL_MS = 10 };

// The process of the box that is open, or 0.
static std::atomic<pid_t> log_box_process{0};

void log_end_box(void)
{
   const pid_t child = log_box_process.load();
   if (child > 0)
      kill(child, SIGTERM);
}

// Waits until the box's process ends, or ends it when the wait is cancelled.
static void log_box_wait_for(pid_t child)
{
   for (;;) {
      int status;
      const pid_t ended = waitpid(child, &status, WNOHANG);
      if (ended == child || (ended < 0 && errno != EINTR))
         return;
      if (log_box_waiting.cancelled && log_box_waiting.cancelled()) {
         kill(child, SIGTERM);
         while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
         }
         return;
      }
      const timespec pause = {0, LOG_BOX_POLL_MS * 1000000L};
      nanosleep(&pause, nullptr);
   }
}

// Runs xmessage with the text as one argument, no shell in between (the text
// is never read as a command), and waits until it ends or the wait is
// cancelled; false when xmessage cannot be run.
static bool log_box_in_window(const char *text)
{
   static char program[] = "xmessage";
   static char buttons_option[] = "-buttons", buttons[] = "OK", default_option[] = "-default", centre[] = "-center";
   char *argv[] = {program, buttons_option, buttons, default_option, buttons, centre, (char *)text, nullptr};
   // The box takes signals, which the program holds back from its threads.
   posix_spawnattr_t attributes;
   sigset_t none;
   sigemptyset(&none);
   posix_spawnattr_init(&attributes);
   posix_spawnattr_setsigmask(&attributes, &none);
   // Nor does it inherit the program's indifference to a closed pipe.
   sigset_t defaults;
   sigemptyset(&defaults);
   sigaddset(&defaults, SIGPIPE);
   posix_spawnattr_setsigdefault(&attributes, &defaults);
   posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
   pid_t child;
   const int spawned = posix_spawnp(&child, program, nullptr, &attributes, argv, environ);
   posix_spawnattr_destroy(&attributes);
   if (spawned != 0)
      return false;
   log_box_process.store(child);
   if (log_box_waiting.let_go)
      log_box_waiting.let_go();
   log_box_wait_for(child);
   log_box_process.store(0);
   if (log_box_waiting.take_back)
      log_box_waiting.take_back();
   return true;
}

// Under X a window of its own; without a display (or without xmessage) the
// text goes to the console, as Allegro's message box does there.
static void log_box(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void log_box(const char *format, ...)
{
   char text[LOG_LINE_BUFFER];
   va_list args;
   va_start(args, format);
   uvszprintf(text, sizeof text, format, args);
   va_end(args);
   if (system_driver && system_driver->id == SYSTEM_XWINDOWS) {
      if (!log_box_in_window(text)) {
         std::fputs(text, stdout);
         std::fflush(stdout);
      }
      return;
   }
   allegro_message("%s", text);
}

void log_assertion_failed(int line, const char *file)
{
   log_box("WARNING\n\nRuntime assertion error\n\nat line %d of %s", line, file);
   std::exit(-1);
}

void log_possible_fault(int line, const char *file)
{
   log_box("WARNING\n\nPossible code fault\n\nat line %d of %s", line, file);
}

void log_warning(const char *text, int line, const char *file)
{
   log_box("WARNING\n\n%s\n\nat line %d of %s", text, line, file);
}

void log_open(const char *path)
{
   if (!path)
      log_assertion_failed(17, LOG_SOURCE);

   // A log of more than 65,535 bytes is started afresh; a smaller one is continued. A missing file
   // counts as size 0 and is created by the append.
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
