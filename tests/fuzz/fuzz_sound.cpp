// The sound unit driven by register writes: the expansion chip that the
// chip mask selects (any of the six, or none) and the console's channels,
// rendered frame by frame through the glue at the output format, the
// anti-aliasing, the stereo layout and the filters the input chooses, which
// may change between frames under the running chips.
#include <allegro.h>

#include "core/machine.h"
#include "sound/apu.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "support.h"

namespace {

// Frames rendered per input at most, and samples (at the rate the
// anti-aliasing gives: at 96,000 a second and its most anti-aliasing a
// frame takes 25,600), so that every input stays quick. The first frame is
// rendered whatever its length; a later one only within the samples left.
const int FUZZ_SOUND_MAX_FRAMES = 48;
const int FUZZ_SOUND_MAX_SAMPLES = 8192;

void apply_settings(uint8_t settings)
{
   static const int rates[8] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};
   audio_sample_rate = rates[settings & 7];
   papu_anti_alias = ((settings >> 3) & 7) % 5;
   audio_sample_size = settings & 0x40 ? 8 : 16;
   papu_reinit();
}

void apply_layout(uint8_t layout)
{
   audio_pseudo_stereo = audio_pseudo_stereo ? (layout & 3) + 1 : 0;
   papu_spatial_stereo = (layout >> 2) & 3;
   papu_set_filter_list(layout >> 4);
}

// Renders a frame when it is the input's first or fits in the samples
// left; false when it does not.
bool render_frame(int &rendered)
{
   if (rendered > 0 && rendered + papu_samples_per_frame > FUZZ_SOUND_MAX_SAMPLES)
      return false;
   papu_process();
   rendered += papu_samples_per_frame > 0 ? papu_samples_per_frame : 1;
   return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool started = false;
   if (!started) {
      started = true;
      fuzz_start_allegro();
      set_config_string("audio", "enable_output", "1");
      audio_load_settings();
      audio_subsystem = AUDIO_SUBSYSTEM_NONE;
      machine_type = MACHINE_TYPE_NTSC;
      if (papu_init() != 0)
         return 0;
   }
   if (size < 3 || !papu_core)
      return 0;
   audio_enable_output = 1;
   audio_pseudo_stereo = data[1] & 0x80;
   apply_layout(data[2]);
   apply_settings(data[1]);
   papu_reset();
   papu_set_exsound(data[0]);

   int frames = 0, rendered = 0;
   for (size_t i = 3; i + 3 <= size && frames < FUZZ_SOUND_MAX_FRAMES; i += 3) {
      const uint8_t op = data[i] & 7, a = data[i + 1], b = data[i + 2];
      if (op < FUZZ_SOUND_CONSOLE) {
         papu_write_exsound(fuzz_sound_address(a), b);
      } else if (op == FUZZ_SOUND_CONSOLE) {
         papu_write((uint16_t)(0x4000 + a % 0x16), b);
      } else if (op == FUZZ_SOUND_WAIT) {
         fuzz_pass_dots(a * 256 + b);
      } else {
         fuzz_pass_dots(FUZZ_NTSC_FRAME_DOTS);
         if (!render_frame(rendered))
            return 0;
         frames++;
         if (b & 1)
            papu_set_exsound(a);
         if (b & 2)
            apply_settings(a);
      }
   }
   // The writes after the last frame, and what they queued.
   if (render_frame(rendered))
      render_frame(rendered);
   return 0;
}
