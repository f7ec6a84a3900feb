// The NTSC engine. Building the table models the console's signal: each of
// the 64 colours is a luma level and a chroma wave of its hue, sampled four
// times per colour cycle (eight samples for every three pixels) in the three
// phases the colour burst takes on successive rows. For each phase and each
// of the three positions a pixel can take among the samples, the pixel's
// samples alone are decoded back to RGB through a low-pass kernel, rescaled
// from eight samples to seven output pixels and packed: the fourteen entries
// of one position are what that pixel adds to the output pixels it reaches.
// A rendered output pixel is then the sum of the entries of the six input
// pixels that reach it.
#include "video/ntsc_filter.h"

#include <cmath>

namespace {

// 512 in each packed field, so that negative sums stay positive words.
constexpr uint32_t NTSC_BIAS = 0x40100400;
// A one in the lowest bit of each packed field.
constexpr uint32_t NTSC_RGB_BUILDER = 0x200802;

constexpr float NTSC_PI = 3.1415927f;
// The turn of the decoding angle that goes with the standard matrix (-15 degrees).
constexpr float NTSC_STANDARD_HUE_TURN = 0.26179942f;
// Hue angle per colour number (30 degrees).
constexpr float NTSC_HUE_STEP = 0.5235988f;
constexpr float NTSC_TWO_THIRDS = 0.6666667f;
constexpr float NTSC_ONE_THIRD = 0.33333334f;

// Signal levels by luminance level 0 to 3: the low and the high end of the
// wave. Colour number 0 is flat at the high level, 13 flat at the low one.
constexpr float ntsc_low_levels[4] = {-0.12f, 0.0f, 0.31f, 0.72f};
constexpr float ntsc_high_levels[4] = {0.40f, 0.68f, 1.0f, 1.0f};

// Sine and cosine of the burst in the three phases.
constexpr float ntsc_burst[NTSC_PHASES][2] = {{0.0f, 1.0f}, {-0.866025f, -0.5f}, {0.866025f, -0.5f}};

// I then Q for red, green and blue.
constexpr float ntsc_standard_matrix[6] = {0.956f, 0.621f, -0.272f, -0.647f, -1.105f, 1.702f};

enum {
   KERNEL_TAPS = 40,
   KERNEL_CENTRE = 20,
   KERNEL_REACH = 6,
   SAMPLES = 20,          // the composite samples one pixel's kernels are decoded from
   DECODED_FIRST = 6,     // where the decoded samples lie in the row of triples
   TRIPLES = 32,
   RESCALED = 28,         // 4 groups of 8 samples to 7 pixels
   ALIGNMENT_ENTRIES = 14 // entries per sample position of a pixel
};

// Decoding coefficients: [red, green, blue][I, Q].
struct ntsc_matrix {
   float m[3][2];
};

struct ntsc_params {
   float kernel[KERNEL_TAPS];
   float sharpen;
};

// Three component values, as integers 16 times the 8-bit intensity, packed
// into the fields with rounding.
uint32_t ntsc_pack(int red, int green, int blue)
{
   return ((uint32_t)((red + 8) >> 4) << 21) + ((uint32_t)((green + 8) >> 4) << 11) +
          ((uint32_t)((blue + 8) >> 4) << 1);
}

// Limits every field of a biased sum to 0-255.
uint32_t ntsc_clamp(uint32_t raw)
{
   const uint32_t sub = (raw >> 9) & 0x300C03;
   uint32_t clamp = 0x20280A02 - sub;
   raw |= clamp;
   clamp -= sub;
   return raw & clamp;
}

uint16_t ntsc_rgb565(uint32_t raw)
{
   raw = ntsc_clamp(raw);
   return (uint16_t)(((raw >> 13) & 0xF800) | ((raw >> 8) & 0x07E0) | ((raw >> 4) & 0x001F));
}

// The mean of two biased packed values, field by field.
uint32_t ntsc_average(uint32_t p, uint32_t q)
{
   return (p + q - ((p ^ q) & NTSC_RGB_BUILDER)) >> 1;
}

// A Gaussian over 13 taps, each of the four interleaved classes (one per
// sample of the colour cycle) scaled to sum to one half.
void ntsc_make_kernel(float kernel[KERNEL_TAPS])
{
   for (int t = 0; t < KERNEL_TAPS; t++)
      kernel[t] = 0.0f;
   for (int j = -KERNEL_REACH; j <= KERNEL_REACH; j++)
      kernel[KERNEL_CENTRE + j] = std::exp(-0.040625f * (float)(j * j));
   for (int p = 0; p < 4; p++) {
      float sum = 0.0f;
      for (int t = p; t < KERNEL_TAPS; t += 4)
         sum += kernel[t];
      const float scale = 0.5f / sum;
      for (int t = p; t < KERNEL_TAPS; t += 4)
         kernel[t] *= scale;
   }
}

// The fourteen entries of one pixel at sample position `alignment` (0 to 2):
// its four samples are decoded alone, rescaled 8 to 7, sharpened and packed.
void ntsc_gen_kernel(const ntsc_params &params, int alignment, const float pattern[4], const ntsc_matrix &m,
                     uint32_t out[ALIGNMENT_ENTRIES])
{
   float s[SAMPLES] = {};
   const int first = 6 + 2 * alignment;
   for (int t = 0; t < 4; t++)
      s[first + t] = pattern[t];

   int32_t triples[TRIPLES][3] = {};
   for (int n = 0; n < SAMPLES; n++) {
      // Chroma from the even and from the odd samples (first is even).
      float a = 0.0f, b = 0.0f;
      for (int t = 0; t < 4; t += 2) {
         a += params.kernel[KERNEL_CENTRE + n - (first + t)] * s[first + t];
         b += params.kernel[KERNEL_CENTRE + n - (first + t + 1)] * s[first + t + 1];
      }
      float luma;
      switch (n % 4) {
      case 0: luma = a - s[n]; break;
      case 1: luma = b - s[n]; break;
      case 2: luma = s[n] - a; break;
      default: luma = s[n] - b; break;
      }
      for (int ch = 0; ch < 3; ch++)
         triples[DECODED_FIRST + n][ch] = (int16_t)(int)(m.m[ch][0] * a + luma + m.m[ch][1] * b);
   }

   int32_t rescaled[RESCALED][3];
   for (int g = 0; g < 4; g++)
      for (int t = 0; t < 7; t++)
         for (int ch = 0; ch < 3; ch++)
            rescaled[7 * g + t][ch] =
               (triples[8 * g + t][ch] * 8192 * (7 - t) + triples[8 * g + t + 1][ch] * 8192 * (t + 1)) >> 16;

   // Sharpening in 32-bit arithmetic that wraps; with no sharpening u is
   // 65536 and v 0, and nothing changes.
   const uint32_t u = (uint32_t)(int32_t)(params.sharpen * 65536.0f);
   const uint32_t v = (uint32_t)((int32_t)(u - 65536) >> 1);
   int32_t sharp[RESCALED][3];
   for (int j = 0; j < RESCALED; j++)
      for (int ch = 0; ch < 3; ch++)
         sharp[j][ch] = rescaled[j][ch];
   for (int j = 1; j < RESCALED - 1; j++)
      for (int ch = 0; ch < 3; ch++)
         sharp[j][ch] = (int32_t)((uint32_t)rescaled[j][ch] * u - (uint32_t)rescaled[j - 1][ch] * v -
                                  (uint32_t)rescaled[j + 1][ch] * v) >>
                        16;

   for (int e = 0; e < ALIGNMENT_ENTRIES; e++) {
      const int32_t *p = sharp[5 + 2 * alignment + e];
      out[e] = ntsc_pack(p[0], p[1], p[2]);
   }
}

// The low and high signal levels of colour n.
void ntsc_levels(int n, float *low, float *high)
{
   const int hue = n & 15, level = (n >> 4) & 3;
   *low = ntsc_low_levels[level];
   *high = ntsc_high_levels[level];
   if (hue == 0)
      *low = *high;
   else if (hue == 13)
      *high = *low;
   else if (hue >= 14)
      *low = *high = 0.0f;
}

// The three phases' entries of one colour, made equal pairwise-averaged so
// that successive fields show the same picture.
void ntsc_merge_fields(uint32_t *kernels)
{
   for (int e = 0; e < NTSC_ENTRIES; e++) {
      const uint32_t x = kernels[e] + NTSC_BIAS;
      const uint32_t y = kernels[NTSC_ENTRIES + e] + NTSC_BIAS;
      const uint32_t z = kernels[2 * NTSC_ENTRIES + e] + NTSC_BIAS;
      kernels[e] = ntsc_average(x, y) - NTSC_BIAS;
      kernels[NTSC_ENTRIES + e] = ntsc_average(y, z) - NTSC_BIAS;
      kernels[2 * NTSC_ENTRIES + e] = ntsc_average(z, x) - NTSC_BIAS;
   }
}

// Entries 0 to 6 of one phase made such that a flat area of the colour adds
// up to exactly its plain colour: each is the plain colour (with the bias)
// less the five other entries that the blit adds to it.
void ntsc_correct_flat(uint32_t *k, uint32_t flat)
{
   for (int i = 0; i < 7; i++)
      k[i] = flat + NTSC_BIAS - k[14 + (i + 12) % 14] - k[28 + (i + 10) % 14] - k[7 + i] - k[19 + i] - k[31 + i];
}

void ntsc_build(ntsc_filter *table, const ntsc_setup *setup, int colors)
{
   const float luma_offset = 1638.4f * setup->brightness;
   const float luma_scale = 4096.0f + 1638.4f * setup->contrast;
   const float warping = setup->hue_warping;
   ntsc_params params;
   params.sharpen = setup->sharpness >= 0.0f ? 1.0f + setup->sharpness : 1.0f + 0.5f * setup->sharpness;
   ntsc_make_kernel(params.kernel);

   float angle = NTSC_PI * setup->hue;
   const float *decoder = setup->decoder_matrix;
   if (!decoder) {
      decoder = ntsc_standard_matrix;
      angle -= NTSC_STANDARD_HUE_TURN;
   }
   const float sat = setup->saturation >= 0.0f ? 1.0f + 0.41f * setup->saturation : 1.0f + setup->saturation;
   const float s = std::sin(angle), c = std::cos(angle);
   ntsc_matrix m;
   for (int ch = 0; ch < 3; ch++) {
      const float i = decoder[2 * ch], q = decoder[2 * ch + 1];
      m.m[ch][0] = i * c * sat - q * s * sat;
      m.m[ch][1] = i * s * sat + q * c * sat;
   }

   for (int n = 0; n < colors; n++) {
      float low, high;
      ntsc_levels(n, &low, &high);
      const float y = (low + high) / 2.0f;
      const float amplitude = (high - low) * 2048.0f;
      const float hue_angle = (float)((n & 15) - 3) * NTSC_HUE_STEP;
      float i = std::sin(hue_angle) * amplitude;
      float q = std::cos(hue_angle) * amplitude;

      if (warping != 0.0f) {
         const float a = q * s + i * c, b = q * c - i * s;
         if (a * b <= 0.0f && b != 0.0f) {
            const float f = warping / (a * a + b * b) * a * b;
            const float a2 = a - a * f, b2 = b + b * f;
            i = c * a2 - s * b2;
            q = c * b2 + s * a2;
         }
      }

      const float luma = y * luma_scale + luma_offset;
      const uint32_t flat = ntsc_pack((int)(i * m.m[0][0] + luma + q * m.m[0][1]),
                                      (int)(i * m.m[1][0] + luma + q * m.m[1][1]),
                                      (int)(i * m.m[2][0] + luma + q * m.m[2][1]));
      if (setup->palette_out) {
         const uint32_t plain = ntsc_clamp(flat + NTSC_BIAS);
         setup->palette_out[3 * n] = (unsigned char)(plain >> 21);
         setup->palette_out[3 * n + 1] = (unsigned char)(plain >> 11);
         setup->palette_out[3 * n + 2] = (unsigned char)(plain >> 1);
      }
      if (!table)
         continue;

      uint32_t *kernels = table->table + n * NTSC_COLOR_STRIDE;
      for (int k = 0; k < NTSC_PHASES; k++) {
         const float sk = ntsc_burst[k][0], ck = ntsc_burst[k][1];
         const float ik = i * ck - q * sk, qk = i * sk + q * ck;
         ntsc_matrix turned;
         for (int ch = 0; ch < 3; ch++) {
            const float mi = m.m[ch][0], mq = m.m[ch][1];
            turned.m[ch][0] = mi * ck - mq * sk;
            turned.m[ch][1] = mi * sk + mq * ck;
         }
         const float patterns[3][4] = {
            {luma + ik, luma + qk, (ik - luma) * NTSC_TWO_THIRDS, 0.0f},
            {(ik - luma) * NTSC_ONE_THIRD, qk - luma, luma + ik, (luma + qk) * NTSC_ONE_THIRD},
            {0.0f, (luma + qk) * NTSC_TWO_THIRDS, ik - luma, qk - luma},
         };
         for (int a = 0; a < 3; a++)
            ntsc_gen_kernel(params, a, patterns[a], turned, kernels + k * NTSC_ENTRIES + a * ALIGNMENT_ENTRIES);
      }
      if (setup->merge_fields)
         ntsc_merge_fields(kernels);
      for (int k = 0; k < NTSC_PHASES; k++)
         ntsc_correct_flat(kernels + k * NTSC_ENTRIES, flat);
   }
}

// Output pixel x (0 to 6) of a chunk: the current kernels k0 to k2 and the
// previous ones x0 to x2, each entry taken where that pixel reaches x.
template <int X>
uint16_t ntsc_output(const uint32_t *k0, const uint32_t *k1, const uint32_t *k2, const uint32_t *x0,
                     const uint32_t *x1, const uint32_t *x2)
{
   return ntsc_rgb565(k0[X] + k1[(X + 12) % 7 + 14] + k2[(X + 10) % 7 + 28] + x0[(X + 7) % 14] +
                      x1[(X + 5) % 7 + 21] + x2[(X + 3) % 7 + 35]);
}

} // namespace

void ntsc_init(ntsc_filter *table, const ntsc_setup *setup)
{
   ntsc_build(table, setup, NTSC_COLORS);
}

void ntsc_blit(const ntsc_filter *table, const unsigned char *input, long in_row_width, int burst_phase,
               int out_width, int out_height, void *rgb_out, long out_pitch)
{
   const int chunks = out_width / NTSC_OUT_CHUNK;
   unsigned char *out_row = (unsigned char *)rgb_out;
   for (int row = 0; row < out_height; row++) {
      const uint32_t *phase = table->table + burst_phase * NTSC_ENTRIES;
      auto kernel = [phase](int color) { return phase + (color & 63) * NTSC_COLOR_STRIDE; };
      const uint32_t *black = kernel(NTSC_BLACK);
      const unsigned char *in = input;
      const uint32_t *k0 = black, *k1 = black, *k2 = kernel(*in++);
      const uint32_t *x0, *x1 = black, *x2 = black;
      uint16_t *out = (uint16_t *)out_row;
      for (int chunk = 0; chunk < chunks; chunk++, out += NTSC_OUT_CHUNK) {
         const bool last = chunk == chunks - 1;
         const uint32_t *p0 = last ? black : kernel(in[0]);
         const uint32_t *p1 = last ? black : kernel(in[1]);
         const uint32_t *p2 = last ? black : kernel(in[2]);
         if (!last)
            in += NTSC_IN_CHUNK;
         x0 = k0;
         k0 = p0;
         out[0] = ntsc_output<0>(k0, k1, k2, x0, x1, x2);
         out[1] = ntsc_output<1>(k0, k1, k2, x0, x1, x2);
         x1 = k1;
         k1 = p1;
         out[2] = ntsc_output<2>(k0, k1, k2, x0, x1, x2);
         out[3] = ntsc_output<3>(k0, k1, k2, x0, x1, x2);
         x2 = k2;
         k2 = p2;
         out[4] = ntsc_output<4>(k0, k1, k2, x0, x1, x2);
         out[5] = ntsc_output<5>(k0, k1, k2, x0, x1, x2);
         out[6] = ntsc_output<6>(k0, k1, k2, x0, x1, x2);
      }
      burst_phase = (burst_phase + 1) % NTSC_PHASES;
      input += in_row_width;
      out_row += out_pitch;
   }
}
