// The frame pacer on a virtual clock: frame skipping, fast forward, the
// waits chosen by cpu_usage, the once-a-second statistics and resync, and
// the pacing by the audio stream against a sound card on the same clock.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/input.h"
#include "core/machine.h"
#include "rom_harness.h"
#include "sound/audio.h"
#include "sound_driver_support.h"
#include "test_support.h"

namespace {

// One periodic timer on the virtual clock. next_us is an absolute time and moves on by whole
// periods, so a tick served late does not shift the ones after it. The period must be above zero,
// or the loop in advance_us would not end.
struct virtual_timer {
   void (*callback)(void);
   long long period_us;
   long long next_us;
};

// rest0 counts the waits of the normal mode (which block until the timer
// posts a tick), rest1 the sleeps of the passive mode; `wakes` every return
// from either, `yields` the yields after a frame.
struct virtual_clock {
   // Moves only through advance_us, so a run gives the same result however fast the real machine
   // is.
   long long now_us = 0;
   std::vector<virtual_timer> timers;
   // When false, time still passes but no callback runs, which lets a test reach the time limit of
   // a wait.
   bool timers_fire = true;
   bool fast_forward = false;
   int rest0 = 0, rest1 = 0, starts = 0, stops = 0;
   int wakes = 0, yields = 0;
   long frame_timer_speed = 0;

   // A callback that reads the clock sees the time of its tick.
   bool firing = false;
   long long firing_us = 0;
   // A sound card that takes its share of the time as the clock runs.
   void (*card)(long long now_us) = nullptr;

   void advance_us(long long us)
   {
      now_us += us;
      if (card)
         card(now_us);
      if (!timers_fire)
         return;
      for (auto &timer : timers)
         while (timer.next_us <= now_us) {
            firing = true;
            firing_us = timer.next_us;
            timer.callback();
            firing = false;
            timer.next_us += timer.period_us;
         }
   }
};

// Global because the host callbacks are plain function pointers with no argument to carry a
// context.
virtual_clock clock_now;

// Turns a speed in units of MACHINE_TIMER_CLOCK per second into a period in microseconds, rounded
// down. There is one entry per callback, so the tests can read the number of running timers from
// timers.size().
int clock_start(void (*callback)(void), long speed)
{
   clock_now.starts++;
   // Kept for the frame timer alone; otherwise starting another timer would overwrite the speed
   // that the region test checks.
   if (callback == throttle_timer)
      clock_now.frame_timer_speed = speed;
   long long period = speed * 1000000LL / MACHINE_TIMER_CLOCK;
   for (auto &timer : clock_now.timers)
      if (timer.callback == callback) {
         // Starting a running timer again replaces its entry, and the first tick comes a full
         // period from now, not at the old due time.
         timer = {callback, period, clock_now.now_us + period};
         return 0;
      }
   clock_now.timers.push_back({callback, period, clock_now.now_us + period});
   return 0;
}

void clock_stop(void (*callback)(void))
{
   // Counted even if the callback has no entry; SecondTable takes a rise in this count as the sign
   // of a resync.
   clock_now.stops++;
   std::erase_if(clock_now.timers, [&](const virtual_timer &t) { return t.callback == callback; });
}

void clock_rest(unsigned int ms)
{
   (ms == 0 ? clock_now.rest0 : clock_now.rest1)++;
   clock_now.wakes++;
   // A rest of 0 ms still costs 100 us, so a loop that polls with it makes progress towards the
   // next tick.
   clock_now.advance_us(ms == 0 ? 100 : ms * 1000LL);
}

// Time runs until a timer posts a tick or the deadline passes.
void clock_wait_for_tick(long long deadline)
{
   // Counted even if a tick is already waiting and the loop below ends at once.
   clock_now.rest0++;
   clock_now.wakes++;
   // The deadline is in milliseconds and the clock in microseconds, hence the factor. Steps of 10
   // us end the wait within 10 us of the tick.
   while (machine_frame_ticks.load() == 0 && clock_now.now_us < deadline * 1000)
      clock_now.advance_us(10);
}

void clock_yield(void) { clock_now.yields++; }

int clock_fast_forward(void) { return clock_now.fast_forward; }

long long clock_milliseconds(void)
{
   // Within a tick the time must not be advanced: next_us has not moved on yet, so a nested
   // advance_us would fire the same tick again without end.
   if (clock_now.firing)
      return clock_now.firing_us / 1000;
   // Each reading costs 50 us. A busy wait that does nothing but read the clock would otherwise
   // never see time pass.
   clock_now.advance_us(50);
   return clock_now.now_us / 1000;
}

const machine_host virtual_host = {clock_start,        clock_stop,          clock_rest, clock_fast_forward,
                                   clock_milliseconds, clock_wait_for_tick, clock_yield};

// The pacer's settings and counters are globals, so the fixture sets them before each test and a
// case changes just what it is about.
class Pacer : public testing::Test {
protected:
   void SetUp() override
   {
      // Comes first, so that timers and counts left by an earlier test are gone before timing
      // starts on this host.
      clock_now = virtual_clock();
      machine_set_host(&virtual_host);
      machine_frame_skip_min = 0;
      machine_frame_skip_max = 3;
      machine_enable_resync = 1;
      machine_resync_grace_frames = 10;
      machine_cpu_usage = MACHINE_CPU_USAGE_NORMAL;
      machine_type = MACHINE_TYPE_NTSC;
      half_speed = 0;
      machine_fast_forward = 0;
      machine_average_fps = 0;
      machine_total_frames = 0;
      machine_total_rendered = 0;
      audio_frames_played = 0;
      input_mode = INPUT_MODE_LIVE;
      // Comes last because the frame timer's speed is worked out from machine_type and half_speed
      // at the time of this call.
      machine_resume_timing();
   }

   void TearDown() override
   {
      // Timing stops while the virtual host is still set, so its timers are stopped by the host
      // that started them.
      machine_suspend_timing();
      machine_set_host(nullptr);
   }

   // Runs frames whose emulation takes `cost_us` of host time each and
   // returns the pattern of drawn (1) and skipped (0) frames.
   std::vector<int> run(int frames, long long cost_us)
   {
      std::vector<int> drawn;
      for (int i = 0; i < frames; i++) {
         // Any waiting happens in this call, and it leaves its choice in machine_render_frame. The
         // cost is added afterwards, as the emulation of the frame would.
         machine_choose_frame();
         drawn.push_back(machine_render_frame);
         clock_now.advance_us(cost_us);
      }
      return drawn;
   }
};

int count(const std::vector<int> &pattern, int value)
{
   int n = 0;
   for (int v : pattern)
      n += (v == value);
   return n;
}

int longest_skip_run(const std::vector<int> &pattern)
{
   int longest = 0, run = 0;
   for (int v : pattern) {
      // A drawn frame ends the run: 1, 0, 0, 1, 0 gives 2.
      run = v ? 0 : run + 1;
      longest = std::max(longest, run);
   }
   return longest;
}

// One row of settings and bounds. The drawn count is a range because on a slow host it depends on
// how ticks fall between frames; equal bounds ask for an exact count.
struct pacing_case {
   const char *name;
   int skip_min, skip_max, cpu_usage;
   long long cost_us;
   int min_drawn, max_drawn, max_skip_run;
   bool waits_with_rest0, waits_with_rest1;
};

class PacingTable : public Pacer, public testing::WithParamInterface<pacing_case> {};

TEST_P(PacingTable, DrawsAndWaitsAsConfigured)
{
   const pacing_case &c = GetParam();
   machine_frame_skip_min = c.skip_min;
   machine_frame_skip_max = c.skip_max;
   machine_cpu_usage = c.cpu_usage;

   std::vector<int> pattern = run(120, c.cost_us);
   int drawn = count(pattern, 1);

   EXPECT_GE(drawn, c.min_drawn);
   EXPECT_LE(drawn, c.max_drawn);
   // A maximum of 3 means at least one drawn frame in three, so at most 2 skipped in a row. On the
   // slow host 120 frames then give at least 40 drawn, inside the range of 35 to 60.
   EXPECT_LE(longest_skip_run(pattern), c.max_skip_run);
   EXPECT_EQ(machine_total_frames, 120);
   EXPECT_EQ(machine_total_rendered, drawn);
   // Compared as booleans, so a row that expects no wait of a kind fails as soon as one happens.
   EXPECT_EQ(clock_now.rest0 > 0, c.waits_with_rest0);
   EXPECT_EQ(clock_now.rest1 > 0, c.waits_with_rest1);
}

// A frame of 16,667 us at 60 Hz; the host is fast (1 ms a frame) or slow
// (40 ms a frame, about 2.4 frame ticks).
INSTANTIATE_TEST_SUITE_P(
   Cases, PacingTable,
   testing::Values(
      pacing_case{"fast_host_draws_every_frame", 0, 3, MACHINE_CPU_USAGE_NORMAL, 1000, 120, 120, 0, true, false},
      pacing_case{"slow_host_skips_up_to_max", 0, 3, MACHINE_CPU_USAGE_NORMAL, 40000, 35, 60, 2, true, false},
      pacing_case{"passive_sleeps_1ms", 0, 3, MACHINE_CPU_USAGE_PASSIVE, 1000, 120, 120, 0, false, true},
      pacing_case{"aggressive_busy_waits", 0, 3, MACHINE_CPU_USAGE_AGGRESSIVE, 1000, 120, 120, 0, false, false},
      pacing_case{"usage_3_is_a_busy_wait", 0, 3, 3, 1000, 120, 120, 0, false, false},
      pacing_case{"skip_max_0_draws_all", 0, 0, MACHINE_CPU_USAGE_NORMAL, 40000, 120, 120, 0, true, false},
      pacing_case{"skip_max_negative_draws_all", 0, -2, MACHINE_CPU_USAGE_NORMAL, 40000, 120, 120, 0, true, false},
      pacing_case{"skip_min_1_never_waits", 1, 3, MACHINE_CPU_USAGE_NORMAL, 1000, 120, 120, 0, false, false},
      pacing_case{"skip_min_2_draws_every_other", 2, 3, MACHINE_CPU_USAGE_NORMAL, 1000, 60, 60, 1, false, false}),
   [](const testing::TestParamInfo<pacing_case> &info) { return std::string(info.param.name); });

TEST_F(Pacer, FastHostRunsAtTheFrameRate)
{
   run(120, 1000);
   // 120 frames at 60 Hz: two seconds of virtual time.
   EXPECT_NEAR(clock_now.now_us, 2000000, 40000);
}

TEST_F(Pacer, SkipMinNeverWaitsAndRunsUnthrottled)
{
   machine_frame_skip_min = 1;
   run(120, 1000);
   // The work alone is 120 frames of 1 ms, or 120,000 us; with throttling it would be about
   // 2,000,000.
   EXPECT_LT(clock_now.now_us, 200000);
}

TEST_F(Pacer, FastForwardSkipsToMaxWithoutTheFrameTimer)
{
   clock_now.fast_forward = true;
   std::vector<int> pattern = run(30, 1000);
   // With a maximum of 3, one frame in three is drawn: 30 / 3 = 10.
   EXPECT_EQ(count(pattern, 1), 10);
   EXPECT_EQ(machine_fast_forward, 1);
   EXPECT_EQ(clock_now.timers.size(), 1u) << "only the one-second timer stays";
   EXPECT_LT(clock_now.now_us, 100000) << "fast forward never waits";

   clock_now.fast_forward = false;
   int starts = clock_now.starts;
   // The released key is noticed only when frames run again. Exactly one start is expected, that
   // of the frame timer, since the one-second timer was never stopped.
   run(3, 1000);
   EXPECT_EQ(machine_fast_forward, 0);
   EXPECT_EQ(clock_now.starts, starts + 1);
   EXPECT_EQ(clock_now.timers.size(), 2u);
}

TEST_F(Pacer, FastForwardIgnoredWhileChatting)
{
   // Added to the live mode that SetUp chose, not put in its place.
   input_mode |= INPUT_MODE_CHAT;
   clock_now.fast_forward = true;
   std::vector<int> pattern = run(30, 1000);
   EXPECT_EQ(count(pattern, 1), 30);
   EXPECT_EQ(machine_fast_forward, 0);
}

TEST_F(Pacer, FrameTimerSpeedsFollowRegionAndSlowMode)
{
   // Slow mode doubles the period, but from the unrounded value: PAL gives 47727, one more than
   // twice 23863.
   const struct { int type; unsigned char half; long speed; } cases[] = {
      {MACHINE_TYPE_NTSC, 0, 19886}, {MACHINE_TYPE_PAL, 0, 23863},
      {MACHINE_TYPE_NTSC, 1, 39772}, {MACHINE_TYPE_PAL, 1, 47727},
   };
   for (const auto &c : cases) {
      machine_type = c.type;
      half_speed = c.half;
      // A change of region or slow mode reaches the timer only when timing is started again.
      machine_resume_timing();
      EXPECT_EQ(clock_now.frame_timer_speed, c.speed);
   }
}

TEST_F(Pacer, WaitGivesUpWhenNoTickArrives)
{
   clock_now.timers_fire = false;
   long long start = clock_now.now_us;
   machine_choose_frame();
   long long waited = clock_now.now_us - start;
   EXPECT_GE(waited, MACHINE_TICK_WAIT_LIMIT_MS * 1000LL);
   EXPECT_LT(waited, (MACHINE_TICK_WAIT_LIMIT_MS + 50) * 1000LL);
}

// The waits of modes 0 and 1 block: about one wake a frame, whatever the
// timer's rate, also after the timers were started again (slow mode, the end
// of fast forward, a resynchronisation).
struct wake_case {
   const char *name;
   int cpu_usage;
   unsigned char half_speed;
   bool fast_forward_first, resync_first;
};

class WakesTable : public Pacer, public testing::WithParamInterface<wake_case> {};

TEST_P(WakesTable, AboutOneWakeAFrame)
{
   const wake_case &c = GetParam();
   machine_cpu_usage = c.cpu_usage;
   half_speed = c.half_speed;
   machine_resume_timing();
   if (c.fast_forward_first) {
      clock_now.fast_forward = true;
      run(12, 1000);
      clock_now.fast_forward = false;
   }
   if (c.resync_first) {
      // Forces a resync: the average becomes (60 + 0) / 2 = 30, and 30 less the grace of 10 is
      // still above the 0 frames drawn.
      machine_average_fps = 60;
      machine_rendered_this_second = 0;
      machine_second_elapsed.store(1);
      machine_second_work();
   }
   // Three frames outside the measurement let fast forward end and the restarted timer settle
   // before the wakes are counted.
   run(3, 1000);
   clock_now.wakes = 0;
   const long long start = clock_now.now_us;
   std::vector<int> pattern = run(120, 1000);
   // Taken from the timer speed in use, so the slow-mode row expects twice the time without a case
   // of its own.
   const double period_us = machine_frame_timer_speed() * 1e6 / (double)MACHINE_TIMER_CLOCK;

   EXPECT_EQ(count(pattern, 1), 120) << "no frame is skipped";
   EXPECT_NEAR(clock_now.now_us - start, 120 * period_us, 2 * period_us) << "runs at the timer's rate";
   // One wake a frame plus 6 to spare. Polling in 1 ms sleeps would take about 15 a frame and fail
   // clearly.
   EXPECT_LE(clock_now.wakes, 126) << "wakes " << clock_now.wakes << " times for 120 frames";
}

INSTANTIATE_TEST_SUITE_P(
   Cases, WakesTable,
   testing::Values(wake_case{"normal", MACHINE_CPU_USAGE_NORMAL, 0, false, false},
                   wake_case{"passive", MACHINE_CPU_USAGE_PASSIVE, 0, false, false},
                   wake_case{"passive_in_slow_mode", MACHINE_CPU_USAGE_PASSIVE, 1, false, false},
                   wake_case{"passive_after_fast_forward", MACHINE_CPU_USAGE_PASSIVE, 0, true, false},
                   wake_case{"passive_after_resync", MACHINE_CPU_USAGE_PASSIVE, 0, false, true},
                   wake_case{"normal_after_fast_forward", MACHINE_CPU_USAGE_NORMAL, 0, true, false}),
   [](const testing::TestParamInfo<wake_case> &info) { return std::string(info.param.name); });

TEST_F(Pacer, PassiveWaitGivesUpWhenNoTickArrives)
{
   machine_cpu_usage = MACHINE_CPU_USAGE_PASSIVE;
   clock_now.timers_fire = false;
   long long start = clock_now.now_us;
   machine_choose_frame();
   long long waited = clock_now.now_us - start;
   // The limit is counted in whole milliseconds of the host's clock.
   EXPECT_GE(waited, (MACHINE_TICK_WAIT_LIMIT_MS - 1) * 1000LL);
   EXPECT_LT(waited, (MACHINE_TICK_WAIT_LIMIT_MS + 50) * 1000LL);
}

// Whole passes of the frame loop on a cartridge: modes 0 and 1 yield once
// after each frame, 2 and others never.
int no_keys(void) { return 0; }

TEST_F(Pacer, YieldAfterEachFrameInModesZeroAndOne)
{
   REQUIRE_OWN_ROM(path, "sprite0_vblank");
   test_frame_buffer frame_buffer;
   input_host input = input_allegro_host;
   // A copy of the Allegro host with just the key check replaced, so real key presses cannot
   // disturb the frame loop.
   input.keypressed = no_keys;
   input_set_host(&input);
   std::string error;
   ASSERT_TRUE(rom_harness_start(path, &error)) << error;
   // 3 and -1 lie outside the named modes and must behave like 2, without a yield.
   for (int usage : {0, 1, 2, 3, -1}) {
      SCOPED_TRACE(usage);
      machine_cpu_usage = usage;
      clock_now.yields = 0;
      for (int i = 0; i < 10; i++)
         ASSERT_EQ(machine_run_frame(), 0);
      EXPECT_EQ(clock_now.yields, usage == 0 || usage == 1 ? 10 : 0);
   }
   rom_harness_stop();
   input_set_host(nullptr);
}

// The counters and settings before the call, then the figures expected after it. An average_before
// of 0 means that no second has been averaged yet.
struct second_case {
   const char *name;
   int average_before, rendered, frames, audio, skip_min, fast_forward, enable_resync;
   int average_after, video_fps, core_hertz, audio_fps;
   bool resyncs;
};

class SecondTable : public Pacer, public testing::WithParamInterface<second_case> {};

TEST_P(SecondTable, StatisticsAndResync)
{
   const second_case &c = GetParam();
   machine_average_fps = c.average_before;
   machine_rendered_this_second = c.rendered;
   machine_frames_this_second = c.frames;
   audio_frames_played = c.audio;
   machine_frame_skip_min = c.skip_min;
   machine_fast_forward = c.fast_forward;
   machine_enable_resync = c.enable_resync;
   // Set by hand in place of the one-second timer, so each row tests a single call with known
   // counters.
   machine_second_elapsed.store(1);
   // Starting the fixture may already have stopped timers, so only a rise from here on counts.
   int stops = clock_now.stops;

   machine_second_work();

   // The average is the mean of the old one and the raw count, taken before clamping: 60 and 70
   // give 65, although video_fps then shows 60.
   EXPECT_EQ(machine_average_fps, c.average_after);
   EXPECT_EQ(video_fps, c.video_fps);
   EXPECT_EQ(core_hertz, c.core_hertz);
   EXPECT_EQ(audio_fps, c.audio_fps);
   EXPECT_EQ(clock_now.stops > stops, c.resyncs);
   // The counters start again from zero after every elapsed second, with or without a resync.
   EXPECT_EQ(machine_rendered_this_second, 0);
   EXPECT_EQ(machine_frames_this_second, 0);
   EXPECT_EQ(audio_frames_played, 0);
   EXPECT_EQ(machine_second_elapsed.load(), 0);
   // A resync drops the ticks that had piled up, so the pacer does not skip frames to catch up,
   // and leaves both timers running again.
   if (c.resyncs) {
      EXPECT_EQ(machine_frame_ticks.load(), 0);
      EXPECT_EQ(machine_skip_countdown, 1);
      EXPECT_EQ(clock_now.timers.size(), 2u);
   }
}

INSTANTIATE_TEST_SUITE_P(
   Cases, SecondTable,
   testing::Values(
      // The running average starts from the nominal rate.
      second_case{"first_second", 0, 60, 60, 60, 0, 0, 1, 60, 60, 60, 60, false},
      second_case{"rates_clamped_to_nominal", 60, 70, 75, 80, 0, 0, 1, 65, 60, 60, 60, false},
      second_case{"zero_shows_as_one", 60, 0, 0, 0, 0, 0, 0, 30, 1, 1, 1, false},
      second_case{"unclamped_with_skip_min", 60, 70, 75, 0, 1, 0, 1, 65, 70, 75, 0, false},
      second_case{"unclamped_in_fast_forward", 60, 20, 90, 0, 0, 1, 1, 40, 20, 90, 0, false},
      // 60 and 40 average to 50; 50 - 10 = 40 is not above 40.
      second_case{"just_within_grace", 60, 40, 60, 60, 0, 0, 1, 50, 40, 60, 60, false},
      second_case{"below_grace_resyncs", 60, 38, 60, 60, 0, 0, 1, 49, 38, 60, 60, true},
      second_case{"resync_disabled", 60, 10, 60, 60, 0, 0, 0, 35, 10, 60, 60, false},
      second_case{"no_resync_in_fast_forward", 60, 10, 60, 60, 0, 1, 1, 35, 10, 60, 60, false}),
   [](const testing::TestParamInfo<second_case> &info) { return std::string(info.param.name); });

TEST_F(Pacer, SlowModeKeepsTheNominalRateForStatistics)
{
   half_speed = 1;
   machine_resume_timing();
   machine_rendered_this_second = 30;
   machine_frames_this_second = 30;
   machine_second_elapsed.store(1);
   machine_second_work();
   // The mean of the nominal 60 and the 30 drawn. A nominal rate halved along with the timer would
   // give 30.
   EXPECT_EQ(machine_average_fps, 45);
   EXPECT_EQ(video_fps, 30);
}

TEST_F(Pacer, NothingHappensBeforeTheSecondElapses)
{
   machine_rendered_this_second = 12;
   // The elapsed flag is not set, so the call must return without averaging or clearing; the 12
   // frames stay for the second still running.
   machine_second_work();
   EXPECT_EQ(machine_rendered_this_second, 12);
   EXPECT_EQ(machine_average_fps, 0);
}

// ---------------------------------------------------------------- pacing by the audio stream

// A sound card on the virtual clock, as a stand-in digital driver: its
// mixer takes the stream's voice a chunk at a time, as Allegro's mixer does
// for its ALSA driver (1,024 samples of its own 44.1 kHz, which at 48 kHz
// are 1,114 of the voice), each when the one before has been played at the
// card's own rate, up to 3 ms early or late. The frames fill their buffers
// with their own number, so the numbers the card took, in order, show a
// buffer that was dropped (one missing) or played again (an older one back).
struct virtual_card {
   const SAMPLE *sample = nullptr;
   bool playing = false, running = true;
   long position = 0;
   double rate = 48000;
   long chunk = 1114;
   long long due_us = 0;
   int mixes = 0;
   std::vector<int> heard;
   std::vector<long long> heard_us;
};

virtual_card card;

long long card_chunk_us(void) { return (long long)(card.chunk * 1e6 / card.rate); }

// A repeating pattern of lateness, from -3 ms to +3 ms.
long long card_jitter_us(void)
{
   static const int pattern[] = {0, 2100, -1400, 2900, -2600, 700, 1800, -3000, 1200, -500, 2500};
   return pattern[card.mixes % (sizeof pattern / sizeof pattern[0])];
}

void card_mix(long long now_us)
{
   while (card.playing && card.running && card.sample && now_us >= card.due_us + card_jitter_us()) {
      const auto *data = static_cast<const uint16_t *>(card.sample->data);
      for (long i = 0; i < card.chunk; i++) {
         const int value = data[(card.position + i) % (long)card.sample->len];
         if (value != 0x8000 && (card.heard.empty() || card.heard.back() != value)) {
            card.heard.push_back(value);
            card.heard_us.push_back(now_us);
         }
      }
      card.position = (card.position + card.chunk) % (long)card.sample->len;
      card.due_us += card_chunk_us();
      card.mixes++;
   }
}

int card_detect(int) { return TRUE; }
DIGI_DRIVER card_driver;

// One voice, the stream's.
int card_init(int, int)
{
   card_driver.voices = 1;
   return 0;
}
void card_exit(int) {}
int card_buffer_size(void) { return 1024; }
void card_init_voice(int, const SAMPLE *sample)
{
   card.sample = sample;
   card.position = 0;
}
void card_release_voice(int) { card.sample = nullptr; }
void card_start_voice(int)
{
   card.playing = true;
   card.due_us = clock_now.now_us;
}
void card_stop_voice(int) { card.playing = false; }
// A voice that does not play has no position (Allegro then starts it when
// the next buffer is handed over).
int card_get_position(int) { return card.playing ? (int)card.position : -1; }
// The play mode, position, volume, pitch, pan and effects change nothing here.
void card_ignore(int) {}
void card_ignore_2(int, int) {}
void card_ignore_3(int, int, int) {}
int card_get_nothing(int) { return 0; }

#define CARD_DRIVER_ID AL_ID('C', 'A', 'R', 'D')

const DIGI_DRIVER card_driver_template = {
   CARD_DRIVER_ID, "Card", "Card", "Card", 1, 0, 1, 1,
   card_detect, card_init, card_exit, nullptr, nullptr,
   nullptr, nullptr, card_buffer_size,
   card_init_voice, card_release_voice, card_start_voice, card_stop_voice, card_ignore_2,
   card_get_position, card_ignore_2, card_get_nothing, card_ignore_2,
   card_ignore_3, card_ignore, card_get_nothing, card_ignore_2,
   card_ignore_3, card_ignore, card_get_nothing, card_ignore_2,
   card_ignore_3, card_ignore, card_ignore_3, card_ignore_3,
   card_ignore_3, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

struct card_result {
   int frames = 0, drawn = 0;
   long long longest_frame_us = 0;
};

class StreamPacing : public Pacer {
protected:
   void SetUp() override
   {
      card = virtual_card();
      card_driver = card_driver_template;
      Pacer::SetUp();
      clock_now.card = card_mix;
   }

   void TearDown() override
   {
      clock_now.card = nullptr;
      audio_exit();
      Pacer::TearDown();
   }

   // The sound output at `rate` Hz, mono 16-bit, on the card.
   void open_output(int rate)
   {
      char text[128];
      std::snprintf(text, sizeof text, "[audio]\nsample_rate = %d\nsample_size = 16\npseudo_stereo = 0\n", rate);
      folder = std::make_unique<test_config_folder>(text);
      ASSERT_EQ(audio_init(), 0);
      ASSERT_TRUE(audio_stream_open());
      machine_resume_timing();
   }

   // Runs the frame loop for `seconds` of virtual time, each frame costing
   // `cost_us`; each hands over a buffer holding its number, as the sound
   // glue does with the rendered frame.
   card_result play(double seconds, long long cost_us)
   {
      card_result result;
      const long long end = clock_now.now_us + (long long)(seconds * 1e6);
      while (clock_now.now_us < end) {
         const long long start = clock_now.now_us;
         machine_second_work();
         machine_choose_frame();
         clock_now.advance_us(cost_us);
         machine_wait_for_stream();
         frame_number++;
         audio_acquire_buffer();
         if (audio_stream_buffer) {
            auto *data = static_cast<uint16_t *>(audio_stream_buffer);
            for (int i = 0; i < audio_stream->len; i++)
               data[i] = (uint16_t)frame_number;
            audio_release_buffer();
         }
         result.frames++;
         result.drawn += machine_render_frame;
         result.longest_frame_us = std::max(result.longest_frame_us, clock_now.now_us - start);
      }
      return result;
   }

   // What the card took after `from_us` that was not the buffer after the
   // one before it.
   static int breaks_after(long long from_us)
   {
      int breaks = 0;
      for (size_t i = 1; i < card.heard.size(); i++)
         if (card.heard_us[i] >= from_us && card.heard[i] != card.heard[i - 1] + 1)
            breaks++;
      return breaks;
   }

   std::unique_ptr<test_config_folder> folder;
   test_sound_driver_scope driver{CARD_DRIVER_ID, &card_driver};
   int frame_number = 0;
};

struct stream_case {
   const char *name;
   int machine_type;
   unsigned char half_speed;
   int sample_rate;
   double card_rate_offset; // the card's clock against the host's
   int cpu_usage;
};

class StreamPacingTable : public StreamPacing, public testing::WithParamInterface<stream_case> {};

// After half a second the card takes every frame's buffer once, in order,
// and the game runs at the card's pace with every frame drawn.
TEST_P(StreamPacingTable, TheCardHearsEveryBufferOnce)
{
   const stream_case &c = GetParam();
   machine_type = c.machine_type;
   half_speed = c.half_speed;
   machine_cpu_usage = c.cpu_usage;
   card.rate = c.sample_rate * (1 + c.card_rate_offset);
   card.chunk = c.sample_rate * 1024 / 44100;
   open_output(c.sample_rate);

   const double seconds = 60;
   const card_result result = play(seconds, 2000);

   EXPECT_EQ(breaks_after(500000), 0);
   EXPECT_GE(card.heard.size(), (size_t)result.frames * 98 / 100) << "the card took the frames' buffers";
   const double card_frames = card.rate / audio_stream->len * seconds;
   EXPECT_NEAR(result.frames, card_frames, card_frames * 0.01) << "runs at the card's pace";
   EXPECT_GE(result.drawn, result.frames * 99 / 100) << "hardly a frame skipped";
}

INSTANTIATE_TEST_SUITE_P(
   Cases, StreamPacingTable,
   testing::Values(stream_case{"ntsc", MACHINE_TYPE_NTSC, 0, 48000, 0, MACHINE_CPU_USAGE_NORMAL},
                   stream_case{"card_faster", MACHINE_TYPE_NTSC, 0, 48000, 0.003, MACHINE_CPU_USAGE_NORMAL},
                   stream_case{"card_slower", MACHINE_TYPE_NTSC, 0, 48000, -0.003, MACHINE_CPU_USAGE_NORMAL},
                   stream_case{"pal", MACHINE_TYPE_PAL, 0, 48000, 0, MACHINE_CPU_USAGE_NORMAL},
                   stream_case{"slow_motion", MACHINE_TYPE_NTSC, 1, 48000, 0, MACHINE_CPU_USAGE_NORMAL},
                   stream_case{"passive", MACHINE_TYPE_NTSC, 0, 48000, 0, MACHINE_CPU_USAGE_PASSIVE},
                   stream_case{"aggressive", MACHINE_TYPE_NTSC, 0, 48000, 0, MACHINE_CPU_USAGE_AGGRESSIVE},
                   // 367 samples a frame: the card takes 60.08 frames a second,
                   // and a half of the stream holds three frames.
                   stream_case{"rate_22050", MACHINE_TYPE_NTSC, 0, 22050, 0, MACHINE_CPU_USAGE_NORMAL},
                   // Six frames a half, longer than a few frames' wait.
                   stream_case{"rate_11025", MACHINE_TYPE_NTSC, 0, 11025, 0, MACHINE_CPU_USAGE_NORMAL}),
   [](const testing::TestParamInfo<stream_case> &info) { return std::string(info.param.name); });

// A card that stops taking sound: after one wait of a few frames the frame
// timer paces the game at full speed, and once the card plays again the
// stream paces it again without a break.
TEST_F(StreamPacing, StalledCardLeavesTheFrameTimerPacing)
{
   open_output(48000);
   play(1, 2000);
   card.running = false;
   const card_result stalled = play(2, 2000);
   EXPECT_NEAR(stalled.frames, 120, 3) << "the frame timer paces the game";
   // A half of two buffers, the spare frames and the frame's own cost.
   EXPECT_LE(stalled.longest_frame_us, (2 + MACHINE_STREAM_WAIT_SPARE_FRAMES + 1) * 16667LL);

   card.running = true;
   card.due_us = clock_now.now_us;
   const long long resumed = clock_now.now_us;
   const card_result after = play(3, 2000);
   EXPECT_EQ(breaks_after(resumed + 500000), 0);
   EXPECT_NEAR(after.frames, 180, 3);
}

// A device that takes every buffer at once (as ALSA's null device does)
// never holds the loop back: the frame timer paces it.
TEST_F(StreamPacing, DeviceWithoutAClockRunsAtTheFrameTimersRate)
{
   card.rate = 48000.0 * 1000;
   open_output(48000);
   const card_result result = play(2, 2000);
   EXPECT_NEAR(result.frames, 120, 3);
   EXPECT_EQ(result.drawn, result.frames);
}

// Fast forward and a nonzero frame_skip_min run as fast as the host allows,
// whatever the stream holds.
TEST_F(StreamPacing, FastForwardAndUnthrottledDoNotWaitForTheStream)
{
   open_output(48000);
   play(0.5, 2000);
   for (int mode : {0, 1}) {
      SCOPED_TRACE(mode == 0 ? "fast forward" : "frame_skip_min 1");
      clock_now.fast_forward = mode == 0;
      machine_frame_skip_min = mode;
      const long long start = clock_now.now_us;
      for (int i = 0; i < 120; i++) {
         machine_choose_frame();
         clock_now.advance_us(1000);
         machine_wait_for_stream();
         audio_acquire_buffer();
         if (audio_stream_buffer)
            audio_release_buffer();
      }
      EXPECT_LT(clock_now.now_us - start, 200000) << "120 frames of 1 ms each";
      clock_now.fast_forward = false;
      machine_frame_skip_min = 0;
      play(0.5, 2000);
   }
}

// The menu interface stops the voice and the timers while it is open: the
// sound goes on from where it was, without a break.
TEST_F(StreamPacing, MenuPauseLeavesNoBreak)
{
   open_output(48000);
   play(2, 2000);
   machine_suspend_timing();
   audio_suspend();
   clock_now.advance_us(3000000);
   audio_resume();
   machine_resume_timing();
   const card_result after = play(2, 2000);
   EXPECT_EQ(breaks_after(500000), 0);
   EXPECT_NEAR(after.frames, 120, 3);
}

} // namespace
