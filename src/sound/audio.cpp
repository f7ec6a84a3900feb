// The audio stream to the host: Allegro's digital sound driver and one
// stream sized to one emulated frame.
#include "sound/audio.h"

#include <cstdio>

#include "core/machine.h"
#include "gui/gui.h"
#include "sound/apu.h"

int audio_enable_output = 1;
int audio_subsystem = AUDIO_SUBSYSTEM_ALLEGRO;
int audio_sample_rate = 48000;
int audio_sample_size = 16;
int audio_pseudo_stereo = AUDIO_STEREO;
int audio_interpolation = 1;
int audio_hard_sync = 0;

AUDIOSTREAM *audio_stream = nullptr;
void *audio_stream_buffer = nullptr;
int audio_frames_played = 0;
const int audio_frames_per_buffer = 1;

// Set while the digital driver this module installed is in place. The menus
// change the output settings before they restart the output, so the tear-down
// goes by what was opened, not by the settings as they now stand.
static bool audio_installed = false;

static bool audio_allegro_active(void)
{
   return audio_enable_output && audio_subsystem == AUDIO_SUBSYSTEM_ALLEGRO;
}

void audio_load_settings(void)
{
   audio_enable_output = get_config_int("audio", "enable_output", 1);
   audio_subsystem = get_config_int("audio", "subsystem", AUDIO_SUBSYSTEM_ALLEGRO);
   audio_sample_rate = get_config_int("audio", "sample_rate", 48000);
   audio_sample_size = get_config_int("audio", "sample_size", 16);
   audio_pseudo_stereo = get_config_int("audio", "pseudo_stereo", AUDIO_STEREO);
   audio_interpolation = get_config_int("audio", "interpolation", 1);
   audio_hard_sync = get_config_int("audio", "hard_sync", 0);

   // The renderer's loops and buffer sizes assume a sane rate and one of the
   // two sample sizes; the clamped values are what gets written back.
   if (audio_sample_rate < AUDIO_MIN_SAMPLE_RATE)
      audio_sample_rate = AUDIO_MIN_SAMPLE_RATE;
   else if (audio_sample_rate > AUDIO_MAX_SAMPLE_RATE)
      audio_sample_rate = AUDIO_MAX_SAMPLE_RATE;
   audio_sample_size = audio_sample_size <= 8 ? 8 : 16;
}

int audio_frame_rate(void)
{
   int rate = machine_type == MACHINE_TYPE_PAL ? 50 : 60;
   return half_speed ? rate / 2 : rate;
}

int audio_init(void)
{
   audio_load_settings();
   audio_stream = nullptr;
   audio_stream_buffer = nullptr;
   if (!audio_allegro_active())
      return 0;

   set_mixer_quality(audio_interpolation ? 2 : 1);
   set_volume_per_voice(0);

   if (install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) != 0)
      return 1;
   if (digi_card == DIGI_NONE) {
      remove_sound();
      return 1;
   }
   audio_installed = true;

   if (!gui_active)
      std::printf("Audio initialized: %s (%d kHz).\n\n", digi_driver->name, audio_sample_rate / 1000);

   int length = audio_sample_rate / audio_frame_rate() * audio_frames_per_buffer;
   audio_stream = play_audio_stream(length, audio_sample_size, audio_pseudo_stereo != 0,
                                    audio_sample_rate, 255, 128);
   if (!audio_stream)
      return 2;

   apu_unsigned_output = 1;
   return 0;
}

void audio_exit(void)
{
   if (audio_installed) {
      if (audio_stream)
         stop_audio_stream(audio_stream);
      audio_stream = nullptr;
      audio_stream_buffer = nullptr;
      remove_sound();
      audio_installed = false;
   }

   set_config_int("audio", "enable_output", audio_enable_output);
   set_config_int("audio", "subsystem", audio_subsystem);
   set_config_int("audio", "sample_rate", audio_sample_rate);
   set_config_int("audio", "sample_size", audio_sample_size);
   set_config_int("audio", "pseudo_stereo", audio_pseudo_stereo);
   set_config_int("audio", "interpolation", audio_interpolation);
   set_config_int("audio", "hard_sync", audio_hard_sync);
}

void audio_suspend(void)
{
   if (audio_allegro_active() && audio_stream)
      voice_stop(audio_stream->voice);
}

void audio_resume(void)
{
   if (audio_allegro_active() && audio_stream)
      voice_start(audio_stream->voice);
}

void audio_acquire_buffer(void)
{
   audio_stream_buffer = nullptr;
   if (!audio_allegro_active() || !audio_stream)
      return;
   audio_stream_buffer = get_audio_stream_buffer(audio_stream);
   if (audio_hard_sync) {
      while (!audio_stream_buffer) {
         rest(0);
         audio_stream_buffer = get_audio_stream_buffer(audio_stream);
      }
   }
}

void audio_release_buffer(void)
{
   if (audio_allegro_active() && audio_stream && audio_stream_buffer) {
      free_audio_stream_buffer(audio_stream);
      audio_stream_buffer = nullptr;
   }
   if (audio_enable_output)
      audio_frames_played += audio_frames_per_buffer;
}
