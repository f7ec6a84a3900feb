// Breaks in a recording of the program's sound: a WAV file of 16-bit
// samples (as parecord writes it), read from its left channel. The span
// looked at starts SKIP seconds after the sound begins and ends half a
// second before it stops (the voice loops its last buffers while the
// program shuts down). The waveform's periods run between its rising
// crossings of the level halfway between its lowest and highest sample; a
// crossing counts once the wave has gone a tenth of its swing past that
// level, so that the steps of a square and a triangle played together make
// one crossing a period.
//   sound_breaks tone FILE SKIP
//      a steady tone: prints "span S s, N periods, median M, J jumps" and the
//      time of each jump, a period more than 2 samples off the median.
//   sound_breaks steps FILE SKIP PERIOD...
//      notes that follow each other in a cycle, given by their periods in
//      samples: a period within 2 samples of one of them belongs to that
//      note, and three or more in a row make a heard note. Prints
//      "span S s, N notes, B breaks" and the time of each break, a note
//      that is neither the one heard before nor the next in the cycle (a
//      buffer dropped or played twice).
// Exits 0 after printing, 1 when the file cannot be read or holds too
// little sound.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const double TOLERANCE = 2.0;
const int MIN_RUN = 3;
const int SILENCE = 512;

struct recording {
   int rate = 0;
   std::vector<int> left;
};

uint32_t little_endian(const unsigned char *p, int bytes)
{
   uint32_t value = 0;
   for (int i = bytes - 1; i >= 0; i--)
      value = value << 8 | p[i];
   return value;
}

// Reads the "fmt " and "data" chunks; the data runs to the end of the file
// whatever its chunk says (a recording that was stopped may not have
// written its final size).
bool read_wav(const char *path, recording *out)
{
   FILE *file = std::fopen(path, "rb");
   if (!file)
      return false;
   std::vector<unsigned char> bytes;
   unsigned char block[65536];
   size_t got;
   while ((got = std::fread(block, 1, sizeof block, file)) > 0)
      bytes.insert(bytes.end(), block, block + got);
   std::fclose(file);
   if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVE", 4))
      return false;
   int channels = 0, bits = 0;
   for (size_t at = 12; at + 8 <= bytes.size();) {
      const unsigned char *chunk = bytes.data() + at;
      const uint32_t size = little_endian(chunk + 4, 4);
      if (!std::memcmp(chunk, "fmt ", 4) && at + 8 + 16 <= bytes.size()) {
         channels = (int)little_endian(chunk + 10, 2);
         out->rate = (int)little_endian(chunk + 12, 4);
         bits = (int)little_endian(chunk + 22, 2);
      } else if (!std::memcmp(chunk, "data", 4)) {
         if (bits != 16 || channels < 1)
            return false;
         const size_t frame = 2 * (size_t)channels;
         for (size_t p = at + 8; p + frame <= bytes.size(); p += frame)
            out->left.push_back((int16_t)little_endian(bytes.data() + p, 2));
         return out->rate > 0;
      }
      at += 8 + size + (size & 1);
   }
   return false;
}

struct span {
   size_t begin = 0, end = 0;
};

// From SKIP seconds after the first sound to half a second before the last.
bool sounding_span(const recording &r, double skip, span *out)
{
   size_t first = 0, last = r.left.size();
   while (first < r.left.size() && std::abs(r.left[first]) < SILENCE)
      first++;
   while (last > first && std::abs(r.left[last - 1]) < SILENCE)
      last--;
   out->begin = first + (size_t)(skip * r.rate);
   const size_t tail = (size_t)r.rate / 2;
   out->end = last > tail ? last - tail : 0;
   return out->end > out->begin + (size_t)r.rate;
}

// The rising crossings of the middle level, at sub-sample precision.
std::vector<double> rising_crossings(const recording &r, const span &s)
{
   const auto [low, high] = std::minmax_element(r.left.begin() + (long)s.begin, r.left.begin() + (long)s.end);
   const double middle = (*low + *high) / 2.0, hysteresis = (*high - *low) / 10.0;
   std::vector<double> crossings;
   bool below = r.left[s.begin] < middle;
   double last_up = -1;
   for (size_t i = s.begin + 1; i < s.end; i++) {
      const double a = r.left[i - 1], b = r.left[i];
      if (a < middle && b >= middle)
         last_up = (double)(i - 1) + (middle - a) / (b - a);
      if (below && b > middle + hysteresis) {
         below = false;
         if (last_up >= 0)
            crossings.push_back(last_up);
      } else if (!below && b < middle - hysteresis) {
         below = true;
      }
   }
   return crossings;
}

double median(std::vector<double> values)
{
   std::sort(values.begin(), values.end());
   return values.empty() ? 0 : values[values.size() / 2];
}

int check_tone(const recording &r, const span &s)
{
   const std::vector<double> at = rising_crossings(r, s);
   std::vector<double> periods;
   for (size_t i = 1; i < at.size(); i++)
      periods.push_back(at[i] - at[i - 1]);
   const double middle = median(periods);
   std::vector<double> jumps;
   for (size_t i = 0; i < periods.size(); i++)
      if (std::fabs(periods[i] - middle) > TOLERANCE)
         jumps.push_back(at[i] / r.rate);
   std::printf("span %.2f s, %zu periods, median %.2f, %zu jumps\n", (double)(s.end - s.begin) / r.rate,
               periods.size(), middle, jumps.size());
   for (double t : jumps)
      std::printf("jump at %.3f s\n", t);
   return 0;
}

// The note a period belongs to, or -1.
int note_of(double period, const std::vector<double> &notes)
{
   for (size_t n = 0; n < notes.size(); n++)
      if (std::fabs(period - notes[n]) <= TOLERANCE)
         return (int)n;
   return -1;
}

int check_steps(const recording &r, const span &s, const std::vector<double> &notes)
{
   const std::vector<double> at = rising_crossings(r, s);
   struct heard { int note; double time; };
   std::vector<heard> heard_notes;
   int run_note = -1, run = 0;
   for (size_t i = 1; i < at.size(); i++) {
      const int note = note_of(at[i] - at[i - 1], notes);
      run = note == run_note ? run + 1 : 1;
      run_note = note;
      if (note >= 0 && run == MIN_RUN && (heard_notes.empty() || heard_notes.back().note != note))
         heard_notes.push_back({note, at[i] / r.rate});
   }
   std::vector<double> breaks;
   for (size_t i = 1; i < heard_notes.size(); i++)
      if (heard_notes[i].note != (heard_notes[i - 1].note + 1) % (int)notes.size())
         breaks.push_back(heard_notes[i].time);
   std::printf("span %.2f s, %zu notes, %zu breaks\n", (double)(s.end - s.begin) / r.rate, heard_notes.size(),
               breaks.size());
   for (double t : breaks)
      std::printf("break at %.3f s\n", t);
   return 0;
}

} // namespace

int main(int argc, char *argv[])
{
   const bool tone = argc == 4 && !std::strcmp(argv[1], "tone");
   const bool steps = argc >= 6 && !std::strcmp(argv[1], "steps");
   if (!tone && !steps) {
      std::fprintf(stderr, "usage: sound_breaks tone FILE SKIP | sound_breaks steps FILE SKIP PERIOD PERIOD...\n");
      return 2;
   }
   recording r;
   if (!read_wav(argv[2], &r)) {
      std::fprintf(stderr, "sound_breaks: cannot read %s as 16-bit WAV\n", argv[2]);
      return 1;
   }
   span s;
   if (!sounding_span(r, std::atof(argv[3]), &s)) {
      std::fprintf(stderr, "sound_breaks: %s holds less than a second of sound to look at\n", argv[2]);
      return 1;
   }
   if (tone)
      return check_tone(r, s);
   std::vector<double> notes;
   for (int i = 4; i < argc; i++)
      notes.push_back(std::atof(argv[i]));
   return check_steps(r, s, notes);
}
