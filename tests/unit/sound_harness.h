// A raw-render rig for the sound core: scripted (stamp, address, value)
// writes are queued at their processor cycle, frame after frame, and the
// rendered samples come back as signed values.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/cpu.h"
#include "sound/apu.h"

struct sound_write {
   int32_t cycle; // processor cycles from the start of the script
   uint16_t address;
   uint8_t value;
};

struct sound_rig {
   apu_context *context = nullptr;
   int frame_cycles = 0;
   int frame = 0;
   int stereo = 0, layout = 3, swap = 0, spatial = 0, dither = 0;
   size_t next = 0;
   std::vector<sound_write> script;
   uint32_t dot_base = 0;

   explicit sound_rig(int rate = 48000, int bits = 16, uint32_t start_dots = 0)
   {
      apu_noise_shift = 0x4000;
      apu_noise_level = 0;
      apu_triangle_position = 0.0f;
      apu_filter_memory = apu_filter_memory_left = apu_filter_memory_right = 0;
      apu_unsigned_output = 0;
      dot_base = start_dots;
      set_dots(0);
      context = apu_new(rate, 60.0f, bits);
      // Line the sample clock up with the start of the script.
      apu_render_mono(nullptr, 0, 0);
      frame_cycles = context->samples_per_frame * apu_rate_cycles(context->cycle_rate);
   }
   ~sound_rig()
   {
      apu_delete(&context);
      apu_unsigned_output = 1;
   }

   void set_dots(int64_t dots)
   {
      cpu_state.cycle_counter = (int32_t)(uint32_t)(dot_base + (uint32_t)dots);
   }

   void write(int32_t cycle, uint16_t address, uint8_t value)
   {
      script.push_back({cycle, address, value});
   }

   // Queues the writes of the next frame, then renders it.
   std::vector<int> render_frame()
   {
      int32_t end = (frame + 1) * frame_cycles;
      while (next < script.size() && script[next].cycle < end) {
         set_dots((int64_t)script[next].cycle * 3);
         apu_queue_write(script[next].address, script[next].value);
         next++;
      }
      set_dots((int64_t)end * 3);
      int samples = context->samples_per_frame;
      int values = samples * (stereo ? 2 : 1);
      std::vector<uint8_t> bytes(values * (context->sample_bits == 16 ? 2 : 1));
      if (stereo)
         apu_render_stereo(bytes.data(), samples, dither, layout, swap, spatial);
      else
         apu_render_mono(bytes.data(), samples, dither);
      frame++;
      std::vector<int> out(values);
      for (int i = 0; i < values; i++) {
         if (context->sample_bits == 16) {
            uint16_t word;
            std::memcpy(&word, &bytes[2 * i], 2);
            out[i] = apu_unsigned_output ? (int)word : (int)(int16_t)word;
         } else {
            out[i] = apu_unsigned_output ? (int)bytes[i] : (int)(int8_t)bytes[i];
         }
      }
      return out;
   }

   std::vector<int> render(int frames)
   {
      std::vector<int> all;
      for (int f = 0; f < frames; f++) {
         std::vector<int> part = render_frame();
         all.insert(all.end(), part.begin(), part.end());
      }
      return all;
   }
};

// Frequency from the rising crossings of a level, over whole periods.
inline double sound_crossing_frequency(const std::vector<int> &samples, double level, int rate,
                                       int stride = 1, int offset = 0)
{
   int first = -1, last = -1, count = 0;
   for (size_t i = offset + stride; i < samples.size(); i += stride) {
      if (samples[i - stride] < level && samples[i] >= level) {
         int index = (int)(i / stride);
         if (first < 0)
            first = index;
         else
            count++;
         last = index;
      }
   }
   if (count == 0)
      return 0.0;
   return (double)count * rate / (double)(last - first);
}
