// Message log: the file "messages.log" beside the executable, plus the
// program's message boxes for broken assumptions and survivable faults.
#pragma once

#include <cstdio>

extern FILE *log_file;

void log_open(const char *path);
void log_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void log_close(void);

// The message boxes below show under X in a window of the xmessage program,
// which the program waits for; elsewhere their text goes to the console.
// `cancelled` ends the wait when it returns nonzero (a request to end the
// program), closing the window; `let_go` and `take_back` are called before
// and after the wait, which changes nothing of the program.
struct log_box_wait {
   int (*cancelled)(void);
   void (*let_go)(void);
   void (*take_back)(void);
};
void log_set_box_wait(const log_box_wait &wait);
// Closes the box that is open, for a process that ends while it waits.
// Async-signal-safe.
void log_end_box(void);

// "WARNING\n\nRuntime assertion error\n\nat line %d of %s", then exit(-1).
[[noreturn]] void log_assertion_failed(int line, const char *file);
// "WARNING\n\nPossible code fault\n\nat line %d of %s"; the program goes on.
void log_possible_fault(int line, const char *file);
// "WARNING\n\n" text "\n\nat line %d of %s"; the program goes on.
void log_warning(const char *text, int line, const char *file);
