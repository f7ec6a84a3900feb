// Ending the program: requests, the shut-down and its deadlines (see quit.h).
#include "core/quit.h"

#include <allegro.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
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

enum { QUIT_STARTING, QUIT_RUNNING, QUIT_WRITING, QUIT_WRITTEN };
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

static const char QUIT_DISPLAY_LOST_LINE[] = "The connection to the X server was lost; the program ends.\n";

// Ends the process at once, from any thread: no clean-up of Allegro's, whose
// threads may hold locks they never give back, and no standard I/O, whose
// locks a thread that is held up may hold.
[[noreturn]] static void quit_end(int code, const char *line)
{
   if (line && write(STDERR_FILENO, line, std::strlen(line)) < 0) {
      // Nothing is left to tell it to.
   }
   _exit(code);
}

// ---------------------------------------------------------------- the machine

// Held by the main thread except where it rests (quit_let_go), so whoever
// else holds it sees the machine at rest. std::timed_mutex: the watchdog
// waits for it a bounded time.
static std::timed_mutex quit_machine;
// Main thread only: whether it holds the machine in the way above, and how
// deeply it rests.
static bool quit_guarding = false;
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
   quit_end(quit_exit_code(), QUIT_DISPLAY_LOST_LINE);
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
      quit_end(quit_exit_code(), QUIT_DISPLAY_LOST_LINE);
   for (const quit_step &step : quit_stops) {
      quit_stopping.store(step.what);
      step.run();
   }
   quit_stopping.store(nullptr);
   return quit_exit_code();
}

// ---------------------------------------------------------------- the watchdog

static void quit_sleep_until(long long deadline)
{
   if (deadline < 0) {
      while (sem_wait(&quit_wakeup) != 0 && errno == EINTR) {
      }
      return;
   }
   const timespec until = {(time_t)(deadline / 1000), (long)(deadline % 1000) * 1000000};
   sem_clockwait(&quit_wakeup, CLOCK_MONOTONIC, &until);
}

static bool quit_armed(void)
{
   return quit_reason.load() != QUIT_NONE || quit_stage.load() >= QUIT_WRITING;
}

// The main thread has not begun the writes in time: it is held up. The
// watchdog waits for it to rest and writes the files in its place.
static void quit_take_over(void)
{
   if (quit_stage.load() == QUIT_STARTING)
      quit_end(quit_exit_code(), quit_display_gone.load()
                                    ? QUIT_DISPLAY_LOST_LINE
                                    : "The start-up did not get through after the request to end; the program ends.\n");
   if (!quit_machine.try_lock_for(std::chrono::milliseconds(QUIT_REST_WAIT_MS))) {
      if (quit_stage.load() >= QUIT_WRITING)
         return;
      quit_end(QUIT_EXIT_SAVE_FAILED, "The files of this run were not written: the program was held up in a call "
                                      "that did not return, and it ends without them.\n");
   }
   int running = QUIT_RUNNING;
   if (quit_stage.compare_exchange_strong(running, QUIT_WRITING)) {
      quit_write_and_note();
      quit_end(quit_exit_code(), quit_display_gone.load()
                                    ? QUIT_DISPLAY_LOST_LINE
                                    : "The files were written while the program was held up; it ends without "
                                      "waiting for it.\n");
   }
   // The main thread wrote them meanwhile.
   quit_machine.unlock();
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

static void quit_watch(void)
{
   // The one thread that takes the quit signals.
   const sigset_t signals = quit_signal_set();
   pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
   while (!quit_armed())
      quit_sleep_until(-1);
   const long long requested = quit_now_ms();
   for (;;) {
      const int stage = quit_stage.load();
      const long long now = quit_now_ms();
      long long deadline = -1;
      if (stage == QUIT_WRITTEN) {
         // After the end of the X server, a stop that draws never returns.
         if (quit_display_gone.load())
            quit_end(quit_exit_code(), QUIT_DISPLAY_LOST_LINE);
         deadline = quit_written_at.load() + QUIT_STOP_LIMIT_MS;
         if (now >= deadline || quit_signal_count.load() > quit_signals_at_writes.load())
            quit_leave_behind();
      } else if (stage != QUIT_WRITING) {
         // After the end of the X server the main thread cannot get far.
         deadline = quit_display_gone.load() ? now : requested + QUIT_REACH_LIMIT_MS;
         if (now >= deadline) {
            quit_take_over();
            continue;
         }
      }
      quit_sleep_until(deadline);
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
   quit_request(QUIT_DISPLAY_LOST);
   for (;;)
      pause();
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
   display_on_loss(quit_display_lost);
   log_set_box_cancel(quit_requested);

   quit_machine.lock();
   quit_guarding = true;
   std::thread(quit_watch).detach();
}
