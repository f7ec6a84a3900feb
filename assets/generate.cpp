// Build-time generator of the embedded data: writes one 8-bit BMP file per
// datafile object into the output folder, together with a list of the
// objects and their Allegro types, which the datafile script then feeds to
// Allegro's `dat` tool.
//
//   generate FONT_FOLDER OUTPUT_FOLDER
//
// The NES palettes come from a model of the console's composite colour
// signal; the fonts from the glyph texts in FONT_FOLDER; the theme images and
// the light-gun crosshair are drawn here.
#include <allegro.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string output_folder;
FILE *object_list = nullptr;

[[noreturn]] void fail(const std::string &text)
{
   std::fprintf(stderr, "generate: %s\n", text.c_str());
   std::exit(1);
}

void save(const char *name, const char *type, BITMAP *bitmap, const RGB *palette)
{
   std::string path = output_folder + "/" + name + ".bmp";
   if (save_bmp(path.c_str(), bitmap, palette) != 0)
      fail("cannot write " + path);
   std::fprintf(object_list, "%s %s\n", type, name);
}

// ---------------------------------------------------------------- NES colours
//
// The PPU makes its picture signal from two voltage levels per brightness
// row: a colour of hue 1 to 12 is a square wave that spends six of the
// twelve phases of the colour subcarrier at the high level and six at the low
// level, the hue choosing where the wave starts. Hue 0 stays at the high
// level (the greys and white), hue 13 at the low level, hues 14 and 15 sit at
// the black level. The television low-pass filters the wave into a brightness
// (its average) and demodulates the subcarrier into two colour-difference
// components, which it turns into red, green and blue.

const double signal_low[4] = {0.350, 0.518, 0.962, 1.550};
const double signal_high[4] = {1.094, 1.506, 1.962, 1.962};
const double signal_black = 0.518;
const double signal_white = 1.962;

struct signal_model {
   double hue_shift;   // degrees added to every hue (the set's tint control)
   double saturation;  // colour gain
   double contrast;    // brightness gain
   double brightness;  // brightness offset
   double gamma;       // display response applied to each component
   bool pal;           // PAL decoding: alternate-line phase averaging, YUV axes
   bool grey;          // only the brightness signal
};

struct colour {
   double r, g, b;
};

colour nes_colour(int index, const signal_model &model)
{
   const int hue = index & 15;
   const int row = (index >> 4) & 3;
   double low = signal_low[row], high = signal_high[row];
   if (hue == 0)
      low = high;
   else if (hue == 13)
      high = low;
   else if (hue >= 14)
      low = high = signal_black;

   // Demodulate against the colour burst: i and q on the NTSC decoder's
   // axes. The offset puts hue 2 on blue and hue 6 on red.
   double y = 0, i = 0, q = 0;
   for (int phase = 0; phase < 12; phase++) {
      const bool up = ((hue + phase) % 12) < 6;
      double level = ((up ? high : low) - signal_black) / (signal_white - signal_black);
      double angle = (phase + 0.5) * M_PI / 6.0 + (model.hue_shift + 106.0) * M_PI / 180.0;
      y += level;
      i += level * std::cos(angle);
      q += level * std::sin(angle);
   }
   y = y / 12.0 * model.contrast + model.brightness;
   i = i / 12.0 * model.saturation;
   q = q / 12.0 * model.saturation;
   if (model.grey)
      i = q = 0;

   colour c;
   if (model.pal) {
      // The PAL receiver averages each line with the previous one, whose V
      // phase is inverted: a phase error of the chain costs saturation
      // instead of hue. The same chroma vector on the U and V axes.
      const double error = std::cos(5.0 * M_PI / 180.0);
      const double u = (-0.545 * i + 0.839 * q) * error, v = (0.839 * i + 0.545 * q) * error;
      c.r = y + 1.140 * v;
      c.g = y - 0.395 * u - 0.581 * v;
      c.b = y + 2.032 * u;
   } else {
      c.r = y + 0.956 * i + 0.621 * q;
      c.g = y - 0.272 * i - 0.647 * q;
      c.b = y - 1.106 * i + 1.703 * q;
   }
   auto shape = [&](double x) {
      if (x < 0)
         x = 0;
      if (x > 1)
         x = 1;
      return std::pow(x, model.gamma);
   };
   c.r = shape(c.r);
   c.g = shape(c.g);
   c.b = shape(c.b);
   return c;
}

int to_six_bits(double x)
{
   int value = (int)std::lround(x * 63.0);
   return value < 0 ? 0 : value > 63 ? 63 : value;
}

// Entry 0 black, entries 1 to 64 the colours $00 to $3F, the rest black.
void nes_palette(PALETTE palette, const signal_model &model)
{
   std::memset(palette, 0, sizeof(PALETTE));
   for (int i = 0; i < 64; i++) {
      colour c = nes_colour(i, model);
      palette[i + 1].r = to_six_bits(c.r);
      palette[i + 1].g = to_six_bits(c.g);
      palette[i + 1].b = to_six_bits(c.b);
   }
}

// The same colours reduced to a fixed set of display colours.
void reduce_palette(PALETTE palette, const int (*choices)[3], int count)
{
   for (int i = 1; i <= 64; i++) {
      int best = 0;
      long best_distance = -1;
      for (int k = 0; k < count; k++) {
         long dr = palette[i].r - choices[k][0], dg = palette[i].g - choices[k][1],
              db = palette[i].b - choices[k][2];
         long distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
         if (best_distance < 0 || distance < best_distance) {
            best_distance = distance;
            best = k;
         }
      }
      palette[i].r = choices[best][0];
      palette[i].g = choices[best][1];
      palette[i].b = choices[best][2];
   }
}

void save_palette(const char *name, const RGB *palette)
{
   BITMAP *carrier = create_bitmap_ex(8, 1, 1);
   clear_to_color(carrier, 0);
   save(name, "PAL", carrier, palette);
   destroy_bitmap(carrier);
}

void make_nes_palettes(void)
{
   //                          hue    sat   contrast bright gamma pal    grey
   const signal_model ntsc = {0.0, 1.00, 1.00, 0.00, 1.00, false, false};
   const signal_model modern_ntsc = {-4.0, 1.10, 0.98, 0.01, 0.90, false, false};
   const signal_model modern_pal = {-2.0, 1.05, 0.98, 0.01, 0.90, true, false};
   const signal_model vivid = {6.0, 1.30, 1.02, 0.02, 0.95, false, false};
   const signal_model warm = {-10.0, 1.45, 1.08, 0.00, 1.05, false, false};
   const signal_model soft = {3.0, 0.85, 0.95, 0.04, 0.85, false, false};
   const signal_model grey = {0.0, 0.00, 1.00, 0.00, 1.00, false, true};

   PALETTE palette;
   nes_palette(palette, ntsc);
   save_palette("DEFAULT_PALETTE", palette);

   // The sixteen colours of the EGA's default palette, and all sixty-four of
   // its two-bits-per-gun colours.
   static const int ega16[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
   };
   int ega64[64][3];
   for (int i = 0; i < 64; i++) {
      ega64[i][0] = ((i >> 4) & 3) * 21;
      ega64[i][1] = ((i >> 2) & 3) * 21;
      ega64[i][2] = (i & 3) * 21;
   }
   nes_palette(palette, ntsc);
   reduce_palette(palette, ega16, 16);
   save_palette("EGA_PALETTE_1", palette);
   nes_palette(palette, ntsc);
   reduce_palette(palette, ega64, 64);
   save_palette("EGA_PALETTE_2", palette);

   nes_palette(palette, soft);
   save_palette("GNUBOY_PALETTE", palette);
   nes_palette(palette, grey);
   save_palette("GRAYSCALE_PALETTE", palette);
   nes_palette(palette, modern_ntsc);
   save_palette("MODERN_NTSC_PALETTE", palette);
   nes_palette(palette, modern_pal);
   save_palette("MODERN_PAL_PALETTE", palette);
   nes_palette(palette, vivid);
   save_palette("NESTER_PALETTE", palette);
   nes_palette(palette, warm);
   save_palette("NESTICLE_PALETTE", palette);
}

// ---------------------------------------------------------------- fonts

struct glyph {
   std::vector<std::string> rows;
};

std::vector<glyph> read_glyphs(const std::string &path, int width, int height)
{
   std::ifstream in(path);
   if (!in)
      fail("cannot read " + path);
   std::vector<glyph> glyphs;
   std::string line;
   int expected = 32;
   while (std::getline(in, line)) {
      if (line.empty() || (line.size() > 1 && line[0] == '#' && line[1] == ' '))
         continue;
      int named = line == "sp" ? 32 : (line.size() == 1 ? (unsigned char)line[0] : -1);
      if (named != expected)
         fail(path + ": expected the glyph of character " + std::to_string(expected) + ", found '" +
              line + "'");
      glyph g;
      for (int r = 0; r < height; r++) {
         if (!std::getline(in, line) || (int)line.size() != width ||
             line.find_first_not_of("#.") != std::string::npos)
            fail(path + ": glyph " + std::to_string(expected) + " row " + std::to_string(r) +
                 " is not " + std::to_string(width) + " of '#' and '.'");
         g.rows.push_back(line);
      }
      glyphs.push_back(g);
      expected++;
   }
   if (expected != 127)
      fail(path + ": the glyphs end before character 126");
   return glyphs;
}

// An Allegro font grid: every character cell of cell_w x cell_h pixels is
// framed by colour 255; lit pixels are colour 1, the rest 0. `bold` also
// lights the pixel right of every lit one.
void save_font(const char *name, const std::vector<glyph> &glyphs, int cell_w, int cell_h, bool bold)
{
   const int per_row = 16;
   const int rows = ((int)glyphs.size() + per_row - 1) / per_row;
   BITMAP *grid = create_bitmap_ex(8, 1 + per_row * (cell_w + 1), 1 + rows * (cell_h + 1));
   clear_to_color(grid, 255);
   for (size_t i = 0; i < glyphs.size(); i++) {
      int x0 = 1 + (int)(i % per_row) * (cell_w + 1);
      int y0 = 1 + (int)(i / per_row) * (cell_h + 1);
      rectfill(grid, x0, y0, x0 + cell_w - 1, y0 + cell_h - 1, 0);
      const glyph &g = glyphs[i];
      for (size_t y = 0; y < g.rows.size(); y++)
         for (size_t x = 0; x < g.rows[y].size(); x++)
            if (g.rows[y][x] == '#') {
               putpixel(grid, x0 + (int)x, y0 + (int)y, 1);
               if (bold)
                  putpixel(grid, x0 + (int)x + 1, y0 + (int)y, 1);
            }
   }
   PALETTE palette;
   std::memset(palette, 0, sizeof palette);
   palette[1].r = palette[1].g = palette[1].b = 63;
   palette[255].r = 63;
   palette[255].b = 63;
   save(name, "FONT", grid, palette);
   destroy_bitmap(grid);
}

void make_fonts(const std::string &folder)
{
   std::vector<glyph> small = read_glyphs(folder + "/small.txt", 4, 5);
   std::vector<glyph> large = read_glyphs(folder + "/large.txt", 5, 8);
   save_font("SMALL_FONT", small, 5, 6, false);
   save_font("SMALL_FONT_CLEAN", large, 6, 8, false);
   save_font("LARGE_FONT", large, 7, 8, true);
}

// ---------------------------------------------------------------- themes
//
// A theme palette holds the theme's own colours in entries 144 to 255: a ramp
// of 96 steps from a dark to a light colour in 144 to 239, then black and
// white in 240 and 241 and a grey ramp in 242 to 255. The images use only
// those entries, and 0 for the transparent pixels of the pointers.

enum { THEME_RAMP = 144, THEME_RAMP_STEPS = 96, THEME_BLACK = 240, THEME_WHITE = 241, THEME_GREYS = 242 };

void theme_palette(PALETTE palette, const int dark[3], const int light[3])
{
   std::memset(palette, 0, sizeof(PALETTE));
   for (int i = 0; i < THEME_RAMP_STEPS; i++) {
      palette[THEME_RAMP + i].r = dark[0] + (light[0] - dark[0]) * i / (THEME_RAMP_STEPS - 1);
      palette[THEME_RAMP + i].g = dark[1] + (light[1] - dark[1]) * i / (THEME_RAMP_STEPS - 1);
      palette[THEME_RAMP + i].b = dark[2] + (light[2] - dark[2]) * i / (THEME_RAMP_STEPS - 1);
   }
   palette[THEME_WHITE].r = palette[THEME_WHITE].g = palette[THEME_WHITE].b = 63;
   for (int i = 0; i < 14; i++)
      palette[THEME_GREYS + i].r = palette[THEME_GREYS + i].g = palette[THEME_GREYS + i].b = 4 + i * 4;
}

// The pointer: 'X' outline, 'o' fill, '.' transparent.
const char *const pointer_shape[] = {
   "X...........", "XX..........", "XoX.........", "XooX........", "XoooX.......",
   "XooooX......", "XoooooX.....", "XooooooX....", "XoooooooX...", "XooooooooX..",
   "XoooooooooX.", "XooooooXXXXX", "XoooXooX....", "XooX.XooX...", "XoX..XooX...",
   "XX....XooX..", "X.....XooX..", ".......XooX.", ".......XXX..",
};

void make_pointer(const char *name, int w, int h, int fill, const RGB *palette)
{
   BITMAP *sprite = create_bitmap_ex(8, w, h);
   clear_to_color(sprite, 0);
   for (int y = 0; y < (int)(sizeof pointer_shape / sizeof pointer_shape[0]); y++)
      for (int x = 0; pointer_shape[y][x]; x++) {
         char c = pointer_shape[y][x];
         if (c == 'X')
            putpixel(sprite, x, y, THEME_BLACK);
         else if (c == 'o')
            putpixel(sprite, x, y, fill);
      }
   save(name, "BMP", sprite, palette);
   destroy_bitmap(sprite);
}

int ramp(double t)
{
   int step = (int)(t * (THEME_RAMP_STEPS - 1) + 0.5);
   return THEME_RAMP + (step < 0 ? 0 : step >= THEME_RAMP_STEPS ? THEME_RAMP_STEPS - 1 : step);
}

// A small deterministic noise source for the brushed-metal look.
unsigned noise_state = 12345;
double noise(void)
{
   noise_state = noise_state * 1103515245u + 12345u;
   return ((noise_state >> 16) & 0x7FFF) / 32767.0;
}

void make_themes(void)
{
   PALETTE palette;

   static const int classic_dark[3] = {4, 12, 28}, classic_light[3] = {44, 52, 63};
   theme_palette(palette, classic_dark, classic_light);
   save_palette("GUI_CLASSIC_THEME_PALETTE", palette);
   make_pointer("GUI_CLASSIC_THEME_MOUSE_SPRITE", 32, 32, THEME_WHITE, palette);

   static const int generic_dark[3] = {0, 0, 0}, generic_light[3] = {63, 63, 63};
   theme_palette(palette, generic_dark, generic_light);
   save_palette("GUI_GENERIC_THEME_PALETTE", palette);
   make_pointer("GUI_GENERIC_THEME_MOUSE_SPRITE", 18, 20, THEME_WHITE, palette);

   // Panta: soft green interference rings over the whole 640 x 480 desktop.
   static const int panta_dark[3] = {0, 6, 0}, panta_light[3] = {24, 56, 20};
   theme_palette(palette, panta_dark, panta_light);
   save_palette("GUI_PANTA_THEME_PALETTE", palette);
   BITMAP *image = create_bitmap_ex(8, 640, 480);
   for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++) {
         double a = std::hypot(x - 160.0, y - 120.0) / 23.0, b = std::hypot(x - 500.0, y - 380.0) / 31.0;
         double t = (std::sin(a) + std::sin(b) + 2.0) / 4.0;
         putpixel(image, x, y, ramp(0.15 + 0.5 * t * (1.0 - y / 960.0)));
      }
   save("GUI_PANTA_THEME_BACKGROUND_IMAGE", "BMP", image, palette);
   destroy_bitmap(image);
   make_pointer("GUI_PANTA_THEME_MOUSE_SPRITE", 32, 32, ramp(0.9), palette);

   // stainless Steel: a brushed metal strip, 256 x 67.
   static const int steel_dark[3] = {10, 11, 13}, steel_light[3] = {58, 59, 62};
   theme_palette(palette, steel_dark, steel_light);
   save_palette("GUI_STAINLESS_STEEL_THEME_PALETTE", palette);
   image = create_bitmap_ex(8, 256, 67);
   for (int y = 0; y < 67; y++) {
      double streak = 0.0;
      for (int x = 0; x < 256; x++) {
         streak = 0.85 * streak + 0.15 * (noise() - 0.5);
         double sheen = 0.55 + 0.35 * std::cos((y - 20) * M_PI / 67.0);
         putpixel(image, x, y, ramp(sheen + streak * 0.6));
      }
   }
   save("GUI_STAINLESS_STEEL_THEME_BACKGROUND_IMAGE", "BMP", image, palette);
   destroy_bitmap(image);
   make_pointer("GUI_STAINLESS_STEEL_THEME_MOUSE_SPRITE", 32, 32, ramp(1.0), palette);

   // Zero 4: deep blue diagonal bands, 256 x 200.
   static const int zero_dark[3] = {0, 2, 10}, zero_light[3] = {10, 34, 60};
   theme_palette(palette, zero_dark, zero_light);
   save_palette("GUI_ZERO_4_THEME_PALETTE", palette);
   image = create_bitmap_ex(8, 256, 200);
   for (int y = 0; y < 200; y++)
      for (int x = 0; x < 256; x++) {
         double band = std::fmod((x + 2 * y) / 40.0, 1.0);
         double t = band < 0.5 ? band * 2 : (1 - band) * 2;
         putpixel(image, x, y, ramp(0.1 + 0.6 * t * (1.0 - y / 400.0)));
      }
   save("GUI_ZERO_4_THEME_BACKGROUND_IMAGE", "BMP", image, palette);
   destroy_bitmap(image);
   make_pointer("GUI_ZERO_4_THEME_MOUSE_SPRITE", 32, 32, ramp(0.85), palette);
}

// ---------------------------------------------------------------- crosshair

// Drawn into the frame buffer, so its pixels are NES colour indices plus
// one: 0x21 is white ($20), 0x10 black ($0F); 0 stays transparent. The
// centre is pixel (7, 7).
void make_crosshair(void)
{
   static const char *const shape[16] = {
      ".......X........", ".....XXoXX......", "...XXo.o.oXX....", "..Xo...o...oX...",
      "..X....o....X...", ".Xo....o....oX..", ".X.....X.....X..", "XoooooX.XoooooX.",
      ".X.....X.....X..", ".Xo....o....oX..", "..X....o....X...", "..Xo...o...oX...",
      "...XXo.o.oXX....", ".....XXoXX......", ".......X........", "................",
   };
   BITMAP *sprite = create_bitmap_ex(8, 16, 16);
   clear_to_color(sprite, 0);
   for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++)
         if (shape[y][x] == 'X')
            putpixel(sprite, x, y, 0x10);
         else if (shape[y][x] == 'o')
            putpixel(sprite, x, y, 0x21);
   PALETTE palette;
   std::memset(palette, 0, sizeof palette);
   save("GUN_SPRITE", "BMP", sprite, palette);
   destroy_bitmap(sprite);
}

} // namespace

int main(int argc, char *argv[])
{
   if (argc != 3)
      fail("usage: generate FONT_FOLDER OUTPUT_FOLDER");
   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
      fail("cannot start Allegro");
   output_folder = argv[2];
   std::string list = output_folder + "/objects.txt";
   object_list = std::fopen(list.c_str(), "w");
   if (!object_list)
      fail("cannot write " + list);
   make_nes_palettes();
   make_fonts(argv[1]);
   make_themes();
   make_crosshair();
   std::fclose(object_list);
   return 0;
}
END_OF_MAIN()
