// The audio output against a real Allegro stream: a stand-in digital driver
// built on Allegro's own software mixer takes the place of a sound card, so
// the driver's set-up and tear-down and the stream's buffers can be watched.
#include <gtest/gtest.h>

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/machine.h"
#include "sound/apu.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "sound_driver_support.h"
#include "test_support.h"

namespace {

#define STREAM_TEST_DRIVER_ID AL_ID('T', 'E', 'S', 'T')

int stream_driver_exits = 0;
DIGI_DRIVER stream_driver;

int stream_driver_detect(int) { return TRUE; }

int stream_driver_init(int, int voices)
{
   if (_mixer_init(4096, 48000, TRUE, TRUE, &voices) != 0)
      return -1;
   stream_driver.voices = voices;
   return 0;
}

void stream_driver_exit(int)
{
   stream_driver_exits++;
   _mixer_exit();
}

const DIGI_DRIVER stream_driver_template = {
   STREAM_TEST_DRIVER_ID, "Test", "Test", "Test", 0, 0, 8, 8,
   stream_driver_detect, stream_driver_init, stream_driver_exit, nullptr, nullptr,
   nullptr, nullptr, nullptr,
   _mixer_init_voice, _mixer_release_voice, _mixer_start_voice, _mixer_stop_voice, _mixer_loop_voice,
   _mixer_get_position, _mixer_set_position, _mixer_get_volume, _mixer_set_volume,
   _mixer_ramp_volume, _mixer_stop_volume_ramp, _mixer_get_frequency, _mixer_set_frequency,
   _mixer_sweep_frequency, _mixer_stop_frequency_sweep, _mixer_get_pan, _mixer_set_pan,
   _mixer_sweep_pan, _mixer_stop_pan_sweep, _mixer_set_echo, _mixer_set_tremolo,
   _mixer_set_vibrato, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Puts the stand-in driver in place of the (absent) sound card, in a private
// folder with its own config file.
struct stream_sandbox {
   test_config_folder folder;
   test_sound_driver_scope driver{STREAM_TEST_DRIVER_ID, &stream_driver};

   explicit stream_sandbox(const char *text) : folder(text)
   {
      EXPECT_TRUE(folder.ok);
      machine_type = MACHINE_TYPE_NTSC;
      half_speed = 0;
      stream_driver = stream_driver_template;
      stream_driver_exits = 0;
   }
   ~stream_sandbox()
   {
      papu_stop_record();
      if (papu_core)
         papu_exit();
      if (audio_stream)
         stop_audio_stream(audio_stream);
      audio_stream = nullptr;
      audio_stream_buffer = nullptr;
      remove_sound();
   }
};

TEST(SoundStream, SwitchingOutputOffReleasesTheDriverThatWasOpened)
{
   // The menus change the setting first and then restart the output: the
   // stream and driver opened under the old setting must still be closed,
   // or the old stream goes on looping its last buffer.
   struct { const char *name; int *setting; int off; } cases[] = {
      {"enable_output", &audio_enable_output, 0},
      {"subsystem none", &audio_subsystem, AUDIO_SUBSYSTEM_NONE},
      {"subsystem OpenAL", &audio_subsystem, AUDIO_SUBSYSTEM_OPENAL},
   };
   for (auto c : cases) {
      stream_sandbox box("");
      ASSERT_EQ(audio_init(), 0) << c.name;
      ASSERT_EQ(digi_card, STREAM_TEST_DRIVER_ID);
      ASSERT_NE(audio_stream, nullptr);
      const int on = *c.setting;

      *c.setting = c.off;
      audio_exit();
      EXPECT_EQ(stream_driver_exits, 1) << c.name;
      EXPECT_EQ(audio_stream, nullptr) << c.name;
      EXPECT_EQ(audio_init(), 0);
      EXPECT_EQ(audio_stream, nullptr) << c.name;

      // Back on, the output opens once more and closes once more.
      *c.setting = on;
      audio_exit();
      EXPECT_EQ(stream_driver_exits, 1) << c.name;
      ASSERT_EQ(audio_init(), 0);
      EXPECT_NE(audio_stream, nullptr);
      audio_exit();
      EXPECT_EQ(stream_driver_exits, 2) << c.name;
   }
}

TEST(SoundStream, EachFrameFillsExactlyOneStreamBuffer)
{
   struct { const char *text; int machine, slow; } cases[] = {
      {"[audio]\nsample_rate = 48000\nsample_size = 16\npseudo_stereo = 3\n", MACHINE_TYPE_NTSC, 0},
      {"[audio]\nsample_rate = 48000\nsample_size = 16\npseudo_stereo = 4\ninterpolate = 2\n", MACHINE_TYPE_NTSC, 0},
      {"[audio]\nsample_rate = 22050\nsample_size = 8\npseudo_stereo = 0\ninterpolate = 1\n", MACHINE_TYPE_NTSC, 0},
      {"[audio]\nsample_rate = 44100\nsample_size = 8\npseudo_stereo = 1\n", MACHINE_TYPE_PAL, 1},
   };
   for (auto c : cases) {
      stream_sandbox box(c.text);
      machine_type = c.machine;
      half_speed = c.slow;
      ASSERT_EQ(audio_init(), 0) << c.text;
      ASSERT_NE(audio_stream, nullptr);
      ASSERT_EQ(papu_init(), 0);
      papu_reset();
      ASSERT_EQ(papu_start_record(), 0);
      audio_frames_played = 0;
      papu_process();
      papu_stop_record();

      // Nothing has played yet, so the first frame found a free buffer.
      EXPECT_EQ(audio_frames_played, 1) << c.text;
      struct stat info;
      ASSERT_EQ(stat(papu_record_name, &info), 0);
      const SAMPLE *sample = audio_stream->samp;
      long stream_bytes = (long)audio_stream->len * (sample->bits / 8) * (sample->stereo ? 2 : 1);
      EXPECT_EQ((long)info.st_size, stream_bytes) << c.text;
      papu_exit();
      audio_exit();
      EXPECT_EQ(stream_driver_exits, 1);
   }
}

} // namespace
