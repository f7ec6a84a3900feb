// Frame presentation: edge clipping, the light-gun crosshair, the blitter,
// scanlines, the status overlay and the on-screen message history, then the
// copy to the screen. Also the message service and its countdown timer.
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>

#include "core/cpu.h"
#include "core/input.h"
#include "core/log.h"
#include "core/machine.h"
#include "gui/gui.h"
#include "sound/audio.h"
#include "video/data.h"
#include "video/video.h"

char video_message_history[VIDEO_MESSAGE_LINES][VIDEO_MESSAGE_SIZE];
int video_message_time = 0;

enum { CLIP_BORDER = 13 };

// Overlay colours.
static int video_white(void) { return palette_color[33]; }
static int video_shadow(void) { return palette_color[0]; }
static int video_grey(int level) { return video_create_color(level, level, level); }

static int video_message_time_now(void)
{
   return std::atomic_ref<int>(video_message_time).load();
}

void video_set_message_time(int milliseconds)
{
   std::atomic_ref<int>(video_message_time).store(milliseconds);
}

static bool video_chat_open(void) { return (input_mode & INPUT_MODE_CHAT) != 0; }

// ---------------------------------------------------------------- frame steps

static void video_clip_edges(BITMAP *frame)
{
   const int w = frame->w, h = frame->h;
   if (video_edge_clipping & VIDEO_EDGE_CLIP_HORIZONTAL) {
      rectfill(frame, 0, 0, CLIP_BORDER - 1, h - 1, 0);
      rectfill(frame, w - CLIP_BORDER, 0, w - 1, h - 1, 0);
   }
   if (video_edge_clipping & VIDEO_EDGE_CLIP_VERTICAL) {
      rectfill(frame, 0, 0, w - 1, CLIP_BORDER - 1, 0);
      rectfill(frame, 0, h - CLIP_BORDER, w - 1, h - 1, 0);
   }
}

void video_apply_filters(void)
{
   BITMAP *dest = video_screen_buffer;
   int color;
   if (video_filter_list & VIDEO_FILTER_SCANLINES_100) {
      color = 0;
   } else if (video_filter_list & VIDEO_FILTER_SCANLINES_50) {
      set_trans_blender(0, 0, 0, 127);
      drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
      color = makecol(0, 0, 0);
   } else if (video_filter_list & VIDEO_FILTER_SCANLINES_25) {
      set_trans_blender(0, 0, 0, 63);
      drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
      color = makecol(0, 0, 0);
   } else {
      return;
   }
   for (int y = 0; y < dest->h; y += 2)
      hline(dest, video_blit_x, y, dest->w, color);
   solid_mode();
}

static void video_shadowed_text(BITMAP *dest, FONT *f, int x, int y, int color, const char *text)
{
   textout_ex(dest, f, text, x + 1, y + 1, video_shadow(), -1);
   textout_ex(dest, f, text, x, y, color, -1);
}

static void video_draw_status(BITMAP *dest)
{
   const int h = dest->h;
   char text[64];
   FONT *f = video_small_font;
   video_shadowed_text(dest, f, 16, h - 114, video_white(), "Video:");
   video_shadowed_text(dest, f, 16, h - 82, video_white(), "Audio:");
   video_shadowed_text(dest, f, 16, h - 50, video_white(), "Core:");
   uszprintf(text, sizeof text, "%02d FPS", video_fps);
   video_shadowed_text(dest, f, 20, h - 100, video_white(), text);
   if (audio_enable_output)
      uszprintf(text, sizeof text, "%02d FPS", audio_fps);
   else
      ustrzcpy(text, sizeof text, "Disabled");
   video_shadowed_text(dest, f, 20, h - 68, video_white(), text);
   uszprintf(text, sizeof text, "%02d Hz", core_hertz);
   video_shadowed_text(dest, f, 20, h - 36, video_white(), text);
   uszprintf(text, sizeof text, "PC: $%04X", cpu_current ? cpu_current->pc : 0);
   video_shadowed_text(dest, f, 20, h - 22, video_white(), text);
}

// Sum of the heights of the ten slots, two rows for one too wide to fit.
static int video_history_height(int width)
{
   const int th = text_height(font);
   int sum = 0;
   for (int i = 0; i < VIDEO_MESSAGE_LINES; i++)
      sum += text_length(font, video_message_history[i]) > width - 8 ? 2 * (th + 1) : th + 1;
   return sum;
}

int video_message_area_top(int width, int height)
{
   return height - video_history_height(width) - text_height(font) - 10;
}

static void video_draw_messages(BITMAP *dest)
{
   const int W = dest->w, H = dest->h;
   const int th = text_height(font);
   const int y0 = video_message_area_top(W, H);
   const int white = video_white(), shadow = video_shadow();

   if (video_chat_open()) {
      drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
      rectfill(dest, 0, y0, W - 1, H - 1, video_grey(127));
      solid_mode();
      rect(dest, 0, y0, W - 1, H - 1, white);
      hline(dest, 3, y0 + 1, W - 2, shadow);
      hline(dest, 0, H - th - 6, W - 2, white);
      hline(dest, 3, H - th - 5, W - 2, shadow);
   }

   const int space = text_length(font, " ");
   const int light = video_grey(191);
   int y = y0 + 3;
   for (int slot = 0; slot < VIDEO_MESSAGE_LINES; slot++) {
      char words[VIDEO_MESSAGE_SIZE];
      ustrzcpy(words, sizeof words, video_message_history[slot]);
      const int color = slot == VIDEO_MESSAGE_LINES - 1 ? white : light;
      int x = 4;
      char *last = nullptr;
      for (char *word = ustrtok_r(words, " ", &last); word; word = ustrtok_r(nullptr, " ", &last)) {
         const int w = text_length(font, word);
         if (x + w > W - 5) {
            x = 9;
            y += th + 1;
         }
         textout_ex(dest, font, word, x + 1, y + 1, shadow, -1);
         textout_ex(dest, font, word, x, y, color, -1);
         x += w + space + 1;
      }
      y += th + 1;
   }

   if (video_chat_open()) {
      const int length = ustrlen(chat_text);
      const char *visible = chat_text + uoffset(chat_text, chat_scroll < length ? chat_scroll : length);
      textout_ex(dest, font, visible, 5, H - th - 2, shadow, -1);
      textout_ex(dest, font, visible, 4, H - th - 3, white, -1);
      const int w = text_length(font, visible);
      hline(dest, w + 6, H - 3, w + 11, shadow);
      hline(dest, w + 5, H - 4, w + 10, white);
   }
}

// ---------------------------------------------------------------- presenting

// What reaches the target is only what may have changed in the screen
// buffer since the last frame was presented there: the parts of the picture
// drawn from parts of the frame that changed, the scanlines, the status
// corner (cleared after every frame) and the message area, drawn this frame
// or erased after the last one. The whole picture counts as changed when
// the blitter, its place or the palette did. The whole buffer goes out
// after anything else may have drawn on the target or into the buffer: a
// new target, the menu interface now or at the last frame, a new or cleared
// buffer, a display switched back in, the size notice.
enum {
   VIDEO_FRAME_W = 256,
   VIDEO_FRAME_H = 240,
   // One part of the picture for each row of the frame at most, the
   // scanlines, the status corner and the message area.
   VIDEO_PRESENT_RECTS = VIDEO_FRAME_H + 3
};

struct video_rect {
   int x, y, w, h;
};

static BITMAP *video_presented_target = nullptr;
static std::atomic<bool> video_present_everything{true};
static bool video_presented_with_gui = false;
// The top of the message area erased after the last frame, or the buffer's
// height when nothing was erased.
static int video_erased_messages_top = 0;
// Where the picture in the buffer was drawn over after the last frame: all
// of it (scanlines); the whole width from one row down (the message area's
// erase); the status corner's columns from one row down (its clear). A row
// of the buffer's height stands for nowhere.
static bool video_overdrawn_all = true;
static int video_overdrawn_top = 0;
static int video_overdrawn_status_top = 0;

const video_span *video_columns_to_draw = nullptr;

// What the blitter drew from last time.
static struct {
   bool valid;
   uint8_t frame[VIDEO_FRAME_H][VIDEO_FRAME_W];
   // The screen palette and Allegro's (which a fade changes alone); the
   // pixel values of the palette follow Allegro's.
   PALETTE palette, current;
   const video_blitter *blitter;
   video_rect place;
} video_drawn;

void video_present_whole_buffer(void) { video_present_everything.store(true); }

// Where the two rows first and last differ, in whole groups of eight
// pixels; an empty span when they match.
static video_span video_row_change(const uint8_t *kept, const uint8_t *now)
{
   enum { GROUPS = VIDEO_FRAME_W / 8 };
   if (std::memcmp(kept, now, VIDEO_FRAME_W) == 0)
      return {0, 0};
   uint64_t a[GROUPS], b[GROUPS];
   std::memcpy(a, kept, sizeof a);
   std::memcpy(b, now, sizeof b);
   int from = 0, to = GROUPS;
   while (from < to && a[from] == b[from])
      from++;
   while (to > from && a[to - 1] == b[to - 1])
      to--;
   return {8 * from, 8 * to};
}

// Which columns of each row of the frame differ from what the blitter drew
// from last time (all of every row when anything else the picture depends
// on changed); the frame is kept for the next time.
static void video_changed_frame(BITMAP *frame, video_span changed[VIDEO_FRAME_H])
{
   const video_rect place = {video_blit_x, video_blit_y, video_blit_width, video_blit_height};
   const bool fits = frame->w == VIDEO_FRAME_W && frame->h == VIDEO_FRAME_H;
   const bool all = !video_drawn.valid || !fits || video_drawn.blitter != video_current_blitter ||
                    std::memcmp(&video_drawn.place, &place, sizeof place) != 0 ||
                    std::memcmp(video_drawn.palette, video_palette, sizeof(PALETTE)) != 0 ||
                    std::memcmp(video_drawn.current, _current_palette, sizeof(PALETTE)) != 0;
   video_drawn.valid = fits;
   video_drawn.blitter = video_current_blitter;
   video_drawn.place = place;
   std::memcpy(video_drawn.palette, video_palette, sizeof(PALETTE));
   std::memcpy(video_drawn.current, _current_palette, sizeof(PALETTE));
   for (int y = 0; y < VIDEO_FRAME_H; y++) {
      if (!fits) {
         changed[y] = {0, VIDEO_FRAME_W};
         continue;
      }
      changed[y] = all ? video_span{0, VIDEO_FRAME_W} : video_row_change(video_drawn.frame[y], frame->line[y]);
      if (changed[y].from < changed[y].to)
         std::memcpy(video_drawn.frame[y], frame->line[y], VIDEO_FRAME_W);
   }
}

// The buffer row just below what frame row y is drawn to.
static int video_row_bottom(int y)
{
   return video_blit_y + ((y + 1) * video_blit_height + VIDEO_FRAME_H - 1) / VIDEO_FRAME_H;
}

// The parts of the picture drawn from changed parts of the frame: for each
// row of the frame, the columns that changed in the rows within the
// blitter's reach, widened by the reach, as a rectangle of the picture.
static int video_picture_parts(const video_span changed[VIDEO_FRAME_H], video_rect *parts)
{
   const int reach = video_blit_reach;
   const int pw = video_blit_width, ph = video_blit_height;
   const int buffer_w = video_screen_buffer->w, buffer_h = video_screen_buffer->h;
   int count = 0;
   for (int y = 0; y < VIDEO_FRAME_H; y++) {
      int from = VIDEO_FRAME_W, to = 0;
      for (int near = std::max(y - reach, 0); near <= std::min(y + reach, VIDEO_FRAME_H - 1); near++)
         if (changed[near].from < changed[near].to) {
            from = std::min(from, changed[near].from - reach);
            to = std::max(to, changed[near].to + reach);
         }
      if (from >= to)
         continue;
      const int left = std::max(video_blit_x + std::max(from, 0) * pw / VIDEO_FRAME_W, 0);
      const int right =
         std::min(video_blit_x + (std::min(to, (int)VIDEO_FRAME_W) * pw + VIDEO_FRAME_W - 1) / VIDEO_FRAME_W, buffer_w);
      const int top = std::max(video_blit_y + y * ph / VIDEO_FRAME_H, 0);
      const int bottom = std::min(video_row_bottom(y), buffer_h);
      if (left >= right || top >= bottom)
         continue;
      // A part that goes on below the last one joins it when the rectangle
      // taking in both is not much larger than the two (fewer, larger copies
      // cost less than many small ones).
      video_rect *previous = count > 0 ? &parts[count - 1] : nullptr;
      if (previous && previous->y + previous->h >= top) {
         const int joined_left = std::min(previous->x, left);
         const int joined_right = std::max(previous->x + previous->w, right);
         const long joined = (long)(joined_right - joined_left) * (bottom - previous->y);
         const long apart = (long)previous->w * previous->h + (long)(right - left) * (bottom - top);
         if (joined <= apart + apart / 2) {
            *previous = {joined_left, previous->y, joined_right - joined_left, bottom - previous->y};
            continue;
         }
      }
      parts[count++] = {left, top, right - left, bottom - top};
   }
   return count;
}

// What of each row of the frame the blitter draws: what changed, and where
// something else drew over its picture after the last frame (the span that
// takes in both); everything after a clear of the buffer or scanlines.
static void video_choose_columns(const video_span changed[VIDEO_FRAME_H], video_span draw[VIDEO_FRAME_H])
{
   const bool all = video_present_everything.load() || video_overdrawn_all;
   const int pw = video_blit_width;
   // The frame columns whose picture the status corner reaches.
   const int status_columns =
      pw > 0 ? std::clamp(((video_status_buffer->w - video_blit_x) * VIDEO_FRAME_W + pw - 1) / pw, 0, (int)VIDEO_FRAME_W)
             : VIDEO_FRAME_W;
   for (int y = 0; y < VIDEO_FRAME_H; y++) {
      const int bottom = video_row_bottom(y);
      video_span span = all ? video_span{0, VIDEO_FRAME_W} : changed[y];
      video_span over = {0, 0};
      if (bottom > video_overdrawn_top)
         over = {0, VIDEO_FRAME_W};
      else if (bottom > video_overdrawn_status_top)
         over = {0, status_columns};
      if (over.from < over.to)
         span = span.from < span.to ? video_span{0, std::max(span.to, over.to)} : over;
      draw[y] = span;
   }
}

// The rectangles of the screen buffer this frame may have changed.
static int video_changed_rects(video_rect rects[VIDEO_PRESENT_RECTS], const video_span changed[VIDEO_FRAME_H],
                               int messages_top)
{
   const int w = video_screen_buffer->w, h = video_screen_buffer->h;
   int count = 0;
   if (video_filter_list & VIDEO_FILTER_ALL) {
      // The scanlines run from the picture's left edge to the right edge of
      // the buffer on every even row, the picture among them.
      const int left = video_blit_x > 0 ? video_blit_x : 0;
      rects[count++] = {left, 0, w - left, h};
   } else {
      count = video_picture_parts(changed, rects);
   }
   rects[count++] = {0, h - video_status_buffer->h, video_status_buffer->w, video_status_buffer->h};
   const int top = messages_top < video_erased_messages_top ? messages_top : video_erased_messages_top;
   if (top < h)
      rects[count++] = {0, top, w, h - top};
   return count;
}

static void video_copy_rects(BITMAP *from, BITMAP *to, const video_rect *rects, int count)
{
   for (int i = 0; i < count; i++)
      blit(from, to, rects[i].x, rects[i].y, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
}

// changed: what changed in each row of the frame; messages_top: where the
// message history was drawn this frame, or the buffer's height when it was
// not.
static void video_present(BITMAP *target, const video_span changed[VIDEO_FRAME_H], int messages_top)
{
   BITMAP *buffer = video_screen_buffer;
   video_rect rects[VIDEO_PRESENT_RECTS];
   int count;
   const bool everything = video_present_everything.exchange(false) || target != video_presented_target ||
                           gui_active || video_presented_with_gui;
   if (everything) {
      rects[0] = {0, 0, buffer->w, buffer->h};
      count = 1;
   } else {
      count = video_changed_rects(rects, changed, messages_top);
   }
   video_presented_target = target;
   video_presented_with_gui = gui_active;

   if (video_page) {
      acquire_bitmap(video_page);
      video_copy_rects(buffer, video_page, rects, count);
      release_bitmap(video_page);
      if (video_enable_vsync)
         vsync();
      video_copy_rects(video_page, target, rects, count);
   } else {
      acquire_bitmap(target);
      if (video_enable_vsync)
         vsync();
      video_copy_rects(buffer, target, rects, count);
      release_bitmap(target);
   }
}

void video_blit(BITMAP *target)
{
   if (!target)
      log_assertion_failed(__LINE__, "video");
   if (!rom_is_loaded || !video_buffer || !video_screen_buffer || !video_current_blitter)
      return;

   video_clip_edges(video_buffer);

   const bool crosshair = input_enable_zapper && !gui_active;
   const int gun_x = input_zapper_x - 7, gun_y = input_zapper_y - 7;
   if (crosshair) {
      blit(video_buffer, video_crosshair_store, gun_x, gun_y, 0, 0, 16, 16);
      masked_blit((BITMAP *)datafile[GUN_SPRITE].dat, video_buffer, 0, 0, gun_x, gun_y, 16, 16);
   }

   video_span changed[VIDEO_FRAME_H];
   video_changed_frame(video_buffer, changed);
   video_span draw[VIDEO_FRAME_H];
   video_choose_columns(changed, draw);
   video_columns_to_draw = draw;
   video_current_blitter->blit(video_buffer, video_screen_buffer, video_blit_x, video_blit_y);
   video_columns_to_draw = nullptr;

   if (crosshair)
      blit(video_crosshair_store, video_buffer, 0, 0, gun_x, gun_y, 16, 16);

   video_apply_filters();

   if (video_display_status && !gui_active)
      video_draw_status(video_screen_buffer);

   // Decided once a frame: the timer may run out between the drawing and
   // the erase, which must then still take the history away.
   const int w = video_screen_buffer->w, h = video_screen_buffer->h;
   const bool messages = (video_message_time_now() > 0 || video_chat_open()) && !gui_active;
   const int messages_top = messages ? video_message_area_top(w, h) : h;
   if (messages)
      video_draw_messages(video_screen_buffer);

   video_present(target, changed, messages_top);

   video_erased_messages_top = messages_top;
   if (messages)
      rectfill(video_screen_buffer, 0, messages_top, w - 1, h - 1, video_shadow());
   clear_to_color(video_status_buffer, 0);

   video_overdrawn_all = (video_filter_list & VIDEO_FILTER_ALL) != 0;
   video_overdrawn_top = video_erased_messages_top;
   video_overdrawn_status_top = video_blit_x < video_status_buffer->w ? h - video_status_buffer->h : h;
}

// ---------------------------------------------------------------- messages

void video_message(const char *format, ...)
{
   char text[VIDEO_MESSAGE_SIZE];
   va_list args;
   va_start(args, format);
   uvszprintf(text, sizeof text, format, args);
   va_end(args);

   for (int i = 1; i < VIDEO_MESSAGE_LINES; i++)
      ustrzcpy(video_message_history[i - 1], VIDEO_MESSAGE_SIZE, video_message_history[i]);
   ustrzcpy(video_message_history[VIDEO_MESSAGE_LINES - 1], VIDEO_MESSAGE_SIZE, text);

   log_printf("%s\n", text);
}

void video_message_timer(void)
{
   std::atomic_ref<int> time(video_message_time);
   if (time.load() > 0)
      time.fetch_sub(1000);
}
END_OF_FUNCTION(video_message_timer)

void video_set_filter_list(int flags)
{
   video_filter_list = flags;
   if (video_screen_buffer)
      clear_bitmap(video_screen_buffer);
   video_present_whole_buffer();
}

int video_get_filter_list(void) { return video_filter_list; }
