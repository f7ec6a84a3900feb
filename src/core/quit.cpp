// Ending the program: requests, the shut-down and its deadlines (see quit.h).
#include "core/quit.h"

#include <algorithm>
#include <allegro.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

#include "core/config.h"
#include "core/cpu.h"
#include "core/display.h"
#include "core/input.h"
#include "core/log.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "core/save.h"
#include "gui/gui.h"
#include "gui/net.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "video/video.h"

// ---------------------------------------------------------------- requests

static std::atomic<int> quit_reason{QUIT_NONE};
static std::atomic<int> quit_signal_count{0};
// Kept apart from the reason, which a signal takes over: the end of the X
// server also decides who writes the files.
static std::atomic<bool> quit_display_gone{false};

// Wakes the watchdog. sem_post is one of the calls a signal handler may
// make; it is posted by every request and by each stage of the shut-down.
static sem_t quit_wakeup;
static std::atomic<bool> quit_watching{false};

static void quit_wake(void)
{
   if (quit_watching.load())
      sem_post(&quit_wakeup);
}

void quit_request(int reason)
{
   int current = quit_reason.load();
   while (current == QUIT_NONE || (current == QUIT_DISPLAY_LOST && reason > 0))
      if (quit_reason.compare_exchange_weak(current, reason))
         break;
   if (reason == QUIT_DISPLAY_LOST)
      quit_display_gone.store(true);
   quit_wake();
}

int quit_requested(void) { return quit_reason.load(); }
int quit_signals_received(void) { return quit_signal_count.load(); }

int quit_exit_code(void)
{
   if (save_failure_count() > 0)
      return QUIT_EXIT_SAVE_FAILED;
   const int reason = quit_reason.load();
   if (reason == QUIT_DISPLAY_LOST)
      return QUIT_EXIT_START_FAILED;
   return reason > 0 ? QUIT_EXIT_SIGNAL_BASE + reason : QUIT_EXIT_OK;
}

// The quit signals, in the order they count when they come together.
static const int quit_signals[] = {SIGTERM, SIGINT, SIGHUP};

static sigset_t quit_signal_set(void)
{
   sigset_t set;
   sigemptyset(&set);
   for (int number : quit_signals)
      sigaddset(&set, number);
   return set;
}

void quit_hold_signals(void)
{
   const sigset_t set = quit_signal_set();
   pthread_sigmask(SIG_BLOCK, &set, nullptr);
   // A write to a pipe whose reader has gone then fails with EPIPE.
   std::signal(SIGPIPE, SIG_IGN);
}

// The signal that counts first of `number` and those still waiting beside
// it: only the watchdog takes them, one at a time, so a signal waiting now
// came before this one was taken.
static int quit_first_of_together(int number)
{
   sigset_t waiting;
   if (sigpending(&waiting) != 0)
      return number;
   for (int candidate : quit_signals) {
      if (candidate == number)
         break;
      if (sigismember(&waiting, candidate))
         return candidate;
   }
   return number;
}

// A signal handler: sigpending, atomic operations and sem_post only. The
// program never ends here; a signal after the first is counted, and ends
// only the waits that come after the files are written.
static void quit_signal(int number)
{
   const int saved = errno;
   quit_signal_count.fetch_add(1);
   quit_request(quit_first_of_together(number));
   errno = saved;
}

// Allegro calls it from its own thread.
static void quit_close_button(void) { quit_request(QUIT_WINDOW); }

// ---------------------------------------------------------------- the stages of a run

enum { QUIT_STARTING, QUIT_RUNNING, QUIT_WRITING, QUIT_WRITTEN, QUIT_STOPPED };
static std::atomic<int> quit_stage{QUIT_STARTING};
// Set once the files are written: when, and how many signals had come.
static std::atomic<long long> quit_written_at{0};
static std::atomic<int> quit_signals_at_writes{0};
static std::atomic<bool> quit_menu_started{false};
// The module being stopped, for the line that says which one was left behind.
static std::atomic<const char *> quit_stopping{nullptr};

static long long quit_now_ms(void)
{
   timespec now;
   clock_gettime(CLOCK_MONOTONIC, &now);
   return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void quit_run_started(bool menu_started)
{
   quit_menu_started.store(menu_started);
   int starting = QUIT_STARTING;
   quit_stage.compare_exchange_strong(starting, QUIT_RUNNING);
}

// What the end of the display says: the connection's end, or the window's.
static const char QUIT_CONNECTION_LOST_LINE[] = "The connection to the X server was lost; the program ends.\n";
static const char QUIT_WINDOW_LOST_LINE[] = "The X server refused to draw in the program's window (it was "
                                            "destroyed); the program ends.\n";
static const char QUIT_REFUSED_LINE[] = "The X server refused a request of the program; the program ends.\n";
static std::atomic<const char *> quit_display_line{QUIT_CONNECTION_LOST_LINE};

// Ends the process at once, from any thread: no clean-up of Allegro's, whose
// threads may hold locks they never give back, and no standard I/O, whose
// locks a thread that is held up may hold. The first caller ends it; one
// that comes meanwhile waits for that, so its line is not printed too.
static std::atomic_flag quit_ending = ATOMIC_FLAG_INIT;
[[noreturn]] static void quit_end(int code, const char *line)
{
   if (quit_ending.test_and_set())
      for (;;)
         pause();
   save_remove_unfinished();
   log_end_box();
   if (line && write(STDERR_FILENO, line, std::strlen(line)) < 0) {
      // Nothing is left to tell it to.
   }
   _exit(code);
}

// ---------------------------------------------------------------- calls that can hang

// How deep the main thread is in calls into the sound output, and when the
// outermost one began. The calls of other threads (Allegro's, when the
// display switches) are not the main thread's to wait for.
static thread_local bool quit_on_main = false;
static std::atomic<int> quit_sound_depth{0};
static std::atomic<long long> quit_sound_since{0};

void quit_enter_sound_call(void)
{
   if (!quit_on_main)
      return;
   if (quit_sound_depth.load() == 0)
      quit_sound_since.store(quit_now_ms());
   quit_sound_depth.fetch_add(1);
}

void quit_leave_sound_call(void)
{
   if (quit_on_main)
      quit_sound_depth.fetch_sub(1);
}

// Whether the main thread has been inside a sound call for `limit` ms since
// `from` (or since the call began, when that came later).
static bool quit_sound_call_overdue(long long from, long long limit, long long now)
{
   return quit_sound_depth.load() > 0 && now >= std::max(from, quit_sound_since.load()) + limit;
}

// The main thread's id, for its state in /proc.
static pid_t quit_main_thread_id = 0;

// Whether the main thread sleeps in a wait ('S': for a lock, a reply, a
// poll), as a thread held up in a call that does not return does; a busy or
// starved thread runs or waits for the processor ('R'), one in a slow write
// waits for the disk ('D'). Unknown counts as asleep.
static bool quit_main_thread_asleep(void)
{
   char path[64];
   std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", (int)quit_main_thread_id);
   const int fd = open(path, O_RDONLY | O_CLOEXEC);
   if (fd < 0)
      return true;
   char stat[512];
   const ssize_t length = read(fd, stat, sizeof stat - 1);
   close(fd);
   if (length <= 0)
      return true;
   stat[length] = 0;
   // "pid (name) state ...": the name may hold blanks and parentheses.
   const char *name_end = std::strrchr(stat, ')');
   return !name_end || name_end[1] != ' ' || name_end[2] == 'S';
}

// ---------------------------------------------------------------- the machine

// Held by the main thread except where it rests (quit_let_go), so whoever
// else holds it sees the machine at rest. std::timed_mutex: the watchdog
// waits for it a bounded time.
static std::timed_mutex quit_machine;
// Main thread only: whether it holds the machine in the way above, and how
// deeply it rests. A rest of any other thread (a message box shown there)
// leaves the machine alone.
static thread_local bool quit_guarding = false;
static int quit_rest_depth = 0;

static void quit_end_on_main(void);

void quit_let_go(void)
{
   if (!quit_guarding || quit_rest_depth++ > 0)
      return;
   quit_machine.unlock();
}

void quit_take_back(void)
{
   if (!quit_guarding || --quit_rest_depth > 0)
      return;
   quit_machine.lock();
   // Every call that draws is held up for good, the way out of this rest
   // too: the files are written here, where the machine is at rest.
   if (quit_display_gone.load() && quit_stage.load() == QUIT_RUNNING)
      quit_end_on_main();
}

int quit_begin_work(void)
{
   if (!quit_guarding || quit_rest_depth == 0)
      return 0;
   const int rested = quit_rest_depth;
   quit_rest_depth = 1;
   quit_take_back();
   return rested;
}

void quit_end_work(int rested)
{
   if (rested == 0)
      return;
   quit_let_go();
   quit_rest_depth = rested;
}

// ---------------------------------------------------------------- the writes and the stops

struct quit_step {
   const char *what;
   void (*run)(void);
};

static void quit_write_settings(void)
{
   // In this order a new settings file holds [audio] before [papu].
   machine_save_settings();
   audio_save_settings();
   papu_save_settings();
   gui_save_settings();
   video_save_settings();
   input_save_settings();
   config_write_file();
}

static void quit_write_cartridge(void)
{
   if (rom_is_loaded)
      cpu_exit();
}

static void quit_flush(void) { std::fflush(nullptr); }

// What a run keeps, in this order; each step reports its own failures.
static const quit_step quit_writes[] = {
   {"the notices", machine_end_notices},
   {"the replay being recorded", save_close_replay},
   {"the settings", quit_write_settings},
   {"the battery RAM and the patch list", quit_write_cartridge},
   {"the console and the log", quit_flush},
};

void quit_write_files(void)
{
   for (const quit_step &step : quit_writes)
      step.run();
}

static void quit_fade(void) { video_fade_out(4); }

static void quit_stop_menu(void)
{
   if (quit_menu_started.load())
      gui_exit();
}

static void quit_free_cartridge(void)
{
   if (!rom_is_loaded)
      return;
   std::printf("Executed frames: %d (%d rendered).\n", machine_total_frames, machine_total_rendered);
   rom_free(&global_rom);
}

// The modules stop after the writes, in this order; any of them may be left
// behind at the deadline.
static const quit_step quit_stops[] = {
   {"the sound output", audio_exit},
   {"the sound unit", papu_exit},
   {"the fade to black", quit_fade},
   {"the menu interface", quit_stop_menu},
   {"the video output", video_exit},
   {"the PPU", ppu_exit},
   {"the network layer", net_exit},
   {"the network transport", net_transport_exit},
   {"the input", input_exit},
   {"the log", log_close},
   {"the cartridge", quit_free_cartridge},
};

// The writes, by whichever thread holds the machine with the stage set to
// QUIT_WRITING; the watchdog times the stops from here.
static void quit_write_and_note(void)
{
   quit_write_files();
   quit_signals_at_writes.store(quit_signal_count.load());
   quit_written_at.store(quit_now_ms());
   quit_stage.store(QUIT_WRITTEN);
   quit_wake();
}

static void quit_end_on_main(void)
{
   quit_stage.store(QUIT_WRITING);
   quit_write_and_note();
   quit_end(quit_exit_code(), quit_display_line.load());
}

int quit_shut_down(void)
{
   quit_stage.store(QUIT_WRITING);
   quit_wake();
   quit_write_and_note();
   if (quit_guarding) {
      quit_guarding = false;
      quit_machine.unlock();
   }
   // Nothing that draws comes back now: the files are all there is to do.
   if (quit_display_gone.load())
      quit_end(quit_exit_code(), quit_display_line.load());
   for (const quit_step &step : quit_stops) {
      quit_stopping.store(step.what);
      step.run();
   }
   quit_stopping.store(nullptr);
   // No deadline runs through the return from main and exit().
   quit_stage.store(QUIT_STOPPED);
   return quit_exit_code();
}

// ---------------------------------------------------------------- the watchdog

// How often the watchdog looks at the main thread once a request came.
enum { QUIT_WATCH_MS = 20 };

static void quit_sleep(long long milliseconds)
{
   if (milliseconds < 0) {
      while (sem_wait(&quit_wakeup) != 0 && errno == EINTR) {
      }
      return;
   }
   const long long deadline = quit_now_ms() + milliseconds;
   const timespec until = {(time_t)(deadline / 1000), (long)(deadline % 1000) * 1000000};
   sem_clockwait(&quit_wakeup, CLOCK_MONOTONIC, &until);
}

static bool quit_armed(void)
{
   return quit_reason.load() != QUIT_NONE || quit_stage.load() >= QUIT_WRITING;
}

static const char QUIT_NOT_WRITTEN_LINE[] = "The files of this run were not written: the program was held up in a "
                                            "call that did not return, and it ends without them.\n";

// The files, by the watchdog in the main thread's place while it holds the
// machine at rest, and the end; nothing when the main thread began them
// meanwhile.
static void quit_write_in_place(void)
{
   int running = QUIT_RUNNING;
   if (!quit_stage.compare_exchange_strong(running, QUIT_WRITING))
      return;
   quit_write_and_note();
   quit_end(quit_exit_code(), quit_display_gone.load()
                                 ? quit_display_line.load()
                                 : "The files were written while the program was held up; it ends without "
                                   "waiting for it.\n");
}

// The main thread is held up in a call that does not return: the watchdog
// waits for it to rest and writes the files in its place.
static void quit_take_over(void)
{
   if (!quit_machine.try_lock_for(std::chrono::milliseconds(QUIT_REST_WAIT_MS))) {
      if (quit_stage.load() >= QUIT_WRITING)
         return;
      quit_end(QUIT_EXIT_SAVE_FAILED, QUIT_NOT_WRITTEN_LINE);
   }
   quit_write_in_place();
   // The main thread wrote them meanwhile.
   quit_machine.unlock();
}

// How long the main thread has slept in a wait without a break, as the
// watchdog saw it at each look.
struct quit_main_watch {
   long long awake_at = 0;
};

static bool quit_main_held(quit_main_watch &watch, long long now)
{
   if (!quit_main_thread_asleep())
      watch.awake_at = now;
   return now - watch.awake_at >= QUIT_REST_WAIT_MS;
}

// After the end of the X server every call that draws waits for good: the
// files are written as soon as the main thread rests, and without them once
// it has slept in a wait for QUIT_REST_WAIT_MS outside a rest (a program
// that is only slow runs, or waits for the processor or the disk).
static void quit_after_display_loss(bool held)
{
   if (quit_machine.try_lock()) {
      quit_write_in_place();
      quit_machine.unlock();
      return;
   }
   if (held && quit_stage.load() == QUIT_RUNNING)
      quit_end(QUIT_EXIT_SAVE_FAILED, QUIT_NOT_WRITTEN_LINE);
}

// A module did not stop in time, or a further signal asked not to wait.
[[noreturn]] static void quit_leave_behind(void)
{
   char line[160];
   const char *what = quit_stopping.load();
   std::snprintf(line, sizeof line, "The program ends without waiting any longer for %s to stop.\n",
                 what ? what : "its clean-up");
   quit_end(quit_exit_code(), line);
}

// One look at the main thread after a request. Only a call that can hang
// for good has a deadline, and only while the main thread sleeps in it: a
// sound call, or after the end of the X server any call that draws. The
// writes themselves have none.
static void quit_look(long long requested, quit_main_watch &watch)
{
   const int stage = quit_stage.load();
   const long long now = quit_now_ms();
   const bool held = quit_main_held(watch, now);
   if (stage == QUIT_STARTING) {
      if (quit_display_gone.load() || now >= requested + QUIT_REACH_LIMIT_MS)
         quit_end(quit_exit_code(), quit_display_gone.load()
                                       ? quit_display_line.load()
                                       : "The start-up did not get through after the request to end; the "
                                         "program ends.\n");
   } else if (stage == QUIT_RUNNING) {
      if (quit_display_gone.load())
         quit_after_display_loss(held);
      else if (held && quit_sound_call_overdue(requested, QUIT_REACH_LIMIT_MS, now))
         quit_take_over();
   } else if (stage >= QUIT_WRITTEN) {
      // After the end of the X server, a stop that draws never returns.
      if (quit_display_gone.load() && stage == QUIT_WRITTEN)
         quit_end(quit_exit_code(), quit_display_line.load());
      if (quit_signal_count.load() > quit_signals_at_writes.load() ||
          (stage == QUIT_WRITTEN && held && quit_sound_call_overdue(quit_written_at.load(), QUIT_STOP_LIMIT_MS, now)))
         quit_leave_behind();
   }
}

static void quit_watch(void)
{
   // The one thread that takes the quit signals.
   const sigset_t signals = quit_signal_set();
   pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
   while (!quit_armed())
      quit_sleep(-1);
   const long long requested = quit_now_ms();
   quit_main_watch watch;
   watch.awake_at = requested;
   for (;;) {
      quit_look(requested, watch);
      quit_sleep(QUIT_WATCH_MS);
   }
}

// ---------------------------------------------------------------- the end of the X server

// Runs on the thread that finds the connection to the X server broken.
// Returning would let Xlib end the process through exit(), whose clean-up
// waits for locks that Allegro's threads hold and never give back; so the
// thread stays here, keeping Allegro's lock on the display, and the
// watchdog or the main thread writes the files and ends the program.
[[noreturn]] static void quit_display_lost(void)
{
   quit_display_line.store(QUIT_CONNECTION_LOST_LINE);
   quit_request(QUIT_DISPLAY_LOST);
   for (;;)
      pause();
}

// Runs on the thread that learns that the X server refused a request: the
// window is gone (destroyed from outside), or the server cannot take what
// the program draws (its shared memory, from a container of its own), and
// nothing more can be shown. The program goes on to the next rest, where the
// files are written, as at the end of the X server. The first refusal says
// why.
static void quit_display_refused(bool window_gone)
{
   if (!quit_display_gone.load())
      quit_display_line.store(window_gone ? QUIT_WINDOW_LOST_LINE : QUIT_REFUSED_LINE);
   quit_request(QUIT_DISPLAY_LOST);
}

// ---------------------------------------------------------------- set-up

void quit_catch_requests(void)
{
   static bool caught = false;
   if (caught)
      return;
   caught = true;

   quit_hold_signals();
   sem_init(&quit_wakeup, 0, 0);
   quit_watching.store(true);
   struct sigaction action = {};
   action.sa_handler = quit_signal;
   // One handler at a time: the next signal waits until this one is noted.
   action.sa_mask = quit_signal_set();
   action.sa_flags = SA_RESTART;
   for (int number : {SIGINT, SIGTERM, SIGHUP})
      sigaction(number, &action, nullptr);
   set_close_button_callback(quit_close_button);
   display_on_loss(quit_display_lost, quit_display_refused);
   log_set_box_wait({quit_requested, quit_let_go, quit_take_back});

   quit_machine.lock();
   quit_guarding = true;
   quit_on_main = true;
   quit_main_thread_id = gettid();
   std::thread(quit_watch).detach();
}
