// The sound glue: settings clamping and write-back, output switched off,
// the raw dump's bytes per frame, the echo, and the "PAPU" state section.
#include <gtest/gtest.h>

#include <allegro.h>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/cpu.h"
#include "core/machine.h"
#include "sound/apu.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "test_support.h"

namespace {

// A private folder as the current directory with its own config file.
struct sound_sandbox {
   // Declared before config, which binds to a member of it. The destructor body runs before this
   // folder is destroyed.
   test_config_folder folder;
   std::string &config = folder.config;

   // Region and slow mode are globals that outlive a test, so each sandbox puts them back to a 60
   // Hz machine. A test that wants others sets them after this and before start().
   explicit sound_sandbox(const char *text = "") : folder(text)
   {
      EXPECT_TRUE(folder.ok);
      machine_type = MACHINE_TYPE_NTSC;
      half_speed = 0;
   }
   ~sound_sandbox()
   {
      // Recording stops while the sound unit still exists. The check on papu_core lets a test call
      // papu_exit itself without a second call here.
      papu_stop_record();
      if (papu_core)
         papu_exit();
   }

   // Starts the sound unit the way start-up does, with no sound card: the
   // audio output reads its keys but opens no stream.
   void start()
   {
      // The settings come first because papu_init sizes its frame from them. A failed assertion
      // here leaves only start(), not the calling test.
      audio_load_settings();
      ASSERT_EQ(papu_init(), 0);
      papu_reset();
   }
};

long file_size(const char *name)
{
   struct stat info;
   // A missing file gives -1, so it can't pass for an empty one.
   return stat(name, &info) == 0 ? (long)info.st_size : -1;
}

TEST(SoundGlue, SettingsAreClampedOnReadAndWrittenBack)
{
   // Rates are held to 8000..96000, interpolate to 0..4 and spatial_stereo to 0..3; a size of 12
   // becomes 16 and 4 becomes 8. The empty text shows the defaults.
   struct { const char *text; int rate, size, interpolate, spatial; } cases[] = {
      {"[audio]\nsample_rate = 59\nsample_size = 12\ninterpolate = 9\nspatial_stereo = -2\n", 8000, 16, 4, 0},
      {"[audio]\nsample_rate = 0\nsample_size = 4\ninterpolate = -1\nspatial_stereo = 7\n", 8000, 8, 0, 3},
      {"[audio]\nsample_rate = 500000\nsample_size = 8\ninterpolate = 2\nspatial_stereo = 2\n", 96000, 8, 2, 2},
      {"", 48000, 16, 0, 0},
   };
   for (auto c : cases) {
      sound_sandbox box(c.text);
      box.start();
      EXPECT_EQ(audio_sample_rate, c.rate) << c.text;
      EXPECT_EQ(audio_sample_size, c.size) << c.text;
      EXPECT_EQ(papu_anti_alias, c.interpolate) << c.text;
      EXPECT_EQ(papu_spatial_stereo, c.spatial) << c.text;
      // A frame renders without touching memory outside the buffer.
      papu_process();
      papu_exit();
      audio_exit();
      // The fallback of -1 matches no expected value, so a missing key fails, as does one still
      // holding its unclamped text such as 59.
      EXPECT_EQ(get_config_int("audio", "sample_rate", -1), c.rate);
      EXPECT_EQ(get_config_int("audio", "sample_size", -1), c.size);
      EXPECT_EQ(get_config_int("audio", "interpolate", -1), c.interpolate);
      EXPECT_EQ(get_config_int("audio", "spatial_stereo", -1), c.spatial);
   }
}

TEST(SoundGlue, WritesAreAppliedWithOutputOffFromStartUp)
{
   sound_sandbox box("[audio]\nenable_output = 0\n");
   box.start();
   EXPECT_EQ(papu_samples_per_frame, 800);
   // The write only waits in a queue until a render, so papu_process has to drain it even with
   // output off.
   papu_write(0x4015, 0x0F);
   papu_process();
   EXPECT_EQ(apu_current()->status_register, 0x0F);
}

TEST(SoundGlue, DumpHoldsTheDeliveredBytesOfEachFrame)
{
   // Bytes are samples times channels times sample width: 48000 / 60 = 800, times 2 times 2, is
   // 3200. Oversampling must not change that. 22050 / 60 = 367.5 is cut to 367, and 735 stereo
   // 8-bit samples make 1470.
   struct { const char *text; int bytes; } cases[] = {
      {"[audio]\nsample_rate = 48000\nsample_size = 16\npseudo_stereo = 3\n", 3200},
      {"[audio]\nsample_rate = 48000\nsample_size = 16\npseudo_stereo = 3\ninterpolate = 2\n", 3200},
      {"[audio]\nsample_rate = 22050\nsample_size = 8\npseudo_stereo = 0\ninterpolate = 1\n", 367},
      {"[audio]\nsample_rate = 44100\nsample_size = 8\npseudo_stereo = 1\n[papu]\nlinear_echo = 1\n", 1470},
   };
   for (auto c : cases) {
      sound_sandbox box(c.text);
      box.start();
      ASSERT_EQ(papu_start_record(), 0);
      EXPECT_EQ(papu_recording, 1);
      for (int i = 0; i < 5; i++)
         papu_process();
      papu_stop_record();
      // The dropped half sample is not made up later: five frames at 22050 Hz give 1835 bytes.
      EXPECT_EQ(file_size(papu_record_name), 5L * c.bytes) << c.text;
   }
}

TEST(SoundGlue, AntiAliasRendersOversampledAndDecimatesBack)
{
   sound_sandbox box("[audio]\nsample_rate = 48000\nsample_size = 16\npseudo_stereo = 3\ninterpolate = 2\n");
   box.start();
   // Interpolate 2 renders at four times the output rate: 800 * 4 = 3200 samples, 12800 bytes in
   // 16-bit stereo, at 192000 Hz.
   EXPECT_EQ(papu_samples_per_frame, 3200);
   EXPECT_EQ(papu_frame_bytes, 12800);
   EXPECT_EQ(apu_current()->sample_rate, 192000);
}

TEST(SoundGlue, EchoOfSilence)
{
   // Both results lie two steps below the unsigned midpoint, 0x80 or 0x8000.
   struct { const char *text; int expected; } cases[] = {
      {"[audio]\nsample_size = 8\npseudo_stereo = 0\n[papu]\nlinear_echo = 1\n", 0x7E},
      {"[audio]\nsample_size = 16\npseudo_stereo = 3\n[papu]\nlinear_echo = 1\n", 0x7FFE},
   };
   for (auto c : cases) {
      sound_sandbox box(c.text);
      box.start();
      papu_process();
      // A 16-bit sample is put together low byte first.
      int first = audio_sample_size == 16 ? papu_buffer[0] | (papu_buffer[1] << 8) : papu_buffer[0];
      EXPECT_EQ(first, c.expected) << c.text;
   }
}

TEST(SoundGlue, DumpThatCannotBeOpenedIsNotStarted)
{
   sound_sandbox box;
   box.start();
   // A directory under the dump's name makes opening it for writing fail.
   ASSERT_EQ(mkdir(papu_record_name, 0755), 0);
   EXPECT_EQ(papu_start_record(), 1);
   EXPECT_EQ(papu_recording, 0);
   // A frame must still render after the failed start.
   papu_process();
}

TEST(SoundGlue, ExitReleasesTheRecord)
{
   sound_sandbox box;
   box.start();
   papu_exit();
   EXPECT_EQ(papu_core, nullptr);
   EXPECT_EQ(apu_current_context, nullptr);
   EXPECT_EQ(papu_buffer, nullptr);
}

PACKFILE *open_state(const char *name, const char *mode)
{
   return pack_fopen(name, mode);
}

TEST(SoundGlue, StateSectionRoundTrip)
{
   sound_sandbox box;
   box.start();
   papu_write(0x4015, 0x0F);
   const uint8_t values[14] = {0xBF, 0x08, 0xFD, 0x10, 0x7A, 0x00, 0x80, 0x21,
                               0xFF, 0x40, 0x08, 0x36, 0x85, 0x18};
   // 0x4009 and 0x400D are left out, so the triangle and noise records number their registers
   // without a gap: 0x400A and 0x400E are both index 1.
   const uint16_t addresses[14] = {0x4000, 0x4001, 0x4002, 0x4003, 0x4004, 0x4005, 0x4006,
                                   0x4007, 0x4008, 0x400A, 0x400B, 0x400C, 0x400E, 0x400F};
   for (int i = 0; i < 14; i++)
      papu_write(addresses[i], values[i]);
   papu_write(0x4010, 0x4F);
   papu_write(0x4011, 0x55);
   papu_write(0x4012, 0x12);
   papu_write(0x4013, 0x34);
   papu_process();
   papu_set_exsound(APU_EXSOUND_MMC5);

   PACKFILE *out = open_state("state.bin", F_WRITE);
   ASSERT_NE(out, nullptr);
   EXPECT_TRUE(papu_save_state(out, 0x100));
   pack_fclose(out);

   // Clears the live state, so the values checked below can only come from the file.
   papu_reset();
   PACKFILE *in = open_state("state.bin", F_READ);
   ASSERT_NE(in, nullptr);
   EXPECT_TRUE(papu_load_state(in, 0x100));
   pack_fclose(in);

   apu_context *c = apu_current();
   // The DMC fields and the chip selection are set by the load itself, so they are checked before
   // any render.
   EXPECT_EQ(c->dmc.control, 0x4F);
   EXPECT_EQ(c->dmc.delta, 0x55);
   EXPECT_EQ(c->dmc.address_register, 0x12);
   EXPECT_EQ(c->dmc.length_register, 0x34);
   EXPECT_EQ(c->exsound_chips, APU_EXSOUND_MMC5);
   // The registers come back through the queue at the next render.
   EXPECT_EQ(c->write_head - c->write_tail, 14);
   papu_process();
   EXPECT_EQ(c->square_1.registers[0], 0xBF);
   EXPECT_EQ(c->square_2.registers[3], 0x21);
   EXPECT_EQ(c->triangle.registers[1], 0x40);
   EXPECT_EQ(c->noise.registers[1], 0x85);
   // 0x85 at 0x400E has bit 7 set, which picks the short noise sequence, fed back from bit 6 (64).
   EXPECT_EQ(c->noise.feedback_tap, 64);
}

TEST(SoundGlue, ShortStateSectionLeavesFieldsInRange)
{
   sound_sandbox box;
   box.start();
   // A chunk that ends after the register bytes.
   PACKFILE *out = open_state("short.bin", F_WRITE);
   ASSERT_NE(out, nullptr);
   // The chunk records its own length when closed, so it must be closed before the file around it.
   PACKFILE *chunk = pack_fopen_chunk(out, FALSE);
   for (int i = 0; i < 14; i++)
      pack_putc(0, chunk);
   pack_fclose_chunk(chunk);
   pack_fclose(out);

   PACKFILE *in = open_state("short.bin", F_READ);
   ASSERT_NE(in, nullptr);
   EXPECT_FALSE(papu_load_state(in, 0x100));
   pack_fclose(in);
   apu_context *c = apu_current();
   // Reading past the chunk's end yields EOF, which is -1; neither field may keep it.
   EXPECT_GE(c->dmc.delta, 0);
   EXPECT_LE(c->dmc.delta, 127);
   EXPECT_GE(c->dmc.control, 0);
   EXPECT_LE(c->dmc.control, 255);
   papu_process();
}

TEST(SoundGlue, RegisterEntryPoints)
{
   sound_sandbox box;
   box.start();
   EXPECT_EQ(papu_read(0x4015), 0);
   EXPECT_EQ(papu_read(0x4000), 0x40);
   papu_write_exsound(0x9000, 0x12);
   EXPECT_EQ(apu_current()->exsound_head, 1);
   papu_clear_exsound();
   EXPECT_EQ(apu_current()->exsound_chips, APU_EXSOUND_NONE);
}

TEST(SoundGlue, FrameRateFollowsRegionAndSlowMode)
{
   sound_sandbox box("[audio]\nsample_rate = 44100\n");
   // Set after the constructor, which forces NTSC, and before start(), which works out the frame
   // size: 50 / 2 = 25 frames, 44100 / 25 = 1764 samples.
   machine_type = MACHINE_TYPE_PAL;
   half_speed = 1;
   box.start();
   EXPECT_EQ(machine_frame_rate(), 25);
   EXPECT_EQ(papu_samples_per_frame, 1764);
   machine_type = MACHINE_TYPE_NTSC;
   half_speed = 0;
   // Changing the globals alone does not resize the frame; papu_reinit does, to 44100 / 60 = 735.
   EXPECT_EQ(papu_reinit(), 0);
   EXPECT_EQ(papu_samples_per_frame, 735);
}

} // namespace
