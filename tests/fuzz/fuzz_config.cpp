// The settings the video output and the sound unit read from
// "qelvanew.cfg", as Allegro configuration text after the repair that the
// start applies (which must leave its own output as it is), and what their
// start-ups do with them; and the file's round trip through a run.
//
// Video: the bitmaps for the screen, the palette at the set brightness, the
// chosen blitter, then one frame presented through the filters, edge
// clipping and status display. Without a display the screen is a memory
// bitmap; a mode that a display would refuse (a bad depth, a size out of
// reach) ends the video part as the start-up fails there.
//
// Sound: the "audio" and "papu" settings, the sound unit started with them
// (rates, sample size, stereo layout, anti-aliasing, echo, filters and
// channels), then frames of the running machine rendered. There is no sound
// card: the stream is left out (no Allegro sound subsystem), everything
// before it runs.
//
// Round trip: the repaired file read by Allegro, a run's write-back over it
// (the shut-down's sections in its order, keys it removes, sections it may
// have to add), and the file read back through the repair: each key written
// reads back as written, each other key as it read before, and another run
// leaves the file, once repaired, as it was.
#include <allegro.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "core/config.h"
#include "core/machine.h"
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
      video_set_palette((const RGB *)datafile[MODERN_NTSC_PALETTE].dat);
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

void render_sound(void)
{
   audio_load_settings();
   audio_subsystem = AUDIO_SUBSYSTEM_NONE;
   if (papu_init() != 0)
      return;
   papu_reset();
   // Every channel sounding, then frames of the machine mixed.
   static const uint16_t tone[][2] = {
      {0x4015, 0x1F}, {0x4000, 0xBF}, {0x4002, 0x40}, {0x4003, 0x01}, {0x4004, 0x7F},
      {0x4006, 0x80}, {0x4007, 0x02}, {0x4008, 0xFF}, {0x400A, 0x20}, {0x400B, 0x08},
      {0x400C, 0x3F}, {0x400E, 0x84}, {0x400F, 0x08}, {0x4010, 0x0F}, {0x4011, 0x40},
   };
   for (const auto &write : tone)
      papu_write(write[0], (uint8_t)write[1]);
   fuzz_run_frames(2);
}

// The settings as the program starts: each input is read over these, not
// over the last input's.
struct video_settings {
   int driver, screen_width, screen_height, color_depth;
   unsigned char force_fullscreen;
   int blitter_id, filter_list, stretch_width, stretch_height, brightness;
   unsigned char display_status, enable_vsync;
   int edge_clipping;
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

// A run's writes in the order of the shut-down; an empty value removes the
// key.
struct config_write {
   const char *section, *key, *value;
};
const config_write run_writes[] = {
   {"timing", "frame_skip_min", "0"}, {"timing", "cpu_usage", "1"},   {"gui", "disable_gui", "0"},
   {"gui", "first_run", "0"},         {"audio", "sample_rate", "48000"}, {"papu", "linear_echo", "0"},
   {"gui", "save_path", "./"},        {"netplay", "host", ""},          {"gui", "theme", "0"},
   {"gui", "lock_recent", "0"},       {"gui", "recent0", "/games/a.nes"}, {"gui", "recent1", ""},
   {"gui", "recent2", ""},            {"video", "blitter", "12"},       {"input", "enable_zapper", "0"},
   {"timing", "autosave_interval", "0"}, {"dialogs", "Save_State", "A00010"},
};

bool run_writes_key(const char *section, const char *key)
{
   for (const config_write &write : run_writes)
      if (ustricmp(section, (std::string("[") + write.section + "]").c_str()) == 0 && ustricmp(key, write.key) == 0)
         return true;
   return false;
}

// Every key of the configuration in force and its value, as Allegro reads
// them; the keys a run writes are left out.
typedef std::map<std::pair<std::string, std::string>, std::string> config_view;
config_view config_other_keys(void)
{
   config_view view;
   const char **sections = nullptr;
   const int section_count = list_config_sections(&sections);
   for (int s = -1; s < section_count; s++) {
      const char *section = s < 0 ? "" : sections[s];
      const char **keys = nullptr;
      const int key_count = list_config_entries(section, &keys);
      for (int k = 0; k < key_count; k++)
         if (!run_writes_key(section, keys[k])) {
            const char *value = get_config_string(section, keys[k], nullptr);
            view[{section, keys[k]}] = value ? value : "(none)";
         }
      free_config_entries(&keys);
   }
   free_config_entries(&sections);
   return view;
}

// The text as the start's repair leaves it for Allegro.
std::string config_repaired(std::string text)
{
   config_make_valid_utf8(text.data(), text.size());
   return config_pad_long_lines(config_normalize(text));
}

std::string config_run(const std::string &text)
{
   const std::string path = fuzz_write_file("qelvanew.cfg", (const uint8_t *)text.data(), text.size());
   config_open_file(path.c_str());
   for (const config_write &write : run_writes)
      set_config_string(write.section, write.key, write.value);
   config_write_file();
   config_open_file(nullptr);
   const fuzz_bytes written = fuzz_read_file(path);
   return std::string(written.begin(), written.end());
}

void check_round_trip(const std::string &text)
{
   push_config_state();
   set_config_data(text.data(), (int)text.size());
   const config_view before = config_other_keys();

   const std::string repaired = config_repaired(config_run(text));
   set_config_data(repaired.data(), (int)repaired.size());
   for (const config_write &write : run_writes) {
      const char *value = get_config_string(write.section, write.key, nullptr);
      if (std::string(value ? value : "") != write.value)
         std::abort();
   }
   if (config_other_keys() != before)
      std::abort();
   if (config_repaired(config_run(repaired)) != repaired)
      std::abort();
   pop_config_state();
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
   // Allegro's configuration parser reads past the text's end after a lead
   // byte there, never returns from some six-byte forms and writes past its
   // line buffer after some long lines: the text is made valid UTF-8, laid
   // out and its long lines padded, as the program's start does with its
   // settings file. The repair must be final.
   const std::string text = config_repaired(std::string((const char *)data, size));
   if (config_repaired(text) != text)
      std::abort();
   check_round_trip(text);
   set_config_data(text.data(), (int)text.size());
   video_load_settings();
   present_one_frame();
   render_sound();
   return 0;
}
