// The machine: start-up (the end of a run is core/quit), the "timing" and
// "gui" settings, frame pacing and the frame loop.
#include "core/machine.h"

#include <algorithm>
#include <allegro.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/config.h"
#include "core/cpu.h"
#include "core/input.h"
#include "core/log.h"
#include "core/ppu.h"
#include "core/quit.h"
#include "core/rom.h"
#include "core/save.h"
#include "gui/gui.h"
#include "gui/net.h"
#include "mmc/mmc.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "video/video.h"

// Starts the program, runs the console frame by frame and shuts everything down. machine_main
// brings up settings, input, cartridge, sound and video in that order, then calls
// machine_run_frame until it returns nonzero. Each frame polls the input, does the once-a-second
// work, decides whether to draw and then emulates all scanlines. Two timer callbacks feed the loop
// through machine_second_elapsed and machine_frame_ticks, which the pacing code uses up. A quit
// request is kept as one atomic reason, tested between frames and between rounds of the menu.
int machine_frame_skip_min = 0;
int machine_frame_skip_max = 3;
int machine_region_setting = MACHINE_REGION_AUTOMATIC;
int machine_enable_resync = 1;
int machine_resync_grace_frames = 10;
int machine_cpu_usage = MACHINE_CPU_USAGE_NORMAL;
int machine_disable_gui = 0;
int machine_first_run = 1;

unsigned char rom_is_loaded = 0;
int machine_type = MACHINE_TYPE_NTSC;
unsigned char half_speed = 0;
// The number of the last line, counted from 0, so 261 stands for 262 lines; machine_emulate_frame
// sets it for each frame.
int last_scanline = 261;
int current_scanline = 0;

int video_fps = 0;
int core_hertz = 0;
int audio_fps = 0;

// Set by a timer callback and cleared by the frame loop, hence atomic, like the tick count below.
std::atomic<int> machine_second_elapsed{0};
std::atomic<int> machine_frame_ticks{0};
// machine_choose_frame lowers this before it tests it, so 1 means that the next frame is drawn.
int machine_skip_countdown = 1;
int machine_render_frame = 1;
int machine_fast_forward = 0;
int machine_frames_this_second = 0;
int machine_rendered_this_second = 0;
// 0 means that no second has been measured yet; the first average then starts from the nominal
// rate.
int machine_average_fps = 0;
int machine_total_frames = 0;
int machine_total_rendered = 0;

// ---------------------------------------------------------------- the host

// The frame timer wakes a waiting frame loop through this condition; the
// empty critical section in machine_post_tick orders the post after a
// waiter's test of the tick count, so no post is lost.
static std::mutex machine_tick_mutex;
static std::condition_variable machine_tick_posted;

static void machine_post_tick(void)
{
   { std::lock_guard<std::mutex> lock(machine_tick_mutex); }
   machine_tick_posted.notify_one();
}

static int host_start_timer(void (*callback)(void), long speed)
{
   // Allegro returns 0 on success, and the callers pass that convention on.
   return install_int_ex(callback, speed);
}

static void host_stop_timer(void (*callback)(void)) { remove_int(callback); }
static void host_rest(unsigned int milliseconds) { rest(milliseconds); }
static int host_fast_forward_held(void) { return key[KEY_TILDE] != 0; }

static long long host_milliseconds(void)
{
   using namespace std::chrono;
   return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

static void host_wait_for_tick(long long deadline)
{
   using namespace std::chrono;
   const steady_clock::time_point until{milliseconds(deadline)};
   std::unique_lock<std::mutex> lock(machine_tick_mutex);
   // The condition is tested before sleeping and after every wake-up, so a tick counted earlier
   // returns at once and a stray wake-up goes back to sleep.
   machine_tick_posted.wait_until(lock, until, [] { return machine_frame_ticks.load() != 0; });
}

static void host_yield(void) { sched_yield(); }

// Filled by position, so the order must match the fields of machine_host.
const machine_host machine_allegro_host = {
   host_start_timer, host_stop_timer,    host_rest, host_fast_forward_held,
   host_milliseconds, host_wait_for_tick, host_yield,
};

static const machine_host *machine_current_host = &machine_allegro_host;

void machine_set_host(const machine_host *host)
{
   // The frame timer's callback reads this pointer too, so the host should be changed while the
   // timers are stopped.
   machine_current_host = host ? host : &machine_allegro_host;
}

// ---------------------------------------------------------------- timers

// When the frame timer posted its last tick (or was started), and its
// period: the passive wait sleeps until the next tick is due.
static std::atomic<long long> machine_last_tick{0};
static double machine_frame_period_ms = 0;

// Pacing by the audio stream (machine_wait_for_stream). Set when the stream
// freed no buffer in time; cleared by the next one it frees.
static bool machine_stream_stalled = false;
// How many frames the loop has run ahead of the frame timer's ticks while
// the stream paced it. A frame that starts a half of the stream goes without
// a tick only while this is below MACHINE_STREAM_LEAD_FRAMES, and it drops
// by one each second: the stream may pace the loop a little faster than the
// timer (a card whose clock runs fast, a rate whose frames lose a fraction
// of a sample), but a device that takes buffers far too fast (ALSA's null
// device) runs at the timer's rate, give or take a frame a second.
static int machine_stream_lead = 0;

static void machine_stream_fall_behind(int frames)
{
   machine_stream_lead = std::max(0, machine_stream_lead - frames);
}

// A flag and not a count: several seconds that pass unnoticed, as in a long load, are handled as
// one.
void fps_timer(void) { machine_second_elapsed.store(1); }
END_OF_FUNCTION(fps_timer)

// The count goes up before the time is noted, so that a waiter that finds
// no tick counted has read the time of the tick before.
void throttle_timer(void)
{
   machine_frame_ticks.fetch_add(1);
   machine_last_tick.store(machine_current_host->milliseconds());
   machine_post_tick();
}
END_OF_FUNCTION(throttle_timer)

static int machine_nominal_rate(void)
{
   return machine_type == MACHINE_TYPE_NTSC ? 60 : 50;
}

int machine_frame_timer_speed(void)
{
   // The result is a period, so halving the rate from 60 to 30, or from 50 to 25, doubles it.
   int rate = machine_nominal_rate();
   if (half_speed)
      rate /= 2;
   return MACHINE_TIMER_CLOCK / rate;
}

static int machine_start_frame_timer(void)
{
   const int speed = machine_frame_timer_speed();
   // Worked out from the rounded timer speed, so it matches the timer really installed: about
   // 16.67 ms at a rate of 60.
   machine_frame_period_ms = speed * 1000.0 / (double)MACHINE_TIMER_CLOCK;
   // Gives the passive wait a time to reckon from before the first tick has come.
   machine_last_tick.store(machine_current_host->milliseconds());
   return machine_current_host->start_timer(throttle_timer, speed);
}

static int machine_start_timers(void)
{
   // Fires once a second. Any nonzero result here or from the frame timer reaches the caller as a
   // failure.
   if (machine_current_host->start_timer(fps_timer, MACHINE_TIMER_CLOCK) != 0)
      return 1;
   return machine_start_frame_timer();
}

static void machine_stop_timers(void)
{
   machine_current_host->stop_timer(fps_timer);
   machine_current_host->stop_timer(throttle_timer);
}

static void machine_reset_pacing(void)
{
   machine_render_frame = 1;
   machine_rendered_this_second = 0;
   machine_frames_this_second = 0;
   machine_frame_ticks.store(0);
   machine_skip_countdown = 1;
   machine_second_elapsed.store(0);
   machine_stream_lead = 0;
}

int machine_suspend_timing(void)
{
   // The timers stop first; a tick after the reset would otherwise be left in the count.
   machine_stop_timers();
   machine_reset_pacing();
   return 0;
}

int machine_resume_timing(void)
{
   // Cleared before the timers start, so that the first tick is not thrown away.
   machine_reset_pacing();
   return machine_start_timers();
}

// Waits for a frame tick, the way `cpu_usage` asks: blocking until the timer
// posts it (normal), sleeping until it is due (a millisecond after a period
// from the last one) and then a millisecond at a time (passive), or testing
// without pause (any other value). Gives up after MACHINE_TICK_WAIT_LIMIT_MS
// so that a timer that never fires cannot hang the program.
static void machine_wait_for_tick(int usage)
{
   const quit_resting resting;
   const machine_host *host = machine_current_host;
   const long long limit = host->milliseconds() + MACHINE_TICK_WAIT_LIMIT_MS;
   for (;;) {
      // Read before the test: a tick arriving after the test is then the
      // one the sleep waits for.
      const long long last_tick = machine_last_tick.load();
      if (machine_frame_ticks.load() != 0)
         return;
      const long long now = host->milliseconds();
      if (now >= limit)
         return;
      if (usage == MACHINE_CPU_USAGE_NORMAL) {
         host->wait_for_tick(limit);
      } else if (usage == MACHINE_CPU_USAGE_PASSIVE) {
         const long long due = std::min(last_tick + (long long)machine_frame_period_ms + 2, limit);
         host->rest(due > now ? (unsigned)(due - now) : 1u);
      }
   }
}

// Wait without yielding the time slice.
static void machine_wait_for_tick_busy(void)
{
   machine_wait_for_tick(MACHINE_CPU_USAGE_AGGRESSIVE);
}

// ---------------------------------------------------------------- settings

void machine_load_settings(void)
{
   // The two skip limits are clamped separately and may cross; machine_pace_with_timer then lets
   // the maximum win.
   machine_frame_skip_min = config_get_clamped("timing", "frame_skip_min", 0, 0, MACHINE_FRAME_SKIP_LIMIT);
   machine_frame_skip_max = config_get_clamped("timing", "frame_skip_max", 3, 0, MACHINE_FRAME_SKIP_LIMIT);
   machine_region_setting = config_get_choice("timing", "machine_region", MACHINE_REGION_AUTOMATIC,
                                              MACHINE_REGION_AUTOMATIC, MACHINE_REGION_PAL);
   machine_enable_resync = config_get_flag("timing", "enable_resync", 1);
   machine_resync_grace_frames = config_get_clamped("timing", "resync_grace_frames", 10, 0, MACHINE_RESYNC_GRACE_LIMIT);
   machine_cpu_usage = config_get_clamped("timing", "cpu_usage", MACHINE_CPU_USAGE_NORMAL, MACHINE_CPU_USAGE_PASSIVE,
                                          MACHINE_CPU_USAGE_AGGRESSIVE);
   machine_disable_gui = config_get_flag("gui", "disable_gui", 0);
   machine_first_run = config_get_flag("gui", "first_run", 1);
}

void machine_save_settings(void)
{
   // Each key must match its twin in machine_load_settings, or the value would not survive a
   // restart.
   set_config_int("timing", "frame_skip_min", machine_frame_skip_min);
   set_config_int("timing", "frame_skip_max", machine_frame_skip_max);
   set_config_int("timing", "machine_region", machine_region_setting);
   set_config_int("timing", "enable_resync", machine_enable_resync);
   set_config_int("timing", "resync_grace_frames", machine_resync_grace_frames);
   set_config_int("timing", "cpu_usage", machine_cpu_usage);
   set_config_int("gui", "disable_gui", machine_disable_gui);
   set_config_int("gui", "first_run", machine_first_run);
}

// ---------------------------------------------------------------- machine

// The cartridge that could not be started is dropped.
static int machine_start_failed(int reason)
{
   rom_free(&global_rom);
   rom_is_loaded = 0;
   return reason;
}

int machine_start_cartridge(void)
{
   if (!rom_is_loaded)
      return MACHINE_START_OK;

   cpu_build_memory_map();
   if (mmc_init() != 0)
      return machine_start_failed(MACHINE_START_BOARD_REFUSED);
   if (cpu_init() != 0)
      return machine_start_failed(MACHINE_START_CPU_FAILED);
   if (ppu_init() != 0)
      return machine_start_failed(MACHINE_START_PPU_FAILED);
   mmc_restore();
   input_reset();
   cpu_reset();
   return MACHINE_START_OK;
}

int machine_init(void)
{
   static const char *const panics[] = {
      nullptr,
      "PANIC: mmc_init() failed (unsupported mapper?).\n",
      "PANIC: Failed to initialize the CPU core!\n",
      "PANIC: Failed to initialize the PPU core!\n",
   };
   const int reason = machine_start_cartridge();
   if (reason == MACHINE_START_OK)
      return 0;
   std::fputs(panics[reason], stderr);
   return 1;
}

void machine_reset(void)
{
   // The sound is closed and opened again, not just reset, so it starts anew with the region now
   // in force.
   audio_exit();
   audio_init();
   mmc_reset();
   papu_reset();
   ppu_reset();
   mmc_restore();
   input_reset();
   cpu_reset();
}

void machine_apply_region(void)
{
   switch (machine_region_setting) {
   case MACHINE_REGION_NTSC:
      machine_type = MACHINE_TYPE_NTSC;
      break;
   case MACHINE_REGION_PAL:
      machine_type = MACHINE_TYPE_PAL;
      break;
   default:
      // Automatic goes by the file name: "Game (E).nes" gives PAL, any other name or no cartridge
      // gives NTSC. For a newly loaded cartridge, rom_is_loaded must therefore be set before this
      // is called.
      machine_type = rom_is_loaded && std::strstr(global_rom.file_name, "(E)") ? MACHINE_TYPE_PAL
                                                                              : MACHINE_TYPE_NTSC;
      break;
   }
}

// ---------------------------------------------------------------- frame loop

static int machine_clamp_rate(int value, int nominal)
{
   // Keeps the shown rate between 1 and the nominal one: at 60, a count of 61 shows as 60 and 0
   // shows as 1.
   if (value < 1)
      return 1;
   return value > nominal ? nominal : value;
}

static void machine_resynchronize(void)
{
   machine_stop_timers();
   machine_reset_pacing();
   machine_start_timers();
   // Waits for the first tick of the restarted timer and then discards it, so the next frame
   // begins right at a tick with nothing owed.
   machine_wait_for_tick_busy();
   machine_frame_ticks.store(0);
}

void machine_second_work(void)
{
   if (!machine_second_elapsed.load())
      return;

   const int nominal = machine_nominal_rate();
   machine_average_fps = ((machine_average_fps ? machine_average_fps : nominal) + machine_rendered_this_second) / 2;

   if (machine_frame_skip_min || machine_fast_forward) {
      video_fps = machine_rendered_this_second;
      core_hertz = machine_frames_this_second;
      audio_fps = audio_frames_played;
   } else {
      video_fps = machine_clamp_rate(machine_rendered_this_second, nominal);
      core_hertz = machine_clamp_rate(machine_frames_this_second, nominal);
      audio_fps = machine_clamp_rate(audio_frames_played, nominal);
   }

   if (machine_enable_resync && !machine_fast_forward && machine_average_fps > 0 &&
       machine_average_fps - machine_resync_grace_frames > machine_rendered_this_second)
      machine_resynchronize();

   audio_frames_played = 0;
   machine_rendered_this_second = 0;
   machine_frames_this_second = 0;
   machine_second_elapsed.store(0);
   machine_stream_fall_behind(1);
}

// A frame whose sound starts a half of the stream is paced by the stream:
// it waits for that half to be free, not for a tick, so that it refills the
// half as soon as the card has played it, whatever the frame timer's phase.
// The other frames of the half wait for ticks, which spread them over the
// time the half plays.
static bool machine_stream_paces_frame(void)
{
   return !machine_stream_stalled && machine_stream_lead < MACHINE_STREAM_LEAD_FRAMES && audio_buffer_begins_half();
}

// Waits up to `milliseconds` for the stream to free a buffer. Its voice
// moves on in the mixer's steps, which no call reports: it is looked at
// again after each millisecond (or at once when cpu_usage asks for a busy
// wait).
static bool machine_stream_frees_buffer(double milliseconds)
{
   const quit_resting resting;
   const machine_host *host = machine_current_host;
   const long long limit = host->milliseconds() + (long long)milliseconds;
   while (!audio_buffer_free()) {
      if (host->milliseconds() >= limit)
         return false;
      if (machine_cpu_usage == MACHINE_CPU_USAGE_NORMAL || machine_cpu_usage == MACHINE_CPU_USAGE_PASSIVE)
         host->rest(1);
   }
   return true;
}

void machine_wait_for_stream(void)
{
   if (machine_frame_skip_min || machine_fast_forward || !audio_stream_open())
      return;
   if (audio_buffer_free()) {
      machine_stream_stalled = false;
      return;
   }
   if (machine_stream_stalled)
      return;
   const int frames = audio_buffers_per_half() + MACHINE_STREAM_WAIT_SPARE_FRAMES;
   if (!machine_stream_frees_buffer(frames * machine_frame_period_ms)) {
      machine_stream_stalled = true;
      return;
   }
   // The ticks that came meanwhile are time the stream held the loop back,
   // not frames to catch up on by skipping: one stays, so that the next
   // frame runs at once. The timer only adds to the count, so at least one
   // is left.
   const int ticks = machine_frame_ticks.load();
   if (ticks > 1) {
      machine_frame_ticks.fetch_sub(ticks - 1);
      machine_stream_fall_behind(ticks - 1);
   }
}

// The countdown after a drawn frame that waited for the timer.
static void machine_pace_with_timer(void)
{
   if (machine_fast_forward) {
      machine_fast_forward = 0;
      machine_frame_ticks.store(0);
      machine_skip_countdown = 1;
      machine_start_frame_timer();
      if (machine_enable_resync) {
         machine_wait_for_tick_busy();
         machine_frame_ticks.store(0);
      }
   }

   if (machine_frame_skip_min == 0 && !machine_stream_paces_frame())
      machine_wait_for_tick(machine_cpu_usage);

   int ticks = machine_frame_ticks.load();
   machine_frame_ticks.fetch_sub(ticks);

   if (ticks >= machine_frame_skip_max)
      machine_skip_countdown = machine_frame_skip_max;
   else
      machine_skip_countdown = ticks > machine_frame_skip_min ? ticks : machine_frame_skip_min;

   // This frame and the skipped ones after it, against the ticks they took.
   if (machine_frame_skip_min == 0)
      machine_stream_lead = std::max(0, machine_stream_lead + std::max(machine_skip_countdown, 1) - ticks);
}

void machine_choose_frame(void)
{
   machine_total_frames++;
   machine_skip_countdown--;

   // Skipped frames leave here without waiting or looking at the fast-forward key; both happen on
   // drawn frames only.
   if (machine_skip_countdown > 0) {
      machine_render_frame = 0;
   } else {
      machine_total_rendered++;
      machine_rendered_this_second++;
      machine_render_frame = 1;

      // While the chat line is open the key is text, not a command.
      if (machine_current_host->fast_forward_held() && !(input_mode & INPUT_MODE_CHAT)) {
         if (!machine_fast_forward) {
            machine_fast_forward = 1;
            // Nothing waits for ticks in fast forward, so the timer stops; machine_pace_with_timer
            // starts it again.
            machine_current_host->stop_timer(throttle_timer);
            machine_frame_ticks.store(0);
         }
         // With a maximum of 3, one frame in three is drawn.
         machine_skip_countdown = machine_frame_skip_max;
      } else {
         machine_pace_with_timer();
      }
   }

   // Counts drawn and skipped frames alike, so it measures emulation speed, while
   // machine_rendered_this_second measures the picture.
   machine_frames_this_second++;
}

static void machine_run_budget(int dots)
{
   // Budgets add up: the target moves on from its old value and is not set from where the CPU
   // stopped.
   cpu_state.cycle_target += dots;
   cpu_run(&cpu_state);
}

static void machine_run_hook(int (*hook)(int line), int line)
{
   // The hooks are optional, so null means there is nothing to call for this line.
   if (!hook)
      return;
   int type = hook(line);
   if (type != CPU_INTERRUPT_NONE)
      cpu_raise_interrupt(type);
}

static void machine_line_step(int line, int render)
{
   if (line < 240) {
      ppu_start_line();
      if (render)
         ppu_render_line(line);
      else
         ppu_skip_line(line);
   } else if (line == 240) {
      if (render) {
         // The finished frame goes to the screen: nothing of the machine
         // changes meanwhile.
         const quit_resting resting;
         ppu_start_vblank();
      } else
         ppu_start_skipped_vblank();
   } else if (line == 241) {
      ppu_raise_nmi();
   } else if (line == last_scanline) {
      ppu_end_vblank();
   }
}

void machine_emulate_frame(void)
{
   const int render = machine_render_frame;
   last_scanline = (machine_type == MACHINE_TYPE_PAL) ? 311 : 261;

   if (render)
      ppu_start_frame();
   else
      ppu_start_skipped_frame();

   for (int line = 0; line <= last_scanline; line++) {
      current_scanline = line;
      cpu_mark_line_start();
      machine_line_step(line, render);
      machine_run_budget(256);
      machine_run_hook(mmc_hblank_hook, line);
      if (line < 240) {
         machine_run_budget(64);
         ppu_end_line();
         machine_run_budget(21);
      } else {
         machine_run_budget(85);
      }
      machine_run_hook(mmc_line_end_hook, line);
   }

   machine_wait_for_stream();
   papu_process();
}

int machine_run_frame(void)
{
   if (quit_requested() || input_process() != 0)
      return 1;
   machine_second_work();
   machine_choose_frame();
   machine_emulate_frame();
   if ((unsigned)machine_cpu_usage <= MACHINE_CPU_USAGE_NORMAL)
      machine_current_host->yield();
   return 0;
}

// ---------------------------------------------------------------- notices

// Where the program's own notices (no sound, a file that could not be saved)
// go: before the display is up to standard error, and on screen once it is;
// after the shut-down has begun to standard error and the log.
enum machine_stage { MACHINE_STARTING, MACHINE_RUNNING, MACHINE_STOPPING };
// Also read by the watchdog when it writes the files (core/quit.h).
static std::atomic<machine_stage> machine_current_stage{MACHINE_STARTING};
// Notices of the start-up, shown on screen as soon as it can be.
static std::vector<std::string> machine_early_notices;

// Over the game, or in the menu's message box while the menu covers the
// game (a battery file that Main > Close could not write, say).
static void machine_show_notice(const char *text)
{
   if (gui_active) {
      gui_message("%s", text);
      return;
   }
   video_message("%s", text);
   video_set_message_time(VIDEO_NOTICE_TIME);
}

static void machine_notice(const char *text)
{
   if (machine_current_stage == MACHINE_RUNNING) {
      machine_show_notice(text);
      return;
   }
   std::fprintf(stderr, "%s\n", text);
   // Start-up notices are also kept for the screen, while those of the shut-down go to the log, as
   // the display is going away.
   if (machine_current_stage == MACHINE_STARTING)
      machine_early_notices.push_back(text);
   else
      log_printf("%s\n", text);
}

// When the menu interface opens at once (no cartridge named), the notices go
// to its message box, since the menu covers the on-screen messages.
static void machine_display_is_up(bool menu_first)
{
   machine_current_stage = MACHINE_RUNNING;
   for (const std::string &text : machine_early_notices) {
      if (menu_first)
         gui_notice(text.c_str());
      else
         machine_show_notice(text.c_str());
   }
   machine_early_notices.clear();
}

void machine_end_notices(void) { machine_current_stage = MACHINE_STOPPING; }

// ---------------------------------------------------------------- program

static void machine_print_banner(void)
{
   std::printf("\n");
   std::printf("Qelvane %s, an NES emulator, by the Qelvane developers.\n", QELVANE_VERSION_TEXT);
   std::printf("Using Allegro %s.\n", ALLEGRO_VERSION_STR);
   std::printf("\n");
   std::printf("Qelvane is free software; it comes with no warranty.\n");
   std::printf("Press ESC in the emulator to open the menu.\n");
   std::printf("\n");
}

// The configuration and the log sit beside the executable. Allegro's path
// helpers stop at 1,023 characters, which would quietly put both files
// somewhere else in a deeper folder, so the path comes from the system and
// the names are joined here up to the platform's limit; false when the
// result does not fit, or when the system cannot give a path that long.
static bool machine_beside_executable(const char *name, char *buffer, size_t size)
{
   static char executable[PATH_MAX];
   ssize_t length = readlink("/proc/self/exe", executable, sizeof executable);
   if (length >= (ssize_t)sizeof executable || (length < 0 && errno == ENAMETOOLONG))
      return false;
   if (length > 0)
      executable[length] = 0;
   else
      get_executable_name(executable, sizeof executable);

   const char *slash = std::strrchr(executable, '/');
   size_t folder = slash ? (size_t)(slash - executable) + 1 : 0;
   int needed = std::snprintf(buffer, size, "%.*s%s", (int)folder, executable, name);
   return needed >= 0 && (size_t)needed < size;
}

// A standard input, output or error that the program was started without
// (`qelvane game.nes >&-`) is opened on /dev/null: the next file the program
// opens, or its connection to the X server, would otherwise take its number,
// and what the program and its libraries write to the console would go
// there.
static void machine_open_standard_streams(void)
{
   for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
      if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
         continue;
      // The lowest free number: this one, as the ones below it are open.
      const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd)
         close(opened);
   }
}

static void machine_notice_no_sound(int code, int driver)
{
   // The first reason that applies wins, and Allegro's own text is used only when it is not empty.
   const char *reason = code == AUDIO_ERROR_STREAM ? "the sound device refused the audio stream"
                        : driver == DIGI_NONE      ? "the sound settings choose no driver"
                        : allegro_error[0]         ? allegro_error
                                                   : "no sound device was found";
   // The fixed words take 48 characters, so the longest Allegro error still fits.
   char text[ALLEGRO_ERROR_SIZE + 96];
   std::snprintf(text, sizeof text, "No sound output (%s): the game runs without sound.", reason);
   machine_notice(text);
}

static int machine_panic(const char *message)
{
   std::fputs(message, stderr);
   return 1;
}

static int machine_panic_free_rom(const char *message)
{
   rom_free(&global_rom);
   return machine_panic(message);
}

int machine_main(int argc, char *argv[])
{
   machine_open_standard_streams();
   // Before Allegro starts its threads, which are to leave the signals alone.
   quit_hold_signals();
   machine_print_banner();

   if (allegro_init() != 0) {
      std::fprintf(stderr, "PANIC: Failed to initialize Allegro: %s\n",
                   allegro_error[0] ? allegro_error : "no system driver (is there a display?)");
      return 1;
   }
   set_window_title("Qelvane");
   quit_catch_requests();
   save_set_report_hook(machine_notice);

   static char config_path[PATH_MAX];
   static char log_path[PATH_MAX];
   if (!machine_beside_executable("qelvanew.cfg", config_path, sizeof config_path) ||
       !machine_beside_executable("messages.log", log_path, sizeof log_path))
      return machine_panic("PANIC: The path of the program's folder is too long!\n");
   const char *problem = nullptr;
   if (!config_open_file(config_path, &problem)) {
      std::fprintf(stderr, "PANIC: Failed to repair the configuration file!\n%s: %s\n", config_path, problem);
      return 1;
   }
   log_open(log_path);

   machine_load_settings();

   if (install_timer() != 0)
      return machine_panic("PANIC: Failed to install the timer driver!\n");

   if (input_init() != 0)
      return machine_panic("PANIC: Failed to initialize input interface!\n");
   input_reset();

   if (argc > 1) {
      static const char load_failed[] = "PANIC: Failed to load ROM file (bad format?).\n";
      if (const char *problem = rom_path_problem(argv[1])) {
         std::fprintf(stderr, "%s%s: %s\n", load_failed, argv[1], problem);
         return 1;
      }
      if (rom_load(argv[1], &global_rom) != 0)
         return machine_panic(load_failed);
      rom_is_loaded = 1;
      // As when a cartridge is opened from the menu; the sound reads the
      // region when it starts below.
      machine_apply_region();
   } else if (machine_disable_gui) {
      std::fputs("The GUI is currently disabled in your configuration.\n", stderr);
      std::fputs("You must specify a path to a ROM file to load.\n", stderr);
      return 1;
   } else {
      rom_is_loaded = 0;
   }

   if (const int code = audio_init()) {
      // Only a driver the user asked for by name stops the start.
      const int driver = audio_driver_setting();
      if (driver != DIGI_AUTODETECT && driver != DIGI_NONE)
         return machine_panic_free_rom("PANIC: Failed to initialize audio interface!\n");
      machine_notice_no_sound(code, driver);
   }
   papu_init();
   papu_reset();

   net_transport_init();
   net_init();

   if (machine_init() != 0)
      return 1;

   video_fade_out(4);

   if (video_init() != 0) {
      set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
      return machine_panic_free_rom("PANIC: Failed to initialize video interface!\n");
   }
   machine_display_is_up(!rom_is_loaded && !machine_disable_gui);

   if (!machine_disable_gui)
      gui_init();
   quit_run_started(!machine_disable_gui);
   if (!machine_disable_gui && !rom_is_loaded) {
      gui_show(machine_first_run);
      machine_first_run = 0;
      while (gui_needs_restart && !quit_requested())
         gui_show(0);
   }

   if (rom_is_loaded) {
      if (machine_resume_timing() != 0)
         return machine_panic_free_rom("PANIC: Failed to install the frame timers!\n");
      while (machine_run_frame() == 0) {
      }
   }

   return quit_shut_down();
}
