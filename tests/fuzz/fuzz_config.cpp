// The settings the video output and the sound unit read from
// "qelvanew.cfg", as Allegro configuration text after the repair that the
// start applies, and what their start-ups do with them. (The text itself,
// its repair and its round trip through a run are the text target's.)
//
// Video: the bitmaps for the screen, the palette at the set brightness, the
// chosen blitter, then one frame presented through the filters, edge
// clipping and status display. Without a display the screen is a memory
// bitmap; a mode that a display would refuse (a bad depth, a size out of
// reach) ends the video part as the start-up fails there.
//
// Sound: the "audio" and "papu" settings, the sound unit started with them
// (rates, sample size, stereo layout, anti-aliasing, echo, filters and
// channels), then a frame of every channel sounding rendered, when it is
// not too long for the input's time (the sound target renders those).
// There is no sound card: the stream is left out (no Allegro sound
// subsystem), everything before it runs.
#include <allegro.h>
#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "support.h"
#include "video/data.h"
#include "video/video.h"

namespace {

// The sizes a windowed display mode is taken to accept (the start-up itself
// refuses a screen smaller than its status overlay).
const int SCREEN_MIN = 64, SCREEN_MAX = 2048;

bool depth_valid(int depth)
{
   return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

// The palette's tables at the depth in use. Here they depend on that depth
// and on the brightness alone (the source palette is always the same), and
// they are built again only when one of them changed: at 8 bits the build
// looks for the nearest colour of each of 262,144 entries, most of a
// presentation's time.
void set_palette_once(void)
{
   static int depth = 0, brightness = INT_MIN;
   if (video_color_depth == depth && video_brightness == brightness)
      return;
   video_set_palette((const RGB *)datafile[MODERN_NTSC_PALETTE].dat);
   depth = video_color_depth;
   brightness = video_brightness;
}

void present_one_frame(void)
{
   const int depth = video_color_depth == -1 ? 8 : video_color_depth;
   if (!depth_valid(depth))
      return;
   const int width = video_screen_width, height = video_screen_height;
   if (width < SCREEN_MIN || width > SCREEN_MAX || height < SCREEN_MIN || height > SCREEN_MAX)
      return;
   // There is no retrace to wait for without a display.
   video_enable_vsync = 0;

   set_color_depth(depth);
   video_color_depth = depth;
   if (depth == 8)
      for (int i = 0; i < 256; i++)
         palette_color[i] = i;
   BITMAP *target = create_bitmap(width, height);
   if (!target)
      return;
   BITMAP *display = screen;
   screen = target;

   // The video output's own bitmaps for the frame; the machine's are put
   // back afterwards.
   BITMAP *machine_frame = video_buffer, *machine_base = video_base_buffer;
   video_buffer = video_base_buffer = nullptr;
   video_keep_buffer = 0;
   video_keep_palette = 0;
   if (video_create_buffers(width, height) == 0) {
      set_palette_once();
      video_set_blitter(video_blitter_id);
      for (int y = 0; y < video_buffer->h; y++)
         for (int x = 0; x < video_buffer->w; x++)
            video_buffer->line[y][x] = (uint8_t)(1 + (x * 7 + y * 3) % 64);
      video_blit(target);
   }
   if (video_current_blitter && video_current_blitter->exit)
      video_current_blitter->exit();
   video_current_blitter = nullptr;
   video_destroy_buffers();
   video_buffer = machine_frame;
   video_base_buffer = machine_base;

   screen = display;
   destroy_bitmap(target);
}

// The "audio" and "papu" settings as Allegro holds them: section and key,
// and value.
typedef std::vector<std::pair<std::string, std::string>> sound_settings;
sound_settings sound_settings_now(void)
{
   sound_settings settings;
   for (const config_entry &entry : config_entries_in_force())
      if (ustricmp(entry.section.c_str(), "[audio]") == 0 || ustricmp(entry.section.c_str(), "[papu]") == 0)
         settings.push_back({entry.section + " " + entry.key, entry.value});
   return settings;
}

void render_sound(void)
{
   audio_load_settings();
   audio_subsystem = AUDIO_SUBSYSTEM_NONE;
   if (papu_init() != 0)
      return;
   papu_reset();
   // Every channel sounding, then a frame of them mixed.
   static const uint16_t tone[][2] = {
      {0x4015, 0x1F}, {0x4000, 0xBF}, {0x4002, 0x40}, {0x4003, 0x01}, {0x4004, 0x7F},
      {0x4006, 0x80}, {0x4007, 0x02}, {0x4008, 0xFF}, {0x400A, 0x20}, {0x400B, 0x08},
      {0x400C, 0x3F}, {0x400E, 0x84}, {0x400F, 0x08}, {0x4010, 0x0F}, {0x4011, 0x40},
   };
   for (const auto &write : tone)
      papu_write(write[0], (uint8_t)write[1]);
   fuzz_pass_dots(FUZZ_NTSC_FRAME_DOTS);
   papu_process();
}

// The settings as the program starts: each input is read over these, not
// over the last input's.
struct video_settings {
   int driver, screen_width, screen_height, color_depth;
   unsigned char force_fullscreen;
   int blitter_id, filter_list, stretch_width, stretch_height, brightness;
   unsigned char display_status, enable_vsync;
   int edge_clipping;
   auto operator<=>(const video_settings &) const = default;
};

video_settings video_settings_now(void)
{
   return {video_driver,     video_screen_width, video_screen_height, video_color_depth,   video_force_fullscreen,
           video_blitter_id, video_filter_list,  video_stretch_width, video_stretch_height, video_brightness,
           video_display_status, video_enable_vsync, video_edge_clipping};
}

void video_settings_restore(const video_settings &s)
{
   video_driver = s.driver;
   video_screen_width = s.screen_width;
   video_screen_height = s.screen_height;
   video_color_depth = s.color_depth;
   video_force_fullscreen = s.force_fullscreen;
   video_blitter_id = s.blitter_id;
   video_filter_list = s.filter_list;
   video_stretch_width = s.stretch_width;
   video_stretch_height = s.stretch_height;
   video_brightness = s.brightness;
   video_display_status = s.display_status;
   video_enable_vsync = s.enable_vsync;
   video_edge_clipping = s.edge_clipping;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   fuzz_start_machine();
   static bool started = false;
   static video_settings defaults;
   if (!started) {
      defaults = video_settings_now();
      font = (FONT *)datafile[SMALL_FONT_CLEAN].dat;
      video_small_font = (FONT *)datafile[SMALL_FONT].dat;
      started = true;
   }
   video_settings_restore(defaults);
   // The text as the start repairs it and hands it to Allegro.
   std::string text((const char *)data, size);
   config_make_valid_utf8(text.data(), text.size());
   config_set_text(config_pad_long_lines(config_normalize(text)));
   video_load_settings();
   // What a frame's presentation and the sound unit's start do depends on
   // the settings alone, and takes most of an input's time: each is done
   // once for each set of settings met.
   static std::set<video_settings> presented;
   if (presented.insert(video_settings_now()).second)
      present_one_frame();
   static std::set<sound_settings> started_sound;
   if (started_sound.insert(sound_settings_now()).second)
      render_sound();
   return 0;
}
