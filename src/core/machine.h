// Start-up, settings, frame timing and the frame loop.
#pragma once

#include <atomic>

enum { MACHINE_REGION_AUTOMATIC = 0, MACHINE_REGION_NTSC = 1, MACHINE_REGION_PAL = 2 };
enum { MACHINE_CPU_USAGE_PASSIVE = 0, MACHINE_CPU_USAGE_NORMAL = 1, MACHINE_CPU_USAGE_AGGRESSIVE = 2 };
enum { MACHINE_TYPE_NTSC = 0, MACHINE_TYPE_PAL = 1 };

// Allegro's hardware timer clock.
enum { MACHINE_TIMER_CLOCK = 1193181 };
// Longest wait for a frame tick before the loop goes on without one.
enum { MACHINE_TICK_WAIT_LIMIT_MS = 1000 };
// Longest wait for the audio stream to free a buffer before it is taken as
// stalled: the time it takes to play a half of its buffers, and this many
// frame periods more for the steps in which its mixer moves on.
enum { MACHINE_STREAM_WAIT_SPARE_FRAMES = 3 };
// How many frames the audio stream may pace the loop ahead of the frame
// timer's ticks.
enum { MACHINE_STREAM_LEAD_FRAMES = 2 };

// The largest frame-skip counts and resynchronisation grace the settings
// take (a second of frames); larger values are read as these.
enum { MACHINE_FRAME_SKIP_LIMIT = 60, MACHINE_RESYNC_GRACE_LIMIT = 60 };

// "timing" and "gui" settings.
extern int machine_frame_skip_min;
extern int machine_frame_skip_max;
extern int machine_region_setting;
extern int machine_enable_resync;
extern int machine_resync_grace_frames;
extern int machine_cpu_usage;
extern int machine_disable_gui;
extern int machine_first_run;

// Shared machine state.
extern unsigned char rom_is_loaded;
extern int machine_type;
extern unsigned char half_speed;

// Frames a second the region runs (50 for PAL, else 60), halved in slow
// mode: what the sound stream is sized for and what the input counts by.
inline int machine_frame_rate(void)
{
   const int rate = machine_type == MACHINE_TYPE_PAL ? 50 : 60;
   return half_speed ? rate / 2 : rate;
}
extern int last_scanline;
extern int current_scanline;

// Rates shown by the status overlay, set once a second.
extern int video_fps;
extern int core_hertz;
extern int audio_fps;

// Frame pacing.
extern std::atomic<int> machine_second_elapsed;
extern std::atomic<int> machine_frame_ticks;
extern int machine_skip_countdown;
extern int machine_render_frame;
extern int machine_fast_forward;
extern int machine_frames_this_second;
extern int machine_rendered_this_second;
extern int machine_average_fps;
extern int machine_total_frames;
extern int machine_total_rendered;

// What the pacer asks of the host; replaced by a virtual clock in the tests.
// Times are milliseconds of the host's `milliseconds` clock.
struct machine_host {
   int (*start_timer)(void (*callback)(void), long speed);
   void (*stop_timer)(void (*callback)(void));
   // Sleeps for the given time.
   void (*rest)(unsigned int milliseconds);
   int (*fast_forward_held)(void);
   long long (*milliseconds)(void);
   // Blocks until the frame timer has posted a tick (machine_frame_ticks is
   // nonzero) or the clock has reached `deadline`.
   void (*wait_for_tick)(long long deadline);
   // Gives the rest of the time slice to whatever else wants the processor;
   // returns at once when nothing does.
   void (*yield)(void);
};

extern const machine_host machine_allegro_host;
void machine_set_host(const machine_host *host);

void fps_timer(void);
void throttle_timer(void);

int machine_suspend_timing(void);
int machine_resume_timing(void);
int machine_frame_timer_speed(void);

// Starts the loaded cartridge's machine: the memory map, the board, the
// processor and the PPU, then the input and the processor reset. Without a
// cartridge it does nothing. On a failure the cartridge is freed
// (rom_is_loaded 0) and the machine must not run; the result says which step
// failed, and nothing is printed.
enum {
   MACHINE_START_OK = 0,
   MACHINE_START_BOARD_REFUSED, // no board, or the board refused the image
   MACHINE_START_CPU_FAILED,
   MACHINE_START_PPU_FAILED
};
int machine_start_cartridge(void);
// The same for the start-up: a failure prints its "PANIC: " line on standard
// error and gives 1, success 0.
int machine_init(void);
void machine_reset(void);

// Sets machine_type from the region setting: NTSC or PAL as chosen, or, when
// automatic, PAL for a loaded cartridge whose file name holds "(E)" (letter
// case counts) and NTSC otherwise.
void machine_apply_region(void);

void machine_load_settings(void);
void machine_save_settings(void);

// The frame loop, a pass at a time.
void machine_second_work(void);
void machine_choose_frame(void);
// Runs the frame's lines, waits for the audio stream (machine_wait_for_stream)
// and hands the frame's sound over.
void machine_emulate_frame(void);
// While sound plays, the audio stream paces the frames together with the
// frame timer: before a frame's sound is handed over this waits until the
// stream has a buffer free, so the stream is refilled as soon as it has room
// and holds as much as it can ahead of the sound card. A frame whose sound
// starts a half of the stream waits here instead of for a tick (see
// machine.cpp). A stream that frees none within the limit above counts as
// stalled, and the frame timer alone paces the frames until it frees one
// again. Fast forward and a nonzero frame_skip_min never wait.
void machine_wait_for_stream(void);
int machine_run_frame(void);

// From here on the program's own notices (a file that could not be saved)
// go to standard error and the log: the shut-down has begun.
void machine_end_notices(void);

int machine_main(int argc, char *argv[]);
