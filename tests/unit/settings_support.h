// Loading and saving every module's settings, as start-up and shut-down do.
#pragma once

#include "core/input.h"
#include "core/machine.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "video/video.h"

inline void load_all(void)
{
   machine_load_settings();
   input_load_settings();
   audio_load_settings();
   papu_load_settings();
   video_load_settings();
}

inline void save_all(void)
{
   machine_save_settings();
   input_save_settings();
   audio_save_settings();
   papu_save_settings();
   video_save_settings();
}
