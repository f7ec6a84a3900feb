// Ending the program: the requests to end it (a signal, the window's close
// button, the end of the X server), the shut-down that keeps every file, and
// the deadlines after which a part of the program that does not answer (a
// sound server that stopped, say) is left behind.
//
// How a run ends:
// - A request is noted from any thread or a signal handler and never ends
//   the program by itself: the main thread finds it at its next check (the
//   frame loop's, every loop of the menu interface that waits for the user,
//   a message box) and runs the shut-down, quit_shut_down.
// - The shut-down writes the files first, on the main thread: the replay
//   being recorded, the settings, the cartridge's battery RAM and patch
//   list, the log. Then the modules stop.
// - A watchdog thread keeps the deadlines, and only for a call that can
//   hang for good: one into the sound output (a sound server that stopped
//   answering never returns it) or, after the end of the X server, any call
//   that draws (the thread that found the connection gone keeps Allegro's
//   lock). A program that is only slow (a slow disk, a busy processor) is
//   waited for as long as it takes. When the main thread is inside a sound
//   call QUIT_REACH_LIMIT_MS after a request (or after the call began), or
//   has not used the processor for QUIT_REST_WAIT_MS after the end of the X
//   server, the watchdog takes the machine from it as soon as it rests
//   (quit_let_go), writes the files itself and ends the program; when it
//   does not rest within QUIT_REST_WAIT_MS, the program ends without them.
//   When a module's stop is inside a sound call QUIT_STOP_LIMIT_MS after the
//   writes, or a further signal comes after the writes, the program ends
//   with the exit code the run would have had, leaving the module behind.
// - The end of the X server stops every call that draws: the thread that
//   finds the connection gone keeps it (Xlib would end the process if it
//   returned), and the files are written at once by whichever of the main
//   thread and the watchdog holds the machine at rest first. A request that
//   the X server refused (the window destroyed from outside) counts as its
//   end too.
// - Whoever ends the process early removes the temporary file of a write
//   that is cut short, and each of the lines the ending prints comes once.
#pragma once

// What asked for the end: a signal's number, or one of these.
enum { QUIT_NONE = 0, QUIT_WINDOW = -1, QUIT_DISPLAY_LOST = -2 };

// Exit codes of the program: 0 after a normal end; 1 when the start failed
// (a "PANIC: " line says why) or the X server went away while the program
// ran; 2 when a file could not be saved (each was reported with its path and
// the reason) or the files could not be written at all; 128 plus the signal's
// number after a shut-down that SIGINT, SIGTERM or SIGHUP asked for.
enum {
   QUIT_EXIT_OK = 0,
   QUIT_EXIT_START_FAILED = 1,
   QUIT_EXIT_SAVE_FAILED = 2,
   QUIT_EXIT_SIGNAL_BASE = 128
};

// How long the main thread may stay in a sound call after a request before
// the watchdog takes over, how long the watchdog then waits for it to rest
// (and, after the end of the X server, how long the main thread may go
// without the processor before it counts as held up in a call that draws),
// and how long a module's stop may stay in a sound call.
enum { QUIT_REACH_LIMIT_MS = 1000, QUIT_REST_WAIT_MS = 500, QUIT_STOP_LIMIT_MS = 1000 };

// The first request is kept, except that a signal takes the place of the
// end of the X server (at a logout the two come in either order); a signal
// after the first one is only counted.
void quit_request(int reason);
int quit_requested(void);
int quit_signals_received(void);
int quit_exit_code(void);

// Holds SIGINT, SIGTERM and SIGHUP back from the calling thread and every
// thread it starts from now on (Allegro's, the sound libraries'): they reach
// only the watchdog, one after the other. Called first, before Allegro
// starts. SIGPIPE is ignored from then on: a standard output or error whose
// reader has gone makes the writes there fail, and the program runs on.
void quit_hold_signals(void);
// Installs the handlers of SIGINT, SIGTERM and SIGHUP, the close button's
// callback and what happens at the end of the X server, starts the watchdog,
// and gives the machine to the calling (main) thread. Signals that come
// together (both waiting before the first is taken) count as sent in the
// order SIGTERM, SIGINT, SIGHUP, since the system hands them over lowest
// number first whatever order they were sent in (at a logout SIGHUP comes
// after SIGTERM).
void quit_catch_requests(void);
// The start-up is through (with the menu interface started, or not): from
// now on the run has files to keep. A request that the start-up does not get
// past ends the program with nothing written.
void quit_run_started(bool menu_started);

// The main thread holds the machine (the cartridge, its RAM and files, the
// settings) all the time, and lets go of it only where it waits for time to
// pass or draws the finished frame, never inside a change of the machine.
// Taking it back after the end of the X server writes the files and ends
// the program there. Both do nothing unless quit_catch_requests ran.
void quit_let_go(void);
void quit_take_back(void);
struct quit_resting {
   quit_resting() { quit_let_go(); }
   ~quit_resting() { quit_take_back(); }
   quit_resting(const quit_resting &) = delete;
   quit_resting &operator=(const quit_resting &) = delete;
};

// A change of the machine that a resting loop runs (a menu item, a dialog's
// button): the main thread holds the machine again for its time, however
// deeply it rested, and rests as before after it. Taking it back after the
// end of the X server writes the files and ends the program there, before
// the change begins. Changes nest; outside a rest they do nothing.
int quit_begin_work(void);
void quit_end_work(int rested);
struct quit_working {
   quit_working() : rested(quit_begin_work()) {}
   ~quit_working() { quit_end_work(rested); }
   quit_working(const quit_working &) = delete;
   quit_working &operator=(const quit_working &) = delete;

 private:
   const int rested;
};

// A call of the main thread into the sound output, which never returns once
// the sound server stops answering: only such a call is left behind at the
// deadlines. Calls nest.
void quit_enter_sound_call(void);
void quit_leave_sound_call(void);
struct quit_sound_call {
   quit_sound_call() { quit_enter_sound_call(); }
   ~quit_sound_call() { quit_leave_sound_call(); }
   quit_sound_call(const quit_sound_call &) = delete;
   quit_sound_call &operator=(const quit_sound_call &) = delete;
};

// The shut-down, after the frame loop or the menu interface has ended:
// writes the files, then stops the modules and gives the exit code.
int quit_shut_down(void);
// Only the writes, in their order (the shut-down's first half).
void quit_write_files(void);
