// The audio stream to the host: Allegro's digital sound driver and one
// stream sized to one emulated frame.
#include "sound/audio.h"

#include <cstdio>

#include "core/config.h"
#include "core/machine.h"
#include "core/quit.h"
#include "gui/gui.h"
#include "sound/apu.h"
#include "sound/papu.h"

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

bool audio_stream_open(void) { return audio_allegro_active() && audio_stream; }

// ---------------------------------------------------------------- settings

// Two keys of the section are easily confused: "interpolation" is the
// mixer's quality, "interpolate" the sound glue's anti-alias power.
static const char AUDIO_KEY_MIXER_QUALITY[] = "interpolation";
static const char AUDIO_KEY_ANTI_ALIAS[] = "interpolate";

// How a key's number is checked: brought into low..high, or taken only
// when it is one of low..high (the fallback otherwise).
enum audio_check { AUDIO_CLAMP, AUDIO_CHOICE };

struct audio_setting {
   const char *key;
   int *value;
   int fallback;
   audio_check check;
   int low, high;
};

// Every key of the [audio] section, in the order they are written back: the
// sound glue's five, then the output's seven.
static const audio_setting audio_settings[] = {
   {"filter_list", &papu_filter_list, 0, AUDIO_CHOICE, 0, PAPU_FILTER_ALL},
   {"swap_channels", &papu_swap_channels, 0, AUDIO_CHOICE, 0, 1},
   {AUDIO_KEY_ANTI_ALIAS, &papu_anti_alias, 0, AUDIO_CLAMP, 0, PAPU_MAX_ANTI_ALIAS},
   {"spatial_stereo", &papu_spatial_stereo, 0, AUDIO_CLAMP, 0, PAPU_MAX_SPATIAL},
   {"dithering", &papu_dithering, 0, AUDIO_CHOICE, 0, 1},
   {"enable_output", &audio_enable_output, 1, AUDIO_CHOICE, 0, 1},
   {"subsystem", &audio_subsystem, AUDIO_SUBSYSTEM_ALLEGRO, AUDIO_CHOICE, AUDIO_SUBSYSTEM_NONE, AUDIO_SUBSYSTEM_OPENAL},
   {"sample_rate", &audio_sample_rate, 48000, AUDIO_CLAMP, AUDIO_MIN_SAMPLE_RATE, AUDIO_MAX_SAMPLE_RATE},
   {"sample_size", &audio_sample_size, 16, AUDIO_CLAMP, 8, 16},
   {"pseudo_stereo", &audio_pseudo_stereo, AUDIO_STEREO, AUDIO_CHOICE, AUDIO_MONO, AUDIO_STEREO_MIX},
   {AUDIO_KEY_MIXER_QUALITY, &audio_interpolation, 1, AUDIO_CHOICE, 0, 1},
   {"hard_sync", &audio_hard_sync, 0, AUDIO_CHOICE, 0, 1},
};

void audio_load_settings(void)
{
   for (const audio_setting &s : audio_settings)
      *s.value = s.check == AUDIO_CLAMP ? config_get_clamped("audio", s.key, s.fallback, s.low, s.high)
                                        : config_get_choice("audio", s.key, s.fallback, s.low, s.high);
   // The renderer knows two sample sizes: anything between is the larger.
   audio_sample_size = audio_sample_size <= 8 ? 8 : 16;
}

void audio_save_settings(void)
{
   for (const audio_setting &setting : audio_settings)
      set_config_int("audio", setting.key, *setting.value);
}

int audio_driver_setting(void)
{
   return get_config_id("sound", "digi_card", DIGI_AUTODETECT);
}

// Each call into Allegro's sound output is marked for the watchdog: it never
// returns once the sound server stops answering.
int audio_init(void)
{
   const quit_sound_call call;
   audio_load_settings();
   audio_stream = nullptr;
   audio_stream_buffer = nullptr;
   if (!audio_allegro_active())
      return 0;

   set_mixer_quality(audio_interpolation ? 2 : 1);
   set_volume_per_voice(0);

   if (install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) != 0)
      return AUDIO_ERROR_DRIVER;
   if (digi_card == DIGI_NONE) {
      remove_sound();
      return AUDIO_ERROR_DRIVER;
   }
   audio_installed = true;

   if (!gui_active)
      std::printf("Audio initialized: %s (%d kHz).\n\n", digi_driver->name, audio_sample_rate / 1000);

   int length = audio_sample_rate / machine_frame_rate() * audio_frames_per_buffer;
   audio_stream = play_audio_stream(length, audio_sample_size, audio_pseudo_stereo != 0,
                                    audio_sample_rate, 255, 128);
   if (!audio_stream)
      return AUDIO_ERROR_STREAM;

   apu_unsigned_output = 1;
   return 0;
}

void audio_exit(void)
{
   const quit_sound_call call;
   if (audio_installed) {
      if (audio_stream)
         stop_audio_stream(audio_stream);
      audio_stream = nullptr;
      audio_stream_buffer = nullptr;
      remove_sound();
      audio_installed = false;
   }

   audio_save_settings();
}

void audio_suspend(void)
{
   const quit_sound_call call;
   if (audio_stream_open())
      voice_stop(audio_stream->voice);
}

void audio_resume(void)
{
   const quit_sound_call call;
   if (audio_stream_open())
      voice_start(audio_stream->voice);
}

bool audio_buffer_free(void)
{
   const quit_sound_call call;
   if (!audio_stream_open())
      return false;
   if (!audio_stream_buffer)
      audio_stream_buffer = get_audio_stream_buffer(audio_stream);
   return audio_stream_buffer != nullptr;
}

int audio_buffers_per_half(void) { return audio_stream_open() ? audio_stream->bufcount : 0; }

bool audio_buffer_begins_half(void)
{
   return audio_stream_open() && audio_stream->bufnum % audio_stream->bufcount == 0;
}

void audio_acquire_buffer(void)
{
   const quit_sound_call call;
   if (!audio_stream_open()) {
      audio_stream_buffer = nullptr;
      return;
   }
   // Hard sync waits as long as the device takes, but not past a request to
   // end the program: the frame then goes on without its sound.
   while (!audio_buffer_free() && audio_hard_sync && !quit_requested())
      rest(0);
}

void audio_release_buffer(void)
{
   const quit_sound_call call;
   if (audio_stream_open() && audio_stream_buffer) {
      free_audio_stream_buffer(audio_stream);
      audio_stream_buffer = nullptr;
   }
   if (audio_enable_output)
      audio_frames_played += audio_frames_per_buffer;
}
