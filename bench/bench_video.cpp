// Video output on a real display (run it under X).
//
//   bench_video [frames]
//       opens the configured mode and measures video_blit per frame with the
//       normal and the stretched blitter.
//   bench_video --check-modes
//       the mode changes and their fallbacks, each checked; then shows a
//       known frame through the normal blitter and keeps presenting it,
//       passing keys to the brightness keys, until a file "done" appears in
//       the current folder; a file "overlays" turns on the status overlay
//       and shows a message. Used by the end-to-end video test, which
//       compares a screenshot with "expected.bmp" written here.
#include <allegro.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/machine.h"
#include "video/data.h"
#include "video/video.h"

namespace {

// Raised by check alone; check_modes turns it into the exit status at its end.
int failures = 0;

// Records a failure and carries on, so one run reports on the later checks too. The flush matters
// when stdout is a pipe or a file, where lines would otherwise sit in the buffer.
void check(bool ok, const char *what)
{
   std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
   std::fflush(stdout);
   if (!ok)
      failures++;
}

// Fills the frame with 16 x 15 pixel blocks of palette entries 1 to 64; entry 0 is never used.
// Pixel (20, 31) lies in column 1 of block row 2 and gets 1 + (1 + 2 * 16) % 64 = 34. On a 256
// pixel wide frame the pattern repeats every four block rows, or 60 lines.
void pattern(BITMAP *frame)
{
   for (int y = 0; y < frame->h; y++)
      for (int x = 0; x < frame->w; x++)
         putpixel(frame, x, y, 1 + ((x / 16) + (y / 15) * 16) % 64);
}

struct snapshot {
   // Kept only to compare the address; the snapshot does not own the bitmap.
   BITMAP *frame;
   std::vector<unsigned char> pixels;
   PALETTE palette;
   int brightness;
};

snapshot take(void)
{
   snapshot s;
   s.frame = video_buffer;
   for (int y = 0; y < video_buffer->h; y++)
      for (int x = 0; x < video_buffer->w; x++)
         s.pixels.push_back((unsigned char)getpixel(video_buffer, x, y));
   std::memcpy(s.palette, video_palette, sizeof s.palette);
   s.brightness = video_brightness;
   return s;
}

// The address is compared as well as the pixels, so a new bitmap with the same picture does not
// pass. Both keep flags must also be clear again once a mode change is over.
bool intact(const snapshot &before)
{
   snapshot now = take();
   return now.frame == before.frame && now.pixels == before.pixels &&
          std::memcmp(now.palette, before.palette, sizeof now.palette) == 0 &&
          now.brightness == before.brightness && !video_keep_buffer && !video_keep_palette;
}

int check_modes(void)
{
   if (video_init() != 0) {
      std::printf("FAIL: video_init\n");
      return 1;
   }
   std::printf("mode %dx%dx%d\n", SCREEN_W, SCREEN_H, bitmap_color_depth(screen));
   check(SCREEN_W == 640 && SCREEN_H == 480, "640x480 at the first start");
   check(video_color_depth == 32 && bitmap_color_depth(screen) == 32, "32 bits from the desktop");
   check(video_get_palette_id() == MODERN_NTSC_PALETTE, "first palette is MODERN_NTSC_PALETTE");

   pattern(video_buffer);
   video_brightness = 50;
   video_set_palette(nullptr);
   // Taken after the brightness and palette calls, since every later intact() compares against
   // this one state.
   snapshot before = take();

   // Full screen on a server without mode switching: back to the window.
   video_force_fullscreen = 1;
   int code = video_reinit();
   std::printf("full-screen reinit returned %d\n", code);
   check(intact(before), "full-screen toggle keeps frame buffer and palette");
   // Either result is accepted. After a success the flag is cleared and the mode set again, so
   // that the checks below do not start with full screen forced.
   if (code != 0)
      check(video_force_fullscreen == 0 && gfx_driver && gfx_driver->windowed, "failed full screen falls back");
   else
      video_force_fullscreen = 0, video_reinit();

   video_set_color_depth(12);
   check(video_color_depth == 32 && bitmap_color_depth(screen) == 32, "unavailable depth falls back to 32");
   // The default of 0 makes a missing entry fail the check.
   check(get_config_int("video", "color_depth", 0) == 32, "old depth in the configuration");
   check(intact(before), "failed depth change keeps frame buffer and palette");

   // The running driver's id and the configured setting are held apart because they can differ,
   // and each is compared with its own old value.
   const int driver_in_use = gfx_driver->id, driver_setting = video_driver;
   video_set_driver(AL_ID('D', 'X', 'W', 'N'));
   check(gfx_driver && gfx_driver->id == driver_in_use, "Windows driver id falls back to the driver in use");
   check(video_driver == driver_setting && get_config_id("video", "driver", -1) == driver_setting,
         "driver setting stays as it was");
   check(intact(before), "failed driver change keeps frame buffer and palette");

   // An unchanged address shows that the screen buffer was not replaced.
   BITMAP *buffer = video_screen_buffer;
   video_set_resolution(640, 480);
   check(video_screen_buffer == buffer, "the size in use changes nothing");

   video_set_resolution(-16, 480);
   check(SCREEN_W == 640 && SCREEN_H == 480, "refused size comes back in the old size");
   check(get_config_int("video", "screen_width", 0) == 640 && get_config_int("video", "screen_height", 0) == 480,
         "old size in the configuration");
   check(intact(before), "failed size change keeps frame buffer and palette");

   video_set_resolution(800, 600);
   check(SCREEN_W == 800 && SCREEN_H == 600, "800x600");
   // These are the margins of a 512 x 480 picture: (800 - 512) / 2 = 144 and (600 - 480) / 2 = 60.
   check(video_blit_x == 144 && video_blit_y == 60, "stretched picture centred at (144, 60)");
   check(intact(before), "size change keeps frame buffer and palette");

   // A known frame through the normal blitter, for the screenshot.
   video_set_blitter(BLITTER_NORMAL);
   // Set by hand, as no cartridge is loaded here; cleared again before video_exit.
   rom_is_loaded = 1;
   video_blit(screen);
   BITMAP *expected = create_bitmap_ex(32, 256, 240);
   // Going from palette indices to 32 bits, Allegro looks each pixel up in its current palette, so
   // the file holds colours at the frame's own size, without scaling.
   blit(video_buffer, expected, 0, 0, 0, 0, 256, 240);
   save_bitmap("expected.bmp", expected, video_palette);
   destroy_bitmap(expected);
   std::printf("picture at %d %d\n", video_blit_x, video_blit_y);
   // Printed only once expected.bmp is complete and the picture's position is out.
   std::printf("ready\n");
   std::fflush(stdout);

   install_keyboard();
   bool overlays = false;
   while (!exists("done")) {
      // The flag lets this run once, although the file may stay in place.
      if (!overlays && exists("overlays")) {
         overlays = true;
         video_display_status = 1;
         video_message("Overlay check: the newest message of the history");
         video_message_time = 60000;
         std::printf("overlays on\n");
         std::fflush(stdout);
      }
      // Empties the key queue before the next video_blit, so that one presentation follows all the
      // waiting keys.
      while (keypressed()) {
         int k = readkey();
         video_handle_key(k);
         std::printf("brightness %d\n", video_brightness);
         std::fflush(stdout);
      }
      video_blit(screen);
      // Leaves the processor idle between passes and holds the loop to about 50 a second (1000 /
      // 20).
      rest(20);
   }
   rom_is_loaded = 0;
   video_display_status = 0;
   video_exit();
   return failures ? 1 : 0;
}

void measure(int frames)
{
   if (video_init() != 0)
      return;
   pattern(video_buffer);
   rom_is_loaded = 1;
   // Both blitters are timed in the same mode, within one video_init and video_exit pair.
   for (int id : {BLITTER_NORMAL, BLITTER_STRETCHED}) {
      video_set_blitter(id);
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < frames; i++)
         video_blit(screen);
      // A plain mean over all passes, the first one included.
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      std::printf("%-10s %dx%dx%d: %.3f ms per frame\n", video_blitter_names[id], SCREEN_W, SCREEN_H,
                  video_color_depth, ms / frames);
   }
   rom_is_loaded = 0;
   video_exit();
}

} // namespace

int main(int argc, char *argv[])
{
   // The timer is installed only if Allegro has started.
   if (allegro_init() != 0 || install_timer() != 0) {
      std::fprintf(stderr, "bench_video: Allegro needs a display\n");
      return 1;
   }
   set_window_title("Qelvane video check");
   // Must come before video_init; the configuration values that check_modes reads back are looked
   // up in this file.
   set_config_file("qelvanew.cfg");
   bool modes = argc > 1 && std::strcmp(argv[1], "--check-modes") == 0;
   if (modes)
      return check_modes();
   measure(argc > 1 ? std::atoi(argv[1]) : 300);
   return 0;
}
END_OF_MAIN()
