// Video set-up: the "video" settings, the display mode, the bitmaps every
// frame passes through, the fonts, display switching and the mode changes.
#include "video/video.h"

#include <allegro/internal/aintern.h>
#include <cstdio>
#include <cstdlib>

#include "core/config.h"
#include "core/log.h"
#include "core/quit.h"
#include "gui/gui.h"
#include "sound/audio.h"
#include "video/data.h"

int video_driver = VIDEO_DEFAULT_DRIVER;
int video_screen_width = VIDEO_DEFAULT_WIDTH;
int video_screen_height = VIDEO_DEFAULT_HEIGHT;
int video_color_depth = VIDEO_DEFAULT_DEPTH;
unsigned char video_force_fullscreen = 0;
int video_blitter_id = BLITTER_STRETCHED;
int video_filter_list = 0;
int video_stretch_width = VIDEO_DEFAULT_STRETCH_WIDTH;
int video_stretch_height = VIDEO_DEFAULT_STRETCH_HEIGHT;
int video_brightness = 0;
unsigned char video_display_status = 0;
unsigned char video_enable_vsync = 0;
int video_edge_clipping = 0;

BITMAP *video_buffer = nullptr;
BITMAP *video_base_buffer = nullptr;
BITMAP *video_screen_buffer = nullptr;
BITMAP *video_page = nullptr;
BITMAP *video_status_buffer = nullptr;
BITMAP *video_crosshair_store = nullptr;
FONT *video_small_font = nullptr;
unsigned char video_font_loaded = 0;

unsigned char video_keep_palette = 0;
unsigned char video_keep_buffer = 0;

// The full-screen setting of the last mode that was set.
static unsigned char video_fullscreen_in_use = 0;

// Frame buffer placement inside its base.
enum { BASE_SIZE = 272, FRAME_X = 8, FRAME_Y = 16, FRAME_W = 256, FRAME_H = 240 };
enum { STATUS_W = 72, STATUS_H = 128 };

static int video_fail(int code, const char *text, int line)
{
   log_warning(text, line, "video");
   return code;
}

static bool video_depth_valid(int depth)
{
   return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

static bool video_windowed(void)
{
   return gfx_driver && gfx_driver->windowed;
}

// ---------------------------------------------------------------- settings

bool video_driver_known(int id)
{
   if (id == GFX_AUTODETECT || id == GFX_AUTODETECT_FULLSCREEN || id == GFX_AUTODETECT_WINDOWED || id == GFX_SAFE)
      return true;
   // The list Allegro's set_gfx_mode looks the id up in.
   const _DRIVER_INFO *list = system_driver && system_driver->gfx_drivers ? system_driver->gfx_drivers()
                                                                          : _gfx_driver_list;
   for (; list && list->id; list++)
      if (list->id == id)
         return true;
   return false;
}

static int video_size_limit(bool width)
{
   int desktop_width = 0, desktop_height = 0;
   if (get_desktop_resolution(&desktop_width, &desktop_height) != 0 || desktop_width <= 0 || desktop_height <= 0)
      return VIDEO_SIZE_LIMIT;
   return width ? desktop_width : desktop_height;
}

bool video_size_fits(int width, int height)
{
   return width >= VIDEO_MIN_WIDTH && height >= VIDEO_MIN_HEIGHT && width <= video_size_limit(true) &&
          height <= video_size_limit(false);
}

// A size setting: a positive number brought into low..high; no number, 0 or
// less gives the fallback.
static int video_get_size(const char *key, int fallback, int low, int high)
{
   int value = config_get_int("video", key, fallback);
   if (value <= 0)
      return fallback;
   return value < low ? low : (value > high ? high : value);
}

static bool video_depth_setting_valid(int depth) { return depth == -1 || video_depth_valid(depth); }

void video_load_settings(void)
{
   const int driver = get_config_id("video", "driver", VIDEO_DEFAULT_DRIVER);
   video_driver = video_driver_known(driver) ? driver : VIDEO_DEFAULT_DRIVER;
   video_screen_width = video_get_size("screen_width", VIDEO_DEFAULT_WIDTH, VIDEO_MIN_WIDTH, video_size_limit(true));
   video_screen_height =
      video_get_size("screen_height", VIDEO_DEFAULT_HEIGHT, VIDEO_MIN_HEIGHT, video_size_limit(false));
   const int depth = config_get_int("video", "color_depth", VIDEO_DEFAULT_DEPTH);
   video_color_depth = video_depth_setting_valid(depth) ? depth : VIDEO_DEFAULT_DEPTH;
   video_force_fullscreen = (unsigned char)config_get_flag("video", "force_fullscreen", 0);
   video_blitter_id = config_get_choice("video", "blitter", BLITTER_STRETCHED, BLITTER_AUTOMATIC, BLITTER_COUNT - 1);
   video_filter_list = config_get_choice("video", "filter_list", 0, 0, VIDEO_FILTER_ALL);
   video_stretch_width = video_get_size("stretch_width", VIDEO_DEFAULT_STRETCH_WIDTH, 1, video_size_limit(true));
   video_stretch_height = video_get_size("stretch_height", VIDEO_DEFAULT_STRETCH_HEIGHT, 1, video_size_limit(false));
   video_brightness = config_get_clamped("video", "brightness", 0, VIDEO_MIN_BRIGHTNESS, VIDEO_MAX_BRIGHTNESS);
   video_display_status = (unsigned char)config_get_flag("video", "display_status", 0);
   video_enable_vsync = (unsigned char)config_get_flag("video", "enable_vsync", 0);
   video_edge_clipping = config_get_choice("video", "edge_clipping", 0, 0,
                                           VIDEO_EDGE_CLIP_HORIZONTAL | VIDEO_EDGE_CLIP_VERTICAL);
}

// The settings of a display mode.
struct video_mode_settings {
   int driver, width, height, depth;
   unsigned char fullscreen;
};

static video_mode_settings video_mode_in_settings(void)
{
   return {video_driver, video_screen_width, video_screen_height, video_color_depth, video_force_fullscreen};
}

// While a mode change is tried (from its start to video_reopen_done), the
// mode written is the one the change started from: a run that ends in the
// middle of it, its warning box open, keeps a mode the display can show.
static bool video_mode_trying = false;
static video_mode_settings video_mode_before;

static void video_try_mode(void)
{
   video_mode_before = video_mode_in_settings();
   video_mode_trying = true;
}

// A change that failed: the settings of the mode it started from again.
static void video_put_back_mode(void)
{
   video_driver = video_mode_before.driver;
   video_screen_width = video_mode_before.width;
   video_screen_height = video_mode_before.height;
   video_color_depth = video_mode_before.depth;
   video_force_fullscreen = video_mode_before.fullscreen;
}

void video_save_settings(void)
{
   const video_mode_settings mode = video_mode_trying ? video_mode_before : video_mode_in_settings();
   set_config_id("video", "driver", mode.driver);
   set_config_int("video", "screen_width", mode.width);
   set_config_int("video", "screen_height", mode.height);
   set_config_int("video", "color_depth", mode.depth);
   set_config_int("video", "force_fullscreen", mode.fullscreen);
   set_config_int("video", "blitter", video_blitter_id);
   set_config_int("video", "filter_list", video_filter_list);
   set_config_int("video", "stretch_width", video_stretch_width);
   set_config_int("video", "stretch_height", video_stretch_height);
   set_config_int("video", "brightness", video_brightness);
   set_config_int("video", "display_status", video_display_status);
   set_config_int("video", "enable_vsync", video_enable_vsync);
   set_config_int("video", "edge_clipping", video_edge_clipping);
}

// ---------------------------------------------------------------- bitmaps

int video_create_buffers(int width, int height)
{
   // The status overlay is a view of the screen buffer's bottom-left corner;
   // a screen smaller than the overlay has no room for it (Allegro would
   // make a view that starts outside its parent).
   if (width < STATUS_W || height < STATUS_H)
      return video_fail(VIDEO_ERROR_STATUS_BUFFER, "Failed to create status buffer", __LINE__);
   video_screen_buffer = create_bitmap(width, height);
   if (!video_screen_buffer)
      return video_fail(VIDEO_ERROR_SCREEN_BUFFER, "Couldn't create screen buffer", __LINE__);
   clear_bitmap(video_screen_buffer);
   video_present_whole_buffer();

   video_page = nullptr;
   if (gfx_capabilities & GFX_HW_VRAM_BLIT)
      video_page = create_video_bitmap(width, height);

   video_status_buffer = create_sub_bitmap(video_screen_buffer, 0, height - STATUS_H, STATUS_W, STATUS_H);
   if (!video_status_buffer)
      return video_fail(VIDEO_ERROR_STATUS_BUFFER, "Failed to create status buffer", __LINE__);

   if (!video_keep_buffer) {
      video_base_buffer = create_bitmap_ex(8, BASE_SIZE, BASE_SIZE);
      video_buffer = video_base_buffer
                        ? create_sub_bitmap(video_base_buffer, FRAME_X, FRAME_Y, FRAME_W, FRAME_H)
                        : nullptr;
      if (!video_base_buffer || !video_buffer)
         return video_fail(VIDEO_ERROR_VIDEO_BUFFER, "Couldn't create video buffer", __LINE__);
      clear_bitmap(video_base_buffer);
   }

   video_crosshair_store = create_bitmap_ex(8, 16, 16);
   if (!video_crosshair_store)
      return video_fail(VIDEO_ERROR_CROSSHAIR_STORE, "Possible code fault", __LINE__);
   return 0;
}

static void video_destroy(BITMAP *&bitmap)
{
   if (bitmap)
      destroy_bitmap(bitmap);
   bitmap = nullptr;
}

void video_destroy_buffers(void)
{
   video_destroy(video_crosshair_store);
   if (!video_keep_buffer) {
      video_destroy(video_buffer);
      video_destroy(video_base_buffer);
   }
   video_destroy(video_status_buffer);
   video_destroy(video_page);
   video_destroy(video_screen_buffer);
}

// ---------------------------------------------------------------- init and exit

// A font that cannot be loaded is a setting like any other that holds
// nothing usable: the built-in font is used, and the console and the log
// say why (a message box would stop the start until it is answered).
static void video_font_failed(const char *path, const char *reason)
{
   char text[VIDEO_MESSAGE_SIZE];
   std::snprintf(text, sizeof text, "Font load failed: %s %s; the built-in font is used.", path, reason);
   std::fprintf(stderr, "%s\n", text);
   log_printf("%s\n", text);
}

static void video_choose_font(void)
{
   const char *path = get_config_string("gui", "font", "");
   font = (FONT *)datafile[SMALL_FONT_CLEAN].dat;
   if (!path || ustrlen(path) <= 1)
      return;
   if (!file_exists(path, FA_ALL, nullptr)) {
      video_font_failed(path, "does not exist");
      return;
   }
   // Only a file is loaded; a folder is no font either.
   FONT *loaded = exists(path) ? load_font(path, nullptr, nullptr) : nullptr;
   if (!loaded) {
      video_font_failed(path, "is no font Allegro can load");
      return;
   }
   font = loaded;
   video_font_loaded = 1;
}

// Allegro's X11 driver shows an 8-bit screen on a truecolour window through
// a conversion table that it fills with makecol of the window's depth, red
// and blue exchanged first: right for Allegro's own pixel layouts, which a
// truecolour mode replaces with the X server's and leaves so when it ends.
// An 8-bit mode set after one would show red and blue exchanged, so it
// starts from Allegro's layouts, as at the first start.
static void video_restore_pixel_layouts(void)
{
   _rgb_r_shift_15 = DEFAULT_RGB_R_SHIFT_15;
   _rgb_g_shift_15 = DEFAULT_RGB_G_SHIFT_15;
   _rgb_b_shift_15 = DEFAULT_RGB_B_SHIFT_15;
   _rgb_r_shift_16 = DEFAULT_RGB_R_SHIFT_16;
   _rgb_g_shift_16 = DEFAULT_RGB_G_SHIFT_16;
   _rgb_b_shift_16 = DEFAULT_RGB_B_SHIFT_16;
   _rgb_r_shift_24 = DEFAULT_RGB_R_SHIFT_24;
   _rgb_g_shift_24 = DEFAULT_RGB_G_SHIFT_24;
   _rgb_b_shift_24 = DEFAULT_RGB_B_SHIFT_24;
   _rgb_r_shift_32 = DEFAULT_RGB_R_SHIFT_32;
   _rgb_g_shift_32 = DEFAULT_RGB_G_SHIFT_32;
   _rgb_b_shift_32 = DEFAULT_RGB_B_SHIFT_32;
   _rgb_a_shift_32 = DEFAULT_RGB_A_SHIFT_32;
}

// Chooses the driver and the depth and sets the mode: 0, VIDEO_ERROR_DEPTH
// or VIDEO_ERROR_MODE, with nothing shown.
static int video_set_mode(void)
{
   int driver;
   if (video_driver != 0) {
      driver = video_driver;
   } else if (video_force_fullscreen) {
      driver = GFX_AUTODETECT_FULLSCREEN;
   } else if (desktop_color_depth() > 0) {
      driver = GFX_AUTODETECT_WINDOWED;
      if (video_color_depth == -1)
         video_color_depth = desktop_color_depth();
   } else {
      driver = GFX_AUTODETECT;
   }
   if (video_color_depth == -1)
      video_color_depth = 8;

   if (!video_depth_valid(video_color_depth))
      return VIDEO_ERROR_DEPTH;
   // A window beyond the desktop ends in an X error instead of a refusal, and
   // a screen below the minimum has no room for the overlays: both are
   // refused here.
   if (!video_size_fits(video_screen_width, video_screen_height))
      return VIDEO_ERROR_MODE;
   if (video_color_depth == 8)
      video_restore_pixel_layouts();
   set_color_depth(video_color_depth);
   if (set_gfx_mode(driver, video_screen_width, video_screen_height, 0, 0) != 0)
      return VIDEO_ERROR_MODE;
   return 0;
}

// Set once the settings have been read: later starts are the mode changes,
// which keep the values they set.
static bool video_settings_read = false;

int video_init(void)
{
   install_int_ex(video_message_timer, SECS_TO_TIMER(1));

   const bool first = !video_settings_read;
   if (first) {
      video_load_settings();
      video_settings_read = true;
   }

   int code = video_set_mode();
   bool fell_back = false;
   if (code != 0 && first) {
      // Settings the display cannot show never keep the program from
      // starting: it starts in the start values' window instead.
      video_driver = VIDEO_DEFAULT_DRIVER;
      video_screen_width = VIDEO_DEFAULT_WIDTH;
      video_screen_height = VIDEO_DEFAULT_HEIGHT;
      video_color_depth = VIDEO_DEFAULT_DEPTH;
      video_force_fullscreen = 0;
      code = video_set_mode();
      fell_back = code == 0;
   }
   if (code == VIDEO_ERROR_DEPTH)
      return video_fail(code, "Invalid color depth", __LINE__);
   if (code != 0)
      return video_fail(code, "set_gfx_mode() failed", __LINE__);
   if (video_color_depth != 8)
      set_color_conversion(COLORCONV_TOTAL);

   code = video_create_buffers(SCREEN_W, SCREEN_H);
   if (code != 0)
      return code;

   if (video_keep_palette) {
      video_set_palette(nullptr);
   } else {
      video_set_palette((const RGB *)datafile[MODERN_NTSC_PALETTE].dat);
      video_palette_id = MODERN_NTSC_PALETTE;
   }

   video_set_blitter(video_blitter_id);
   clear_bitmap(video_screen_buffer);

   video_small_font = (FONT *)datafile[SMALL_FONT].dat;
   video_choose_font();

   if (video_windowed()) {
      set_display_switch_mode(SWITCH_BACKGROUND);
   } else {
      set_display_switch_mode(SWITCH_AMNESIA);
      set_display_switch_callback(SWITCH_IN, video_switch_in);
      set_display_switch_callback(SWITCH_OUT, video_switch_out);
   }
   video_fullscreen_in_use = video_force_fullscreen;
   if (fell_back) {
      video_message("The display could not show the video mode of the settings; a %dx%d window is used instead.",
                    SCREEN_W, SCREEN_H);
      video_set_message_time(VIDEO_NOTICE_TIME);
   }
   return 0;
}

void video_exit(void)
{
   if (gfx_driver && !video_windowed()) {
      remove_display_switch_callback(video_switch_in);
      remove_display_switch_callback(video_switch_out);
   }
   remove_int(video_message_timer);
   set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);

   if (video_font_loaded) {
      destroy_font(font);
      font = (FONT *)datafile[SMALL_FONT_CLEAN].dat;
      video_font_loaded = 0;
   }

   if (video_current_blitter) {
      if (video_current_blitter->exit)
         video_current_blitter->exit();
      video_current_blitter = nullptr;
   }

   video_destroy_buffers();
   video_save_settings();
}

// ---------------------------------------------------------------- mode changes

// Closes and reopens the output with the frame buffer and palette kept.
static int video_reopen(void)
{
   video_keep_palette = 1;
   video_keep_buffer = 1;
   video_exit();
   return video_init();
}

static void video_reopen_done(void)
{
   video_mode_trying = false;
   video_save_settings();
   video_keep_palette = 0;
   video_keep_buffer = 0;
   if (gui_active)
      show_mouse(screen);
}

// The second attempt after a failed change: the caller has put the previous
// setting back into its variable, which video_exit writes into the
// configuration, so video_init reads it back. When that fails too there is no
// display left to draw on: the program ends the way a failed start does.
// The machine rests meanwhile, as in the warning box before it: a mode
// change touches nothing of it, and the setting is the one in use again.
static void video_reopen_fallback(void)
{
   const quit_resting resting;
   video_exit();
   if (video_init() != 0) {
      set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
      std::fputs("PANIC: Failed to restore the previous video mode!\n", stderr);
      std::exit(1);
   }
}

int video_reinit(void)
{
   // The caller has set the full-screen setting to try.
   video_try_mode();
   video_mode_before.fullscreen = video_fullscreen_in_use;
   int code = video_reopen();
   if (code != 0) {
      video_put_back_mode();
      video_reopen_fallback();
   }
   video_reopen_done();
   return code;
}

void video_set_resolution(int width, int height)
{
   if (gfx_driver ? (SCREEN_W == width && SCREEN_H == height) : (width == 0 && height == 0))
      return;
   video_try_mode();
   video_screen_width = width;
   video_screen_height = height;
   if (video_reopen() != 0) {
      video_put_back_mode();
      video_reopen_fallback();
   }
   video_reopen_done();
}

void video_set_color_depth(int depth)
{
   if (video_color_depth == depth)
      return;
   video_try_mode();
   video_color_depth = depth;
   if (video_reopen() != 0) {
      video_put_back_mode();
      video_reopen_fallback();
   }
   video_reopen_done();
}

void video_set_driver(int driver)
{
   const int in_use = gfx_driver ? gfx_driver->id : 0;
   if (driver == in_use)
      return;
   video_try_mode();
   video_driver = driver;
   if (video_reopen() != 0) {
      // The driver that ran before comes back by its id (an automatic
      // choice could take another), and the setting is again what it was.
      video_put_back_mode();
      video_driver = in_use;
      video_reopen_fallback();
      video_driver = video_mode_before.driver;
   }
   video_reopen_done();
}

int video_get_color_depth(void) { return video_color_depth; }

// ---------------------------------------------------------------- display switching

void video_switch_out(void)
{
   if (!gui_active)
      audio_suspend();
}

void video_switch_in(void)
{
   // What the screen showed was lost while the display was switched away.
   video_present_whole_buffer();
   if (!gui_active)
      audio_resume();
}
