// The expansion chips as the sound core drives them: the log-domain tables
// and conversions they share, clock steps from the output rate, rate changes
// that keep every chip's state, where a chip's output goes in the mix, and
// each chip's pitch in the raw dump.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "sound/apu.h"
#include "sound/audio.h"
#include "sound/exsound_log.h"
#include "sound/papu.h"
#include "sound_dump.h"
#include "sound_harness.h"
#include "test_support.h"

namespace {

TEST(ExsoundLog, TablesAndConversion)
{
   sound_rig rig; // builds the tables
   EXPECT_EQ(apu_exp_table[0], 1073741824);
   EXPECT_EQ(apu_exp_table[4095], 536961771);
   EXPECT_EQ(apu_attenuation_table[0], 122880);
   EXPECT_EQ(apu_attenuation_table[1], 49152);
   EXPECT_EQ(apu_attenuation_table[16], 16384);
   EXPECT_EQ(apu_attenuation_table[64], 0);
   for (int i = 0; i <= 64; i++)
      EXPECT_EQ(apu_attenuation_table[i] % 2, 0) << i;

   EXPECT_EQ(exsound_log_to_linear(0, 7), 1 << 23);
   EXPECT_EQ(exsound_log_to_linear(1, 7), -(1 << 23));
   EXPECT_EQ(exsound_log_to_linear(8192, 7), 1 << 22); // one octave down
   EXPECT_EQ(exsound_log_to_linear(8192 * 22, 7), 2);
   EXPECT_EQ(exsound_log_to_linear(8192 * 23, 7), 0); // total shift 30
   EXPECT_EQ(exsound_log_to_linear(0x2BFFE, 8), 1);
   EXPECT_EQ(exsound_log_to_linear(0x2BFFF, 8), -1);
   EXPECT_EQ(exsound_log_to_linear(0x2C000, 8), 0);
   EXPECT_EQ(exsound_volume_log(-16), 16385);
   EXPECT_EQ(exsound_volume_log(16), 16384);

   // Exact quotients, also where a double would round the wrong way.
   EXPECT_EQ(exsound_scaled_quotient(21477270, 18, 48000 * 12), 9774544);
   EXPECT_EQ(exsound_scaled_quotient(21477270, 20, 48000 * 45), 10426180);
   EXPECT_EQ(exsound_scaled_quotient(7, 3, 3), 18);
   EXPECT_EQ(exsound_scaled_quotient(1, 30, 3), 357913941);
}

struct chip_steps {
   int vrc7, fds, mmc5, fme7;
};

// Every step field of the four chips holds its chip's step.
void expect_steps(const apu_context *c, const chip_steps &s, const char *why)
{
   for (const apu_vrc7_channel &channel : c->vrc7_chip.channels)
      EXPECT_EQ(channel.step, s.vrc7) << why;
   EXPECT_EQ(c->vrc7_chip.am.step, s.vrc7) << why;
   EXPECT_EQ(c->vrc7_chip.pm.step, s.vrc7) << why;
   EXPECT_EQ(c->fds_chip.step, s.fds) << why;
   EXPECT_EQ(c->mmc5_chip.square_1.step, s.mmc5) << why;
   EXPECT_EQ(c->mmc5_chip.square_2.step, s.mmc5) << why;
   for (const apu_fme7_tone &tone : c->fme7_chip.tones)
      EXPECT_EQ(tone.step, s.fme7) << why;
   EXPECT_EQ(c->fme7_chip.envelope.step, s.fme7) << why;
   EXPECT_EQ(c->fme7_chip.noise.step, s.fme7) << why;
}

TEST(ExsoundChips, ClockStepsFollowTheOutputRate)
{
   sound_rig rig(48000);
   expect_steps(rig.context, {271515, 156392707, 19549088, 610909}, "48 kHz");
   EXPECT_EQ(rig.context->mmc5_chip.square_1.sample_rate, 48000);
   apu_set_output_params(44100, 60.0f, 16);
   expect_steps(rig.context, {295526, 170223355, 21277919, 664934}, "44.1 kHz");
   EXPECT_EQ(rig.context->mmc5_chip.square_2.sample_rate, 44100);
}

// The chips' records with their steps (and the MMC5 type's rate) cleared,
// so that what is left is the state a rate change must keep.
struct chip_state {
   apu_vrc7_chip vrc7;
   apu_fds_chip fds;
   apu_mmc5_chip mmc5;
   apu_fme7_chip fme7;
   apu_vrc6_chip vrc6;
   apu_n106_chip n106;

   explicit chip_state(const apu_context *c)
   {
      std::memcpy(&vrc7, &c->vrc7_chip, sizeof vrc7);
      std::memcpy(&fds, &c->fds_chip, sizeof fds);
      std::memcpy(&mmc5, &c->mmc5_chip, sizeof mmc5);
      std::memcpy(&fme7, &c->fme7_chip, sizeof fme7);
      std::memcpy(&vrc6, &c->vrc6_chip, sizeof vrc6);
      std::memcpy(&n106, &c->n106_chip, sizeof n106);
      for (apu_vrc7_channel &channel : vrc7.channels)
         channel.step = 0;
      vrc7.am.step = vrc7.pm.step = 0;
      fds.step = 0;
      for (apu_mmc5_square *square : {&mmc5.square_1, &mmc5.square_2})
         square->step = square->sample_rate = 0;
      for (apu_fme7_tone &tone : fme7.tones)
         tone.step = 0;
      fme7.envelope.step = fme7.noise.step = 0;
      vrc6.pulse_1.rate = vrc6.pulse_2.rate = vrc6.sawtooth.rate = 0;
      n106.rate = 0;
   }
   bool operator==(const chip_state &o) const
   {
      return !std::memcmp(&vrc7, &o.vrc7, sizeof vrc7) && !std::memcmp(&fds, &o.fds, sizeof fds) &&
             !std::memcmp(&mmc5, &o.mmc5, sizeof mmc5) && !std::memcmp(&fme7, &o.fme7, sizeof fme7) &&
             !std::memcmp(&vrc6, &o.vrc6, sizeof vrc6) && !std::memcmp(&n106, &o.n106, sizeof n106);
   }
};

// Each chip sounding, as far as its own records go.
void make_every_chip_busy(apu_context *c)
{
   const int vrc7[][2] = {{0x00, 0x21}, {0x01, 0x21}, {0x05, 0xF0}, {0x10, 0x40}, {0x20, 0x19}, {0x30, 0x10}};
   for (auto w : vrc7) {
      exsound_write_vrc7(c, 0x9010, w[0]);
      exsound_write_vrc7(c, 0x9030, w[1]);
   }
   const int fds[][2] = {{0x4080, 0xA0}, {0x4082, 0x07}, {0x4083, 0x04}, {0x4086, 0x10}, {0x4087, 0x01}, {0x4088, 0x03}};
   for (auto w : fds)
      exsound_write_fds(c, w[0], w[1]);
   const int mmc5[][2] = {{0x5015, 0x03}, {0x5000, 0x3F}, {0x5002, 0x80}, {0x5003, 0x08}, {0x5004, 0x04}, {0x5006, 0x30}};
   for (auto w : mmc5)
      exsound_write_mmc5(c, w[0], w[1]);
   const int fme7[][2] = {{0, 0x40}, {6, 0x03}, {7, 0x30}, {8, 0x1F}, {9, 0x0A}, {11, 0x20}, {13, 0x0E}};
   for (auto w : fme7) {
      exsound_write_fme7(c, 0xC000, w[0]);
      exsound_write_fme7(c, 0xE000, w[1]);
   }
   exsound_write_vrc6(c, 0x9000, 0x8F);
   exsound_write_vrc6(c, 0x9002, 0x81);
   for (const apu_exsound_chip &chip : apu_exsound_chip_list)
      for (int i = 0; i < 500; i++)
         chip.render(c);
}

TEST(ExsoundChips, RateChangesKeepEveryChipsState)
{
   sound_rig rig(48000);
   make_every_chip_busy(rig.context);
   chip_state before(rig.context);
   apu_set_output_params(22050, 60.0f, 16);
   EXPECT_TRUE(chip_state(rig.context) == before);
   apu_set_output_params(48000, 50.0f, 8);
   EXPECT_TRUE(chip_state(rig.context) == before);
   expect_steps(rig.context, {271515, 156392707, 19549088, 610909}, "back at 48 kHz");
}

TEST(ExsoundChips, AntiAliasingRecomputesTheStepsThroughTheGlue)
{
   test_config_folder folder("[audio]\nsample_rate = 48000\n");
   ASSERT_TRUE(folder.ok);
   audio_load_settings();
   ASSERT_EQ(papu_init(), 0);
   papu_reset();
   make_every_chip_busy(papu_core);
   chip_state before(papu_core);
   papu_anti_alias = 2; // 192 kHz inside
   ASSERT_EQ(papu_reinit(), 0);
   expect_steps(papu_core, {67878, 39098176, 4887272, 152727}, "anti-aliased x4");
   EXPECT_TRUE(chip_state(papu_core) == before);
   papu_anti_alias = 0;
   ASSERT_EQ(papu_reinit(), 0);
   expect_steps(papu_core, {271515, 156392707, 19549088, 610909}, "anti-aliasing off");
   papu_exit();
}

// A chip's writes, given to the sound core or to a twin record of its own.
struct chip_script {
   const char *name;
   int mask;
   std::vector<sound_exsound_write> writes;
   double frequency;
};

// Register/value pairs through an address latch.
std::vector<sound_exsound_write> latched(uint16_t latch, uint16_t data, std::vector<std::pair<int, int>> pairs)
{
   std::vector<sound_exsound_write> writes;
   for (auto p : pairs) {
      writes.push_back({latch, (uint8_t)p.first});
      writes.push_back({data, (uint8_t)p.second});
   }
   return writes;
}

// One steady tone per chip, with its expected pitch.
std::vector<chip_script> tone_scripts(void)
{
   const double fm_clock = 21477270.0 / 432.0;
   return {
      // A pure carrier sine (the modulator at its least level, no
      // feedback): multiplier 1 (x2), f = 290, block 4.
      {"FM", APU_EXSOUND_VRC7,
       latched(0x9010, 0x9030,
               {{0x00, 0x21}, {0x01, 0x21}, {0x02, 0x3F}, {0x03, 0x00}, {0x04, 0x00}, {0x05, 0xF0},
                {0x06, 0x0F}, {0x07, 0x0F}, {0x30, 0x00}, {0x10, 290 & 0xFF}, {0x20, 0x10 | (4 << 1) | (290 >> 8)}}),
       2.0 * 290 * 16 * fm_clock / 1048576.0},
      // The reset square wave at frequency 1031, no modulator.
      {"wavetable", APU_EXSOUND_FDS,
       {{0x4080, 0xA0}, {0x4082, 1031 & 0xFF}, {0x4083, 1031 >> 8}},
       1031 * 21477270.0 / 24.0 / 2097152.0},
      // Square 1 at period 253, half duty, constant volume 15, length held.
      {"MMC5 square", APU_EXSOUND_MMC5,
       {{0x5015, 0x01}, {0x5000, 0xBF}, {0x5002, 253}, {0x5003, 0x00}},
       1789772.5 / (16.0 * 254.0)},
      // Tone A alone at period 126, volume 15.
      {"FME7 tone", APU_EXSOUND_FME7,
       latched(0xC000, 0xE000, {{0, 126}, {1, 0}, {7, 0x3E}, {8, 0x0F}}),
       21477270.0 / 192.0 / (2.0 * 127.0)},
   };
}

TEST(ExsoundChips, EachChipsPitchInTheRawDump)
{
   for (const chip_script &s : tone_scripts()) {
      std::vector<int> samples = test_dump_exsound(
         "[audio]\nsample_rate = 48000\nsample_size = 16\npseudo_stereo = 0\n", s.mask, s.writes, 30);
      ASSERT_EQ(samples.size(), 30u * 800u) << s.name;
      double peak = sound_peak_frequency(samples, 48000);
      EXPECT_NEAR(peak, s.frequency, s.frequency * 0.01) << s.name;
      double mean = 0;
      for (int v : samples)
         mean += v;
      mean /= (double)samples.size();
      EXPECT_NEAR(sound_crossing_frequency(samples, mean, 48000), s.frequency, s.frequency * 0.01) << s.name;
   }
}

TEST(ExsoundChips, OutputJoinsTheMixUnscaledAndTheCentreInStereo)
{
   for (const chip_script &s : tone_scripts()) {
      const apu_exsound_chip *chip = apu_exsound_first(s.mask);
      // The same chip on a record of its own, stepped beside the renderer.
      auto twin = std::make_unique<apu_context>();
      std::memset(twin.get(), 0, sizeof *twin);
      twin->sample_rate = 48000;
      sound_rig rig;
      chip->reset(twin.get());
      rig.context->exsound_chips = s.mask;
      for (const sound_exsound_write &w : s.writes) {
         apu_queue_exsound_write(w.address, w.value);
         chip->write(twin.get(), w.address, w.value);
      }
      std::vector<int> mono = rig.render(2);
      bool sounded = false;
      for (size_t i = 0; i < mono.size(); i++) {
         int v = chip->render(twin.get());
         sounded = sounded || v != 0;
         ASSERT_EQ(mono[i], v >> 8) << s.name << " sample " << i;
      }
      EXPECT_TRUE(sounded) << s.name;

      // Stereo: the centre bus, half on each side before the spatial stage.
      sound_rig stereo;
      stereo.stereo = 1;
      stereo.layout = 3;
      stereo.context->exsound_chips = s.mask;
      chip->reset(twin.get());
      for (const sound_exsound_write &w : s.writes) {
         apu_queue_exsound_write(w.address, w.value);
         chip->write(twin.get(), w.address, w.value);
      }
      std::vector<int> both = stereo.render(1);
      for (size_t i = 0; i < both.size(); i += 2) {
         int half = chip->render(twin.get()) >> 1;
         ASSERT_EQ(both[i], (half + (half >> 1)) >> 8) << s.name << " sample " << i / 2;
         ASSERT_EQ(both[i + 1], both[i]) << s.name;
      }
   }
}

} // namespace
