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
// - A watchdog thread keeps the deadlines. When the main thread has not
//   begun the writes QUIT_REACH_LIMIT_MS after a request (it is held up in
//   a call that does not return), the watchdog takes the machine from it as
//   soon as the main thread rests (quit_let_go), writes the files itself and
//   ends the program. When the modules have not stopped QUIT_STOP_LIMIT_MS
//   after the writes, or a further signal comes then, it ends the program
//   with the exit code the run would have had, leaving the module behind.
// - The end of the X server stops every call that draws: the thread that
//   finds the connection gone keeps it (Xlib would end the process if it
//   returned), and the files are written at once by whichever of the main
//   thread and the watchdog holds the machine at rest first.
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

// How long the main thread may take to begin the writes after a request,
// how long the watchdog waits for it to rest after that, and how long the
// modules may take to stop once the files are written.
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
// starts.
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

// The shut-down, after the frame loop or the menu interface has ended:
// writes the files, then stops the modules and gives the exit code.
int quit_shut_down(void);
// Only the writes, in their order (the shut-down's first half).
void quit_write_files(void);
