// The strongest frequency of a raw sound dump (headerless unsigned samples
// in host byte order, left and right interleaved in stereo), from the left
// channel, after the first quarter second:
//   dump_pitch FILE RATE BITS CHANNELS
// prints "peak FREQUENCY Hz over SAMPLES samples".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../../unit/sound_harness.h"

int main(int argc, char *argv[])
{
   if (argc != 5) {
      std::fprintf(stderr, "usage: dump_pitch FILE RATE BITS CHANNELS\n");
      return 2;
   }
   const int rate = std::atoi(argv[2]), bits = std::atoi(argv[3]), channels = std::atoi(argv[4]);
   FILE *file = std::fopen(argv[1], "rb");
   if (!file || rate <= 0 || (bits != 8 && bits != 16) || channels < 1) {
      std::fprintf(stderr, "dump_pitch: cannot read %s\n", argv[1]);
      return 1;
   }
   const int bytes = bits / 8;
   std::vector<uint8_t> frame(bytes * channels);
   std::vector<int> samples;
   while (std::fread(frame.data(), 1, frame.size(), file) == frame.size()) {
      if (bytes == 2) {
         uint16_t word;
         std::memcpy(&word, frame.data(), 2);
         samples.push_back((int)word - 0x8000);
      } else {
         samples.push_back((int)frame[0] - 0x80);
      }
   }
   std::fclose(file);
   const size_t skip = (size_t)rate / 4;
   if (samples.size() <= skip) {
      std::fprintf(stderr, "dump_pitch: %zu samples are too few\n", samples.size());
      return 1;
   }
   samples.erase(samples.begin(), samples.begin() + (long)skip);
   std::printf("peak %.2f Hz over %zu samples\n", sound_peak_frequency(samples, rate), samples.size());
   return 0;
}
