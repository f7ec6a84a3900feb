// A raw-render rig for the sound core: scripted (stamp, address, value)
// writes are queued at their processor cycle, frame after frame, and the
// rendered samples come back as signed values.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/cpu.h"
#include "sound/apu.h"

// Entries must be added in cycle order: the rig walks the script once, and a late entry holds back
// those behind it.
struct sound_write {
   int32_t cycle; // processor cycles from the start of the script
   uint16_t address;
   uint8_t value;
};

// Works through the sound core's globals and the processor's cycle counter, so two rigs can't be
// used side by side.
struct sound_rig {
   apu_context *context = nullptr;
   int frame_cycles = 0;
   int frame = 0;
   int stereo = 0, layout = 3, swap = 0, spatial = 0, dither = 0;
   size_t next = 0;
   std::vector<sound_write> script;
   uint32_t dot_base = 0;

   // The noise, triangle and filter state lives outside the context and would carry over from an
   // earlier rig. start_dots lets the counter begin anywhere, for instance just before it wraps.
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
      // Goes back to unsigned output, whatever was set before the rig.
      apu_unsigned_output = 1;
   }

   void set_dots(int64_t dots)
   {
      // Adding as unsigned lets the counter wrap without signed overflow: a base of 0xFFFFFFFF
      // plus 3 gives 2.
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
      // A write stamped exactly at the end belongs to the next frame.
      while (next < script.size() && script[next].cycle < end) {
         // The queue takes its stamp from the counter, so this must come before the write. There
         // are three dots to a cycle: cycle 100 is dot 300.
         set_dots((int64_t)script[next].cycle * 3);
         apu_queue_write(script[next].address, script[next].value);
         next++;
      }
      // Moves the clock to the frame's end before rendering, past every write just queued.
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
            // Signed output needs the narrowing cast: 0xFFFF becomes -1, not 65535.
            out[i] = apu_unsigned_output ? (int)word : (int)(int16_t)word;
         } else {
            out[i] = apu_unsigned_output ? (int)bytes[i] : (int)(int8_t)bytes[i];
         }
      }
      return out;
   }

   std::vector<int> render(int frames)
   {
      // Stereo frames stay interleaved, so a reader needs a stride of 2.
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
   // Starting one stride in keeps the look back inside the data. Stride 2 with offset 1 reads the
   // second channel.
   for (size_t i = offset + stride; i < samples.size(); i += stride) {
      if (samples[i - stride] < level && samples[i] >= level) {
         int index = (int)(i / stride);
         // The first crossing only opens the span, so count holds whole periods. Crossings at 10,
         // 110 and 210 give 2 * 48000 / 200 = 480 Hz.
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

// The strongest frequency of the samples by an FFT of the largest power of
// two of them (Hann window, peak refined between its neighbouring bins).
inline double sound_peak_frequency(const std::vector<int> &samples, int rate)
{
   size_t n = 1;
   // 2400 samples, for example, use the first 2048; the rest are ignored.
   while (n * 2 <= samples.size() && n < 65536)
      n *= 2;
   if (n < 4)
      return 0.0;
   const double pi = 3.14159265358979323846;
   // Without removing the mean, a constant offset would leak through the window into the lowest
   // bins and could win the peak search.
   double mean = 0;
   for (size_t i = 0; i < n; i++)
      mean += samples[i];
   mean /= (double)n;
   std::vector<std::complex<double>> x(n);
   for (size_t i = 0; i < n; i++)
      x[i] = (samples[i] - mean) * (0.5 - 0.5 * std::cos(2 * pi * (double)i / (double)n));
   // Reorders the input by reversed index bits, as the in-place passes below need; with n = 8, 1
   // trades with 4. The i < j test keeps a pair from being swapped back.
   for (size_t i = 1, j = 0; i < n; i++) {
      size_t bit = n >> 1;
      for (; j & bit; bit >>= 1)
         j ^= bit;
      j ^= bit;
      if (i < j)
         std::swap(x[i], x[j]);
   }
   for (size_t length = 2; length <= n; length <<= 1) {
      std::complex<double> unit = std::polar(1.0, -2 * pi / (double)length);
      for (size_t start = 0; start < n; start += length) {
         std::complex<double> w = 1;
         for (size_t k = 0; k < length / 2; k++) {
            std::complex<double> a = x[start + k], b = x[start + k + length / 2] * w;
            x[start + k] = a + b;
            x[start + k + length / 2] = a - b;
            w *= unit;
         }
      }
   }
   // Bin 0 is skipped, and the bins from n / 2 up only mirror the lower ones for real input.
   size_t peak = 1;
   for (size_t k = 2; k < n / 2; k++)
      if (std::abs(x[k]) > std::abs(x[peak]))
         peak = k;
   double shift = 0;
   if (peak + 1 < n / 2) {
      // Fits a parabola through three log magnitudes. Values 1, 3, 2 shift the peak by 0.5 * -1 /
      // -3, about 0.17 bin towards the larger neighbour. The 1e-9 keeps the log finite on silence.
      double a = std::log(std::abs(x[peak - 1]) + 1e-9), b = std::log(std::abs(x[peak]) + 1e-9),
             c = std::log(std::abs(x[peak + 1]) + 1e-9);
      if (a - 2 * b + c != 0)
         shift = 0.5 * (a - c) / (a - 2 * b + c);
   }
   return ((double)peak + shift) * rate / (double)n;
}
