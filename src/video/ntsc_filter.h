// The NTSC composite-video engine: the console's 64 colours as a table of
// precomputed partial pictures, and rows of colour numbers rendered through
// it, seven RGB565 output pixels for every three input pixels, so that
// colours bleed into their neighbours and fine patterns fringe as on a
// television.
//
// The table holds packed colours: three 10-bit fields in one 32-bit word,
// red in bits 21-30, green in 11-20 and blue in 1-10, each 0-255 for the
// colour's intensity with room for the overflow and the negative values that
// sums produce. All floating-point work happens when the table is built;
// a rendered output pixel is six table words added, clamped and repacked.
#pragma once

#include <cstdint>

struct ntsc_setup {
   float hue;         // turns the decoding angle by hue x pi
   float saturation;  // colour amplitude: 1 + 0.41 x saturation, 1 + saturation below 0
   float contrast;    // luma scale: 4096 + 1638.4 x contrast
   float brightness;  // luma offset: 1638.4 x brightness
   float sharpness;   // 1 + sharpness, 1 + 0.5 x sharpness below 0
   float hue_warping; // 0: none; otherwise bends the hues
   int merge_fields;  // non-zero: the three burst phases averaged, so fields do not flicker
   // YIQ-to-RGB matrix (I then Q for red, green, blue); null: the standard
   // NTSC one, with the decoding angle turned a further -15 degrees.
   const float *decoder_matrix;
   // When given, receives the plain colour of each table colour, 3 bytes each.
   unsigned char *palette_out;
};

enum {
   NTSC_COLORS = 64,
   NTSC_PHASES = 3,
   NTSC_ENTRIES = 42,     // packed values per colour and burst phase
   NTSC_COLOR_STRIDE = 128,
   NTSC_BLACK = 0x0F,     // the colour of every row's border
   NTSC_IN_CHUNK = 3,     // input pixels per chunk
   NTSC_OUT_CHUNK = 7     // output pixels per chunk
};

// Entry e of colour c in burst phase k is table[c * 128 + k * 42 + e].
struct ntsc_filter {
   uint32_t table[NTSC_COLORS * NTSC_COLOR_STRIDE];
};

// Builds the table for the setup (table may be null when only palette_out
// is wanted).
void ntsc_init(ntsc_filter *table, const ntsc_setup *setup);

// Renders out_height rows of out_width / 7 chunks each. Input bytes are
// colour numbers of which the low six bits count; a row of 602 output pixels
// reads 256 of them. The burst phase starts at burst_phase and advances by
// one (modulo 3) with every row. Output is RGB565, out_pitch bytes per row.
void ntsc_blit(const ntsc_filter *table, const unsigned char *input, long in_row_width, int burst_phase,
               int out_width, int out_height, void *rgb_out, long out_pitch);
