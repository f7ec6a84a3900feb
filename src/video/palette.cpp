// The screen palette (NES colours with the brightness, menu colours while
// the menu interface is open), the colour tables built from it, the colour
// conversions and the brightness keys.
#include <cmath>
#include <cstring>

#include "gui/gui.h"
#include "video/video.h"

// Rebuilds the screen palette from the last base palette whenever that or the brightness changes,
// and derives the colour lookup and translucency tables from it. video_set_palette does this work,
// and the brightness keys call it again with the stored pointer. The colour functions turn 8-bit
// components into screen pixels; at 8, 15 and 16 bits they read rgb_table, so a palette must have
// been set first. The gradient generator keeps its position in static variables, so one gradient
// can run at a time.
PALETTE video_palette;
// The caller's pointer is kept, not a copy, so the array must stay valid for later rebuilds.
const RGB *last_palette = nullptr;
uint16_t rgb_table[64 * 64 * 64];
COLOR_MAP video_trans_map;
int video_palette_id = -1;

// Ordered dither added to each 8-bit component, by (y mod 4, x mod 4).
static const int video_dither_matrix[4][4] = {
   {0, 2, 0, -2},
   {2, 0, -2, 0},
   {0, -2, 0, 2},
   {-2, 0, 2, 0},
};

// Gradient generator: 16.16 fixed-point start components and their steps.
static int gradient_start[3];
static float gradient_step[3];
static int gradient_counter = 0;
static int gradient_last_x = -1;

static int clamp(int value, int low, int high)
{
   return value < low ? low : value > high ? high : value;
}

// Runs after set_palette because at 8 bits makecol matches against the current palette. The 64
// steps are spread over 0 to 255: 63 gives 255, 32 gives 129.
static void video_build_rgb_table(void)
{
   for (int r = 0; r < 64; r++)
      for (int g = 0; g < 64; g++)
         for (int b = 0; b < 64; b++)
            rgb_table[r * 4096 + g * 64 + b] = (uint16_t)makecol(r * 255 / 63, g * 255 / 63, b * 255 / 63);
}

// The gradient of the menu colours: 64 steps in 16.16 fixed point scaled by
// 255, so the end colour is reached only when the division is exact.
static void video_write_gradient(const gui_theme_color &from, const gui_theme_color &to)
{
   const float scale = 16711680.0f;
   const float starts[3] = {from.red, from.green, from.blue};
   const float ends[3] = {to.red, to.green, to.blue};
   for (int c = 0; c < 3; c++) {
      const int s = (int)(starts[c] * scale);
      const int e = (int)(ends[c] * scale);
      // k stops at 63, one step before the end colour: from 0 to 1, d is 261120 and the last entry
      // becomes 62, not 63.
      const int d = (e - s) / 64;
      for (int k = 0; k < 64; k++) {
         const unsigned char value = (unsigned char)(int)((float)(s + d * k) / scale * 63.0f);
         RGB &entry = video_palette[66 + k];
         (c == 0 ? entry.r : c == 1 ? entry.g : entry.b) = value;
      }
   }
}

void video_set_palette(const RGB *palette)
{
   // Null asks for a rebuild from the stored palette, and does nothing if none was ever given.
   if (palette)
      last_palette = palette;
   if (!last_palette)
      return;
   // Starting from the unmodified source keeps brightness offsets from adding up over repeated
   // calls.
   std::memcpy(video_palette, last_palette, sizeof(PALETTE));

   // Brightness is scaled to the palette's 0 to 63 range; the cast drops the fraction, so 5 gives
   // 3 and -5 gives -2.
   const int offset = (int)((float)video_brightness * 0.63f + 0.5f);
   for (int i = 1; i <= 64; i++) {
      video_palette[i].r = clamp(video_palette[i].r + offset, 0, 63);
      video_palette[i].g = clamp(video_palette[i].g + offset, 0, 63);
      video_palette[i].b = clamp(video_palette[i].b + offset, 0, 63);
   }

   if (gui_active) {
      video_write_gradient(gui_current_theme[GUI_COLOR_GRADIENT_START],
                           gui_current_theme[GUI_COLOR_GRADIENT_END]);
      for (int k = 0; k < GUI_TOTAL_COLORS; k++) {
         video_palette[131 + k].r = (unsigned char)(int)(gui_current_theme[k].red * 63.0f);
         video_palette[131 + k].g = (unsigned char)(int)(gui_current_theme[k].green * 63.0f);
         video_palette[131 + k].b = (unsigned char)(int)(gui_current_theme[k].blue * 63.0f);
      }
      // Without a theme palette, these entries keep the base palette's colours.
      if (gui_theme_palette)
         for (int i = 144; i < 256; i++) {
            video_palette[i].r = gui_theme_palette[i].r;
            video_palette[i].g = gui_theme_palette[i].g;
            video_palette[i].b = gui_theme_palette[i].b;
         }
   }

   set_palette(video_palette);

   if (video_color_depth == 8 || video_color_depth == 15 || video_color_depth == 16)
      video_build_rgb_table();

   // create_blender_table mixes with the blender in force, so it is set first; 127 of 255 is about
   // half of each colour.
   set_trans_blender(0, 0, 0, 127);
   create_blender_table(&video_trans_map, video_palette, nullptr);
   color_map = &video_trans_map;
}

// One step of the brightness keys, kept within the setting's range whatever
// the variable holds (the step is taken in a wider type).
static int video_step_brightness(int step)
{
   const long long value = (long long)video_brightness + step;
   return value < VIDEO_MIN_BRIGHTNESS ? VIDEO_MIN_BRIGHTNESS
          : value > VIDEO_MAX_BRIGHTNESS ? VIDEO_MAX_BRIGHTNESS
                                          : (int)value;
}

void video_handle_key(int key)
{
   switch (key >> 8) {
   case KEY_F10:
      video_brightness = video_step_brightness(-5);
      break;
   case KEY_F11:
      video_brightness = video_step_brightness(5);
      break;
   default:
      return;
   }
   video_set_palette(last_palette);
}

// Only an 8-bit screen can fade through its palette; at other depths the palette turns black at
// once. video_palette is untouched, so video_set_palette can restore the colours.
void video_fade_out(int speed)
{
   if (gfx_driver && screen && bitmap_color_depth(screen) == 8)
      fade_out(speed);
   else
      set_palette_range(black_palette, 0, PAL_SIZE - 1, FALSE);
}

void video_set_palette_id(int id) { video_palette_id = id; }
int video_get_palette_id(void) { return video_palette_id; }

int video_create_color(int red, int green, int blue)
{
   switch (video_color_depth) {
   case 8:
   case 15:
   case 16:
      // Components must lie in 0 to 255: 255 / 4 is 63, the last step of each table axis.
      return rgb_table[(red / 4) * 4096 + (green / 4) * 64 + blue / 4];
   case 24:
      return (red << _rgb_r_shift_24) | (green << _rgb_g_shift_24) | (blue << _rgb_b_shift_24);
   case 32:
      return (red << _rgb_r_shift_32) | (green << _rgb_g_shift_32) | (blue << _rgb_b_shift_32);
   default:
      return 0;
   }
}

static bool video_dithered_depth(void)
{
   return video_color_depth == 8 || video_color_depth == 15 || video_color_depth == 16;
}

int video_create_dithered_color(int red, int green, int blue, int x, int y)
{
   if (video_dithered_depth()) {
      const int d = video_dither_matrix[y & 3][x & 3];
      // Clamping matters for the table index: blue 255 + 2 would give step 64 and spill into
      // green.
      red = clamp(red + d, 0, 255);
      green = clamp(green + d, 0, 255);
      blue = clamp(blue + d, 0, 255);
   }
   return video_create_color(red, green, blue);
}

// A non-zero steps sets up a gradient and returns 0; later calls with steps 0 return its colours.
int video_create_gradient(int from, int to, int steps, int x, int y)
{
   if (steps != 0) {
      const int starts[3] = {getr(from) << 16, getg(from) << 16, getb(from) << 16};
      const int ends[3] = {getr(to) << 16, getg(to) << 16, getb(to) << 16};
      for (int c = 0; c < 3; c++) {
         gradient_start[c] = starts[c];
         gradient_step[c] = (float)((ends[c] - starts[c]) / steps);
      }
      gradient_counter = 0;
      gradient_last_x = -1;
      return 0;
   }

   // The position is read before it advances, so the first call gives the start colour; it
   // advances when x changes, not on each call.
   const int t = gradient_counter;
   int components[3];
   for (int c = 0; c < 3; c++)
      components[c] = (int)((float)gradient_start[c] + gradient_step[c] * (float)t) >> 16;
   if (x != gradient_last_x) {
      gradient_last_x = x;
      gradient_counter++;
   }
   if (video_dithered_depth()) {
      const int d = video_dither_matrix[y & 3][x & 3];
      for (int c = 0; c < 3; c++)
         components[c] = clamp(components[c] + d, 0, 255);
   }
   // Nothing stops the counter at steps, so the clamp holds the end colour: 0 to 255 in 4 steps
   // would reach 318 at position 5.
   return video_create_color(clamp(components[0], 0, 255), clamp(components[1], 0, 255),
                             clamp(components[2], 0, 255));
}
