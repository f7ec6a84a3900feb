// The sound core through its raw renderer: channel pitches and duties, the
// DMC's fetches, write timing inside a frame, stereo layouts, spatial modes
// and the output stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/cpu.h"
#include "sound/apu.h"
#include "sound_harness.h"

namespace {

const double NTSC_CLOCK = 1789772.5;

TEST(SoundCore, DerivedTimingFollowsTheRate)
{
   struct { int rate, cycle_rate, cycles, spf; } cases[] = {
      {48000, 2443636, 37, 800},
      {44100, 2659739, 41, 735},
      {22050, 5319479, 81, 367},
   };
   for (auto c : cases) {
      sound_rig rig(c.rate);
      EXPECT_EQ(rig.context->cycle_rate, c.cycle_rate) << c.rate;
      EXPECT_EQ(apu_rate_cycles(rig.context->cycle_rate), c.cycles) << c.rate;
      EXPECT_EQ(rig.context->samples_per_frame, c.spf) << c.rate;
      EXPECT_EQ(apu_length_table[1], c.spf * 127 * 5);
      EXPECT_EQ(apu_decay_table[15], 16 * c.spf * 5);
      EXPECT_EQ(apu_linear_table[127], 127 * c.spf * 5);
   }
}

TEST(SoundCore, SquareAt440HzAndItsDuties)
{
   // $4002 = $FD: timer 253, 1789772.5 / (16 x 254) = 440.4 Hz.
   struct { uint8_t control; double high; } duties[] = {
      {0x3F, 2 / 16.0}, {0x7F, 4 / 16.0}, {0xBF, 8 / 16.0}, {0xFF, 12 / 16.0},
   };
   for (auto duty : duties) {
      sound_rig rig;
      rig.write(0, 0x4015, 0x01);
      rig.write(10, 0x4000, duty.control);
      rig.write(11, 0x4002, 0xFD);
      rig.write(12, 0x4003, 0x00);
      std::vector<int> samples = rig.render(10);
      double expected = NTSC_CLOCK / (16.0 * 254.0);
      EXPECT_NEAR(sound_crossing_frequency(samples, 0, 48000), expected, expected * 0.01);
      int high = (int)std::count_if(samples.begin() + 800, samples.end(), [](int s) { return s > 0; });
      EXPECT_NEAR((double)high / (samples.size() - 800), duty.high, 0.02) << int(duty.control);
      EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 3840);
      EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), -3840);
   }
}

TEST(SoundCore, SquareHoldsItsLevelOnAShortOrSweptOutPeriod)
{
   // A timer of 7, and a timer above the shift-0 sweep limit (1023): the
   // channel holds its last level instead of playing.
   struct { uint8_t low, high; } periods[] = {{0x07, 0x00}, {0x00, 0x04}};
   for (auto p : periods) {
      sound_rig rig;
      rig.write(0, 0x4015, 0x01);
      rig.write(1, 0x4000, 0xBF);
      rig.write(2, 0x4002, 0xFD);
      rig.write(3, 0x4003, 0x00);
      rig.write(rig.frame_cycles, 0x4002, p.low);
      rig.write(rig.frame_cycles + 1, 0x4003, p.high);
      std::vector<int> first = rig.render_frame();
      int last = first.back();
      std::vector<int> held = rig.render_frame();
      EXPECT_TRUE(std::all_of(held.begin(), held.end(), [&](int s) { return s == last; }));
   }
}

TEST(SoundCore, SweepingDownEndsOneLowerOnSquareOne)
{
   int periods[2];
   for (int which = 0; which < 2; which++) {
      sound_rig rig;
      uint16_t base = which == 0 ? 0x4000 : 0x4004;
      rig.write(0, 0x4015, 0x03);
      rig.write(1, base, 0xBF);
      rig.write(2, base + 1, 0x89); // enabled, period 0, negate, shift 1
      rig.write(3, base + 2, 0x00);
      rig.write(4, base + 3, 0x02); // timer 512
      rig.render_frame();
      apu_square &square = which == 0 ? rig.context->square_1 : rig.context->square_2;
      periods[which] = square.period;
   }
   EXPECT_LT(periods[0], 512);
   EXPECT_EQ(periods[0] + 1, periods[1]);
}

TEST(SoundCore, TriangleAt440HzInBothModes)
{
   for (int ideal = 0; ideal < 2; ideal++) {
      sound_rig rig;
      apu_set_option(0, ideal);
      rig.write(0, 0x4015, 0x04);
      rig.write(1, 0x4008, 0xFF);
      rig.write(2, 0x400A, 0x7E);
      rig.write(3, 0x400B, 0x00);
      std::vector<int> samples = rig.render(10);
      // The stepped triangle swings from 0 up to 15 x 512 (scaled by 21/16);
      // the ideal one around 0.
      double level = ideal ? 0.0 : (7680 * 21 / 16) / 2.0;
      double expected = NTSC_CLOCK / (32.0 * 127.0);
      EXPECT_NEAR(sound_crossing_frequency(samples, level, 48000), expected, expected * 0.01)
         << "ideal " << ideal;
   }
}

TEST(SoundCore, TriangleHoldsOnATimerBelowThree)
{
   sound_rig rig;
   rig.write(0, 0x4015, 0x04);
   rig.write(1, 0x4008, 0xFF);
   rig.write(2, 0x400A, 0x7E);
   rig.write(3, 0x400B, 0x00);
   rig.write(rig.frame_cycles, 0x400A, 0x02);
   int last = rig.render_frame().back();
   std::vector<int> held = rig.render_frame();
   EXPECT_TRUE(std::all_of(held.begin(), held.end(), [&](int s) { return s == last; }));
}

// The noise shift register after n steps from 0x4000.
int noise_after(int tap, int n)
{
   int s = 0x4000;
   for (int i = 0; i < n; i++) {
      int feedback = (s & 1) ^ ((s & tap) ? 1 : 0);
      s = (feedback << 14) | (s >> 1);
   }
   return s;
}

TEST(SoundCore, NoisePeriodsAndModes)
{
   struct { uint8_t mode; int period; int tap; } cases[] = {
      {0x08, 202, 2}, {0x04, 64, 2}, {0x0D, 1016, 2}, {0x84, 64, 64},
   };
   for (auto c : cases) {
      sound_rig rig;
      rig.write(0, 0x4015, 0x08);
      rig.write(1, 0x400C, 0x3F);
      rig.write(2, 0x400E, c.mode);
      rig.write(3, 0x400F, 0x00);
      rig.render_frame();
      // The write lands at the first sample, so the whole frame of
      // 800 x 37.287 cycles clocks the register.
      double expected = 800.0 * rig.context->cycle_rate / 65536.0 / c.period;
      bool found = false;
      for (int n = (int)expected - 1; n <= (int)expected + 2; n++)
         found = found || noise_after(c.tap, n) == apu_noise_shift;
      EXPECT_TRUE(found) << "mode " << int(c.mode) << " expected about " << expected << " steps";
      // Exactly the other mode's sequence would not match.
      bool other = false;
      for (int n = (int)expected - 1; n <= (int)expected + 2; n++)
         other = other || noise_after(c.tap == 2 ? 64 : 2, n) == apu_noise_shift;
      EXPECT_FALSE(other) << "mode " << int(c.mode);
   }
}

// Maps 32 KB of test memory at $8000-$FFFF for the DMC's fetches.
struct dmc_memory {
   std::vector<uint8_t> bytes = std::vector<uint8_t>(0x8000, 0);
   uint8_t *saved[CPU_PAGE_COUNT];
   dmc_memory()
   {
      for (int page = 0; page < CPU_PAGE_COUNT; page++)
         saved[page] = cpu_read_pages[page];
      cpu_map_read_window(0x8000, 0x8000, bytes.data(), cpu_read_mapped);
   }
   ~dmc_memory()
   {
      for (int page = 0; page < CPU_PAGE_COUNT; page++)
         cpu_read_pages[page] = saved[page];
   }
};

TEST(SoundCore, DmcFetchesThroughTheMemoryMapAndStealsCycles)
{
   struct { uint8_t address, length, loop; int fetches; int delta; int end_address; } cases[] = {
      // One byte of ones, no loop: seven bits play, the eighth does not.
      {0x00, 0x00, 0x00, 1, 14, 0xC001},
      // 65 bytes from $FFC0: the fetch after $FFFF continues at $8000.
      {0xFF, 0x04, 0x00, 65, -1, 0x8001},
   };
   for (auto c : cases) {
      dmc_memory memory;
      std::fill(memory.bytes.begin() + 0x4000, memory.bytes.end(), 0xFF);
      // Interrupts masked, so the raised line stays pending.
      cpu_state.i_flag = 1;
      cpu_state.irq_lines = 0;
      sound_rig rig;
      rig.write(0, 0x4010, 0x8F | c.loop);
      rig.write(1, 0x4011, 0x00);
      rig.write(2, 0x4012, c.address);
      rig.write(3, 0x4013, c.length);
      rig.write(4, 0x4015, 0x10);
      int32_t end = rig.frame_cycles;
      rig.render_frame();
      int stolen = (int)((uint32_t)cpu_state.cycle_counter - (uint32_t)(end * 3));
      EXPECT_EQ(stolen, 3 * c.fetches);
      EXPECT_EQ(rig.context->dmc.bits_left, 0);
      EXPECT_EQ(rig.context->dmc.fetch_address, c.end_address);
      if (c.delta >= 0) {
         EXPECT_EQ(rig.context->dmc.delta, c.delta);
      }
      // The end of the sample raised the interrupt line.
      EXPECT_EQ(cpu_state.irq_lines & 1u, 1u);
      cpu_state.irq_lines = 0;
      cpu_state.i_flag = 0;
   }
}

TEST(SoundCore, DmcWithoutItsInterruptBitRaisesNothing)
{
   dmc_memory memory;
   cpu_state.i_flag = 1;
   cpu_state.irq_lines = 0;
   sound_rig rig;
   rig.write(0, 0x4010, 0x0F);
   rig.write(1, 0x4015, 0x10);
   rig.render_frame();
   EXPECT_EQ(rig.context->dmc.bits_left, 0);
   EXPECT_EQ(cpu_state.irq_lines, 0u);
   cpu_state.i_flag = 0;
}

TEST(SoundCore, LoopedDmcRefetchesAndKeepsPlaying)
{
   dmc_memory memory;
   memory.bytes[0x4000] = 0xFF;
   cpu_state.i_flag = 1;
   cpu_state.irq_lines = 0;
   sound_rig rig;
   rig.write(0, 0x4010, 0xCF); // looping with the interrupt bit: never raised
   rig.write(1, 0x4013, 0x00);
   rig.write(2, 0x4015, 0x10);
   int32_t end = rig.frame_cycles;
   rig.render_frame();
   EXPECT_NE(rig.context->dmc.bits_left, 0);
   EXPECT_EQ(rig.context->dmc.delta, 126); // every bit a one, capped
   // 800 x 37.287 cycles at 54 cycles a bit: 552 bits, one fetch every 8.
   int fetches = (int)((uint32_t)cpu_state.cycle_counter - (uint32_t)(end * 3)) / 3;
   EXPECT_NEAR(fetches, 69, 1);
   EXPECT_EQ(cpu_state.irq_lines, 0u);
   cpu_state.i_flag = 0;
}

// The DMC level is the simplest probe of when a write takes effect.
int dmc_sample(int delta)
{
   return (((delta << 8) * 13) >> 4);
}

TEST(SoundCore, WritesTakeEffectAtTheFirstSampleThatReachesTheirStamp)
{
   struct { int32_t stamp; int first_changed; } cases[] = {
      {0, 0}, {37 * 100, 100}, {37 * 100 + 1, 101}, {37 * 799, 799}, {37 * 799 + 1, 800},
   };
   for (auto c : cases) {
      sound_rig rig;
      rig.write(c.stamp, 0x4011, 0x40);
      std::vector<int> samples = rig.render(2);
      for (int i = 0; i < 1600; i++)
         ASSERT_EQ(samples[i], i < c.first_changed ? 0 : dmc_sample(0x40))
            << "stamp " << c.stamp << " sample " << i;
   }
}

TEST(SoundCore, LaterWriteToOneRegisterWins)
{
   sound_rig rig;
   rig.write(10, 0x4011, 0x10);
   rig.write(20, 0x4011, 0x20);
   std::vector<int> samples = rig.render_frame();
   EXPECT_EQ(samples[0], 0);
   EXPECT_EQ(samples[1], dmc_sample(0x20));
}

TEST(SoundCore, StampsStayOrderedAcrossTheCounterWrap)
{
   // The same script run at counter 0 and just before the dot counter wraps
   // (the write lands after the wrap) renders the same samples.
   std::vector<int> reference;
   for (uint32_t start : {0u, 0x7FFFFF00u, 0xFFFFFF00u}) {
      sound_rig rig(48000, 16, start);
      rig.write(37 * 500, 0x4011, 0x40);
      rig.write(37 * 900, 0x4011, 0x7F);
      std::vector<int> samples = rig.render(2);
      if (reference.empty())
         reference = samples;
      else
         EXPECT_EQ(samples, reference) << "start " << start;
   }
   EXPECT_EQ(reference[499], 0);
   EXPECT_EQ(reference[500], dmc_sample(0x40));
   EXPECT_EQ(reference[900], dmc_sample(0x7F));
}

TEST(SoundCore, SampleClockStartsAtTheReset)
{
   // The counter runs on through resets; the first frame after one starts
   // at the reset, whatever the count.
   for (uint32_t dots : {0u, 1500000000u, 3000000000u}) {
      cpu_state.cycle_counter = (int32_t)dots;
      apu_context *context = apu_new(48000, 60.0f, 16);
      apu_unsigned_output = 0;
      cpu_state.cycle_counter = (int32_t)(dots + 3u * 37u * 10u);
      apu_queue_write(0x4011, 0x40);
      cpu_state.cycle_counter = (int32_t)(dots + 3u * 37u * 800u);
      int16_t samples[800];
      apu_render_mono(samples, 800, 0);
      EXPECT_EQ(samples[9], 0) << dots;
      EXPECT_EQ(samples[10], dmc_sample(0x40)) << dots;
      apu_delete(&context);
      apu_unsigned_output = 1;
   }
}

TEST(SoundCore, ReadsAndIgnoredRegisters)
{
   sound_rig rig;
   EXPECT_EQ(apu_read_status(0x4015), 0);
   EXPECT_EQ(apu_read_status(0x4000), 0x40);
   apu_queue_write(0x4014, 1);
   apu_queue_write(0x4016, 1);
   EXPECT_EQ(rig.context->write_head, 0);
   apu_queue_write(0x4009, 1);
   apu_queue_write(0x400D, 1);
   EXPECT_EQ(rig.context->write_head, 2);
}

// Every channel sounding: the squares, the triangle, noise and a DMC level.
void play_everything(sound_rig &rig)
{
   rig.write(0, 0x4015, 0x0F);
   rig.write(1, 0x4000, 0xBF);
   rig.write(2, 0x4002, 0xFD);
   rig.write(3, 0x4003, 0x00);
   rig.write(4, 0x4004, 0x7A);
   rig.write(5, 0x4006, 0x80);
   rig.write(6, 0x4007, 0x01);
   rig.write(7, 0x4008, 0xFF);
   rig.write(8, 0x400A, 0x40);
   rig.write(9, 0x400B, 0x00);
   rig.write(10, 0x400C, 0x36);
   rig.write(11, 0x400E, 0x05);
   rig.write(12, 0x400F, 0x00);
   rig.write(13, 0x4011, 0x50);
}

std::vector<int> render_alone(int channel, int stereo, int layout)
{
   sound_rig rig;
   for (int c = 0; c < 6; c++)
      apu_enable_channel(c, c == channel);
   rig.stereo = stereo;
   rig.layout = layout;
   play_everything(rig);
   return rig.render(2);
}

TEST(SoundCore, StereoLayoutsRouteEachChannel)
{
   enum { L, R, C };
   // Where each 2A03 channel goes in layouts 1-4 (4 mixes all to the centre).
   const int routes[4][5] = {
      {L, R, L, R, C},
      {L, R, C, C, C},
      {L, L, R, R, R},
      {C, C, C, C, C},
   };
   for (int layout = 1; layout <= 4; layout++) {
      for (int channel = 0; channel < 5; channel++) {
         std::vector<int> mono = render_alone(channel, 0, 0);
         std::vector<int> stereo = render_alone(channel, 1, layout);
         int route = routes[layout - 1][channel];
         bool heard = false;
         for (size_t i = 0; i < mono.size(); i++) {
            int v = mono[i], left = stereo[2 * i], right = stereo[2 * i + 1];
            // Spatial mode 0 adds half of each side to the other.
            int want_left = route == L ? v : route == R ? v / 2 : v / 2 + v / 4;
            int want_right = route == R ? v : route == L ? v / 2 : v / 2 + v / 4;
            ASSERT_NEAR(left, want_left, 2) << "layout " << layout << " channel " << channel << " i " << i;
            ASSERT_NEAR(right, want_right, 2) << "layout " << layout << " channel " << channel << " i " << i;
            heard = heard || v != 0;
         }
         EXPECT_TRUE(heard) << "channel " << channel;
      }
   }
}

TEST(SoundCore, SpatialModesAndSwap)
{
   // Only the DMC, on the right bus in layout 3: l = 0 and r = D exactly.
   const int d = dmc_sample(0x50) << 8;
   auto sample = [](int v) { return v >> 8; };
   int m = d >> 1;
   int l3 = -d + m, r3 = d + m;
   struct { int spatial, swap, left, right; } cases[] = {
      {0, 0, sample(d >> 1), sample(d)},
      {1, 0, sample(m), sample(~m)},
      {2, 0, sample(~d >> 1), sample(~d)},
      {3, 0, sample(l3 + (r3 >> 1)), sample(r3 + (l3 >> 1))},
      {0, 1, sample(d), sample(d >> 1)},
      {7, 0, sample(d >> 1), sample(d)},
   };
   for (auto c : cases) {
      sound_rig rig;
      rig.stereo = 1;
      rig.layout = 3;
      rig.spatial = c.spatial;
      rig.swap = c.swap;
      rig.write(0, 0x4011, 0x50);
      std::vector<int> samples = rig.render_frame();
      EXPECT_EQ(samples[0], c.left) << "spatial " << c.spatial;
      EXPECT_EQ(samples[1], c.right) << "spatial " << c.spatial;
   }
}

TEST(SoundCore, SilenceInSpatialModeOneIsZeroAndMinusOne)
{
   sound_rig rig;
   rig.stereo = 1;
   rig.spatial = 1;
   std::vector<int> samples = rig.render_frame();
   EXPECT_EQ(samples[0], 0);
   EXPECT_EQ(samples[1], -1);
}

TEST(SoundCore, OutputStageClampsOffsetsAndDithers)
{
   // The high-pass filter turns the DMC's jump to 127 into far more than
   // the 24-bit range: the first sample is the largest one.
   for (int bits : {16, 8}) {
      sound_rig rig(48000, bits);
      apu_unsigned_output = 1;
      apu_set_filters(APU_FILTER_HIGH_PASS);
      rig.write(0, 0x4011, 0x7F);
      std::vector<int> samples = rig.render_frame();
      EXPECT_EQ(samples[0], bits == 16 ? 0xFFFF : 0xFF);
   }
   // Silence in unsigned form is the midpoint; dithering flips the lowest
   // bit by the first bit below it.
   struct { int bits, dither, expected; } silence[] = {
      {16, 0, 0x8000}, {8, 0, 0x80}, {16, 1, 0x8000}, {8, 1, 0x80},
   };
   for (auto c : silence) {
      sound_rig rig(48000, c.bits);
      apu_unsigned_output = 1;
      rig.dither = c.dither;
      EXPECT_EQ(rig.render_frame()[0], c.expected);
   }
   // 0x40 of DMC level: v = 0x340000; in 8 bits v >> 16 = 0x34 (bit 15
   // clear), offset to 0xB4.
   sound_rig rig(48000, 8);
   apu_unsigned_output = 1;
   rig.dither = 1;
   rig.write(0, 0x4011, 0x40);
   EXPECT_EQ(rig.render_frame()[0], 0xB4);
}

TEST(SoundCore, LowPassModeTwoKeepsDifferentMemoriesInMonoAndStereo)
{
   auto run = [](int stereo) {
      sound_rig rig;
      rig.stereo = stereo;
      rig.layout = 4;
      apu_set_filters(APU_FILTER_LOW_PASS_2);
      rig.write(0, 0x4011, 0x7F);
      return rig.render_frame();
   };
   std::vector<int> mono = run(0), stereo = run(1);
   // Mono: y = (3x + y') >> 2 approaches x slowly; stereo keeps x, so the
   // second sample is already (3x + x) >> 2 = x.
   int x = dmc_sample(0x7F);
   EXPECT_EQ(mono[0], (3 * (x << 8) >> 2) >> 8);
   EXPECT_LT(mono[1], x);
   EXPECT_EQ(stereo[2], (((x << 8) >> 1) + ((x << 8) >> 2)) >> 8);
}

TEST(SoundCore, NullBufferAppliesWritesWithoutStepping)
{
   sound_rig rig;
   rig.write(100, 0x4015, 0x01);
   rig.write(101, 0x4000, 0xBF);
   rig.write(102, 0x4002, 0xFD);
   rig.write(103, 0x4003, 0x00);
   rig.set_dots((int64_t)rig.frame_cycles * 3);
   for (auto &w : rig.script) {
      rig.set_dots((int64_t)w.cycle * 3);
      apu_queue_write(w.address, w.value);
   }
   rig.set_dots((int64_t)rig.frame_cycles * 3);
   apu_render_mono(nullptr, rig.context->samples_per_frame, 0);
   EXPECT_EQ(rig.context->status_register, 1);
   EXPECT_EQ(rig.context->square_1.period, 0xFD);
   EXPECT_EQ(rig.context->square_1.phase, 0);
   EXPECT_EQ(rig.context->write_tail, rig.context->write_head);
}

TEST(SoundCore, LogDomainTables)
{
   sound_rig rig;
   EXPECT_EQ(apu_exp_table[0], 1073741824);
   EXPECT_EQ(apu_exp_table[4095], 536961771);
   EXPECT_EQ(apu_attenuation_table[0], 0x1E000);
   EXPECT_EQ(apu_attenuation_table[1], 49152);
   EXPECT_EQ(apu_attenuation_table[16], 16384);
   EXPECT_EQ(apu_attenuation_table[64], 0);
}

TEST(SoundCore, ExpansionWritesGoNowhereWithoutAChip)
{
   sound_rig rig;
   apu_queue_exsound_write(0x9000, 0x8F);
   apu_queue_exsound_write(0x9002, 0x80);
   EXPECT_EQ(rig.context->exsound_head, 2);
   rig.context->exsound_chips = APU_EXSOUND_NONE;
   std::vector<int> silent = rig.render_frame();
   EXPECT_EQ(rig.context->exsound_tail, 2);
   EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](int s) { return s == 0; }));
   EXPECT_EQ(apu_exsound_first(APU_EXSOUND_MMC5 | APU_EXSOUND_FME7)->mask, APU_EXSOUND_MMC5);
   EXPECT_EQ(apu_exsound_first(APU_EXSOUND_NONE), nullptr);
}

TEST(SoundCoreDeathTest, OperationsWithoutARecordStopWithTheAssertion)
{
   testing::FLAGS_gtest_death_test_style = "threadsafe";
   apu_current_context = nullptr;
   EXPECT_EXIT(apu_reset_state(), testing::ExitedWithCode(255), "");
   EXPECT_EXIT(apu_queue_write(0x4000, 0), testing::ExitedWithCode(255), "");
}

TEST(SoundCore, DeleteClearsTheCurrentRecord)
{
   apu_context *context = apu_new(48000, 60.0f, 16);
   ASSERT_EQ(apu_current_context, context);
   apu_delete(&context);
   EXPECT_EQ(context, nullptr);
   EXPECT_EQ(apu_current_context, nullptr);
}

} // namespace
