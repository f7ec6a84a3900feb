// Themed dialog objects and menu drawing. Everything is drawn onto Allegro's
// GUI target in the colours of the current theme.
#include "gui/objects.h"

#include "core/log.h"
#include "core/quit.h"
#include "core/save.h"
#include "gui/gui.h"
#include "gui/net.h"
#include "video/video.h"

static const char OBJECTS_SOURCE[] = "include/gui/objects";

// The caller passes its own __LINE__, so a failed check reports the object procedure rather than
// this helper.
static void gui_require_object(const DIALOG *d, int line)
{
   if (!d)
      log_assertion_failed(line, OBJECTS_SOURCE);
}

// Serves dialog objects and menu items alike, since Allegro marks both as disabled with the same
// D_DISABLED bit.
static int gui_text_color(int flags)
{
   return gui_pixel((flags & D_DISABLED) ? GUI_COLOR_DISABLED : GUI_COLOR_TEXT);
}

// A dialog's pass rests; what a button, a check box, a radio or a list runs
// may change the machine, and holds it meanwhile.
static int gui_call(void *callback, DIALOG *d)
{
   const quit_working working;
   return ((gui_object_callback)callback)(d);
}

// ---------------------------------------------------------------- fonts

// The label, the frame and the close button draw with a font of their own:
// gui_font_in puts it in force (when set) and gives back the font it took the
// place of, which the caller keeps until gui_font_out. Each caller keeps its
// own, since swaps nest: Allegro's button draws itself again while it follows
// a held mouse button, so the close button swaps again inside its own click.
static FONT *gui_font_in(FONT *own)
{
   FONT *saved = font;
   if (own)
      font = own;
   return saved;
}

static void gui_font_out(FONT *saved) { font = saved; }

// ---------------------------------------------------------------- drawing helpers

static bool gui_flat_body(void)
{
   const gui_theme_color &a = gui_current_theme[GUI_COLOR_GRADIENT_START];
   const gui_theme_color &b = gui_current_theme[GUI_COLOR_GRADIENT_END];
   return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The body of frames and popup items: rows top to bottom of the w columns
// from x, one colour, or the theme's gradient one step a column.
static void gui_fill_body(BITMAP *bmp, int x, int top, int w, int bottom)
{
   if (gui_flat_body()) {
      // Allegro includes both corners, so x 10 and w 5 fill columns 10 to 14; `bottom` is already
      // the last row.
      rectfill(bmp, x, top, x + w - 1, bottom, gui_pixel(GUI_COLOR_GRADIENT_START));
      return;
   }
   if (w <= 0)
      return;
   // This call sets up a gradient of w steps; the calls in the loop pass zeros and a position, and
   // return the pixel to draw there.
   video_create_gradient(gui_pixel(GUI_COLOR_GRADIENT_START), gui_pixel(GUI_COLOR_GRADIENT_END), w, 0, 0);
   for (int i = 0; i < w; i++)
      for (int row = top; row <= bottom; row++)
         putpixel(bmp, x + i, row, video_create_gradient(0, 0, 0, x + i, row));
}

// Text with its one-pixel shadow; '&' underlines the next letter.
static void gui_shadowed_text(BITMAP *bmp, const char *text, int x, int y, int color)
{
   // The shadow goes first so that the text covers it where they overlap; background -1 leaves the
   // body visible between the letters.
   gui_textout_ex(bmp, text, x + 1, y + 1, gui_pixel(GUI_COLOR_SHADOW), -1, FALSE);
   gui_textout_ex(bmp, text, x, y, color, -1, FALSE);
}

void gui_redraw_object(DIALOG *d)
{
   // The cursor is hidden while drawing; otherwise the background saved beneath it would later be
   // put back over the new pixels.
   scare_mouse();
   object_message(d, MSG_DRAW, 0);
   unscare_mouse();
}

static bool gui_is_press(int msg) { return msg == MSG_CLICK || msg == MSG_KEY; }

// Allegro's dialog player sends a held button's click again and again; a
// press acts once, when the button is let go.
static void gui_wait_for_release(int msg)
{
   if (msg != MSG_CLICK)
      return;
   while (gui_mouse_b() && !quit_requested()) {
      poll_mouse();
      gui_present();
   }
}

// ---------------------------------------------------------------- label

int gui_label_proc(int msg, DIALOG *d, int)
{
   gui_require_object(d, __LINE__);
   if (msg == MSG_DRAW && d->dp2) {
      FONT *saved = gui_font_in((FONT *)d->dp3);
      gui_shadowed_text(gui_get_screen(), (const char *)d->dp2, d->x, d->y, gui_text_color(d->flags));
      gui_font_out(saved);
   }
   return D_O_K;
}

// ---------------------------------------------------------------- frame

static void gui_draw_frame(const DIALOG *d)
{
   BITMAP *bmp = gui_get_screen();
   const int X = d->x, Y = d->y, W = d->w, H = d->h, R = X + W, B = Y + H;

   rect(bmp, X + 1, Y + 1, R, B, gui_pixel(GUI_COLOR_SHADOW));
   gui_fill_body(bmp, X, Y, W, B - 1);
   rect(bmp, X, Y, R - 1, B - 1, gui_pixel(GUI_COLOR_BORDER));

   FONT *saved = gui_font_in((FONT *)d->dp3);
   const int T = text_height(font);
   rectfill(bmp, X + 1, Y + 1, R - 2, Y + T + 10, gui_pixel(GUI_COLOR_WINDOW));
   if (d->dp2) {
      textout_ex(bmp, font, (const char *)d->dp2, X + 7, Y + 7, gui_pixel(GUI_COLOR_SHADOW), -1);
      textout_ex(bmp, font, (const char *)d->dp2, X + 6, Y + 6, gui_pixel(GUI_COLOR_TEXT), -1);
   }
   hline(bmp, X + 1, Y + T + 10, R - 2, gui_pixel(GUI_COLOR_BORDER));
   hline(bmp, X, Y + T + 11, R - 1, gui_pixel(GUI_COLOR_SHADOW));
   hline(bmp, X, Y + T + 12, R - 1, gui_pixel(GUI_COLOR_BORDER));
   gui_font_out(saved);
}

// The outline that follows the mouse while a dialog is dragged (drawn in
// XOR mode, so drawing it again erases it).
static void gui_drag_outline(BITMAP *bmp, const DIALOG *d, int x, int y)
{
   scare_mouse();
   rect(bmp, x, y, x + d->w - 1, y + d->h - 1, gui_pixel(GUI_COLOR_BORDER));
   unscare_mouse();
}

// Follows the mouse until the left button is let go; the dialog runner
// reopens the dialog where it was dropped.
static int gui_drag_frame(const DIALOG *d)
{
   BITMAP *bmp = gui_get_screen();
   const int mx0 = gui_mouse_x(), my0 = gui_mouse_y();
   int mx = mx0, my = my0;
   bool drawn = false;
   int shown_x = 0, shown_y = 0;

   xor_mode(TRUE);
   for (;;) {
      poll_mouse();
      const bool held = (gui_mouse_b() & 1) != 0 && !quit_requested();
      const int nx = gui_mouse_x(), ny = gui_mouse_y();
      if (nx != mx || ny != my) {
         mx = nx;
         my = ny;
         if (drawn)
            gui_drag_outline(bmp, d, shown_x, shown_y);
         shown_x = d->x + mx - mx0;
         shown_y = d->y + my - my0;
         gui_drag_outline(bmp, d, shown_x, shown_y);
         drawn = true;
      }
      if (!held)
         break;
      gui_present();
   }
   solid_mode();

   gui_drag_x = d->x + mx - mx0;
   gui_drag_y = d->y + my - my0;
   gui_drag_pending = 1;
   return D_CLOSE;
}

int gui_frame_proc(int msg, DIALOG *d, int)
{
   gui_require_object(d, __LINE__);
   switch (msg) {
   case MSG_DRAW:
      gui_draw_frame(d);
      break;
   case MSG_CLICK:
      if (!(d->flags & D_DISABLED))
         return gui_drag_frame(d);
      break;
   default:
      break;
   }
   return D_O_K;
}

// ---------------------------------------------------------------- buttons and boxes

int gui_themed_button_proc(int msg, DIALOG *d, int c)
{
   gui_require_object(d, __LINE__);
   // With a callback in dp2 the button stays drawn as pressed until the callback returns. Waiting
   // for the release first means a dialog opened by the callback does not start with that click
   // still held. Without a callback Allegro's own button handling applies.
   if (gui_is_press(msg) && d->dp2) {
      d->flags |= D_SELECTED;
      gui_redraw_object(d);
      gui_wait_for_release(msg);
      const int result = gui_call(d->dp2, d);
      d->flags &= ~D_SELECTED;
      gui_redraw_object(d);
      return result;
   }
   return d_button_proc(msg, d, c);
}

static void gui_draw_check(const DIALOG *d)
{
   BITMAP *bmp = gui_get_screen();
   // The box is a square with the object's height as its side: with h 10 it spans X to X + 9, its
   // shadow reaches X + 10 and the text starts at X + 13.
   const int X = d->x, Y = d->y, S = d->h;
   const int color = gui_text_color(d->flags);

   rect(bmp, X + 1, Y + 1, X + S, Y + S, gui_pixel(GUI_COLOR_SHADOW));
   rectfill(bmp, X, Y, X + S - 1, Y + S - 1, gui_pixel(GUI_COLOR_WINDOW));
   rect(bmp, X, Y, X + S - 1, Y + S - 1, color);
   if (d->flags & D_SELECTED) {
      line(bmp, X, Y, X + S - 1, Y + S - 1, color);
      line(bmp, X + S - 1, Y, X, Y + S - 1, color);
   }
   if (d->flags & D_GOTFOCUS)
      rect(bmp, X + 2, Y + 2, X + S - 3, Y + S - 3, gui_pixel(GUI_COLOR_BORDER));
   if (d->dp)
      gui_shadowed_text(bmp, (const char *)d->dp, X + S + 3, Y + 1, color);
}

int gui_check_proc(int msg, DIALOG *d, int c)
{
   gui_require_object(d, __LINE__);
   if (msg == MSG_DRAW) {
      gui_draw_check(d);
      return D_O_K;
   }
   if (gui_is_press(msg) && d->dp2) {
      // The mark is flipped before the callback runs, so the callback sees the new state.
      // Returning from this branch keeps d_check_proc from handling the same press and flipping it
      // back.
      d->flags ^= D_SELECTED;
      gui_redraw_object(d);
      gui_wait_for_release(msg);
      return gui_call(d->dp2, d);
   }
   return d_check_proc(msg, d, c);
}

int gui_themed_list_proc(int msg, DIALOG *d, int c)
{
   gui_require_object(d, __LINE__);
   // The list handles the press first, so the callback finds the new selection in d1. The callback
   // sits in dp3 because Allegro's list uses dp and dp2 itself; its result is not passed on.
   const int result = d_list_proc(msg, d, c);
   if (gui_is_press(msg) && d->dp3)
      gui_call(d->dp3, d);
   return result;
}

int gui_textbox_proc(int msg, DIALOG *d, int c)
{
   gui_require_object(d, __LINE__);
   // Read-only: only the keys that scroll reach the text box, so letters stay
   // free for the shortcuts of the other objects.
   if (msg == MSG_CHAR && ((c >> 8) < KEY_HOME || (c >> 8) > KEY_DOWN))
      return D_O_K;
   // The scan code is in the upper bits of c, and KEY_HOME to KEY_DOWN spans Home, End, the page
   // keys and the arrows.
   return d_textbox_proc(msg, d, c);
}

int gui_chat_edit_proc(int msg, DIALOG *d, int c)
{
   gui_require_object(d, __LINE__);
   if (msg == MSG_CHAR && ((c >> 8) == KEY_ENTER || (c >> 8) == KEY_ENTER_PAD)) {
      char *line = (char *)d->dp;
      net_send_chat(line);
      // net_send_chat has built its own line by now, so the buffer can be emptied. d2 is the edit
      // field's cursor and must return to 0, or it would point past the end of the empty text.
      usetc(line, 0);
      d->d2 = 0;
      return D_REDRAW;
   }
   return d_edit_proc(msg, d, c);
}

int gui_title_edit_proc(int msg, DIALOG *d, int c)
{
   gui_require_object(d, __LINE__);
   // A character that the file could not hold whole is taken and dropped,
   // as Allegro's edit drops one past its length limit.
   if (msg == MSG_UCHAR && c >= ' ' && uisok(c) && ustrsize((const char *)d->dp) + ucwidth(c) > SAVE_TITLE_SIZE)
      return D_USED_CHAR;
   return d_edit_proc(msg, d, c);
}

int gui_radio_proc(int msg, DIALOG *d, int c)
{
   gui_require_object(d, __LINE__);
   // d2 1 is Allegro's square style; the caller's own value comes back.
   const int value = d->d2;
   // The old value is kept in a local variable, so nested calls, as when Allegro broadcasts
   // MSG_RADIO to the group, each restore what they found.
   d->d2 = 1;
   const int result = d_radio_proc(msg, d, c);
   d->d2 = value;
   if (gui_is_press(msg) && d->dp2) {
      gui_wait_for_release(msg);
      return gui_call(d->dp2, d);
   }
   return result;
}

int gui_close_proc(int msg, DIALOG *d, int c)
{
   FONT *saved = gui_font_in(video_small_font);
   const int result = d_button_proc(msg, d, c);
   gui_font_out(saved);
   return result;
}

int gui_standard_box_proc(int msg, DIALOG *d, int c)
{
   // Allegro's dialog player sends every object an idle message on each pass.
   if (msg == MSG_IDLE && quit_requested())
      return D_CLOSE;
   return d_shadow_box_proc(msg, d, c);
}

// ---------------------------------------------------------------- menus

void gui_draw_menu(int x, int y, int w, int h)
{
   BITMAP *bmp = gui_get_screen();
   // The shadow takes the last column and row, and the border encloses the rest: with w 100 the
   // border ends at x + 98 and the shadow lies at x + 99.
   vline(bmp, x + w - 1, y + 1, y + h - 1, gui_pixel(GUI_COLOR_SHADOW));
   hline(bmp, x + 1, y + h - 1, x + w - 1, gui_pixel(GUI_COLOR_SHADOW));
   rect(bmp, x, y, x + w - 2, y + h - 2, gui_pixel(GUI_COLOR_BORDER));
}

static void gui_draw_separator(BITMAP *bmp, int x, int y, int w, int T, int M)
{
   const int E = x + w;
   gui_fill_body(bmp, x, y, w, y + T + 3);
   hline(bmp, x, M, E, gui_pixel(GUI_COLOR_SEPARATOR));
   hline(bmp, x, M + 2, E - 1, gui_pixel(GUI_COLOR_BORDER));
   hline(bmp, x - 1, M + 1, E, gui_pixel(GUI_COLOR_SHADOW));
}

static void gui_draw_entry(BITMAP *bmp, const MENU *m, int x, int y, int w, int T, int M, int bar, int sel)
{
   const int E = x + w;
   const int color = gui_text_color(m->flags);

   if (sel)
      rectfill(bmp, x, y, E - 1, y + T + 3, gui_pixel(GUI_COLOR_SELECTION));
   else if (bar)
      rectfill(bmp, x, y, E - 1, y + T + 3, gui_pixel(GUI_COLOR_MENU_BAR));
   else
      gui_fill_body(bmp, x, y, w, y + T + 3);

   // The text up to a tab on the left, the rest right-aligned.
   char left[GUI_TEXT_SIZE];
   // The text is cut at the tab in a copy, leaving the menu's own string whole; the right part
   // points into that original. "Save\tF2" gives "Save" and "F2".
   ustrzcpy(left, sizeof left, m->text);
   const char *right = nullptr;
   if (char *tab = ustrchr(left, '\t')) {
      usetc(tab, 0);
      right = ustrchr(m->text, '\t') + ucwidth('\t');
   }
   gui_shadowed_text(bmp, left, x + 8, y + 1, color);
   if (right) {
      const int width = gui_strlen(right);
      gui_shadowed_text(bmp, right, x + w - width + 10, y + 1, color);
   }

   // An arrow marks an item that opens a submenu; menu bar entries go without one.
   if (!bar && m->child) {
      triangle(bmp, E - 3, M + 1, E - 7, M - 3, E - 7, M + 5, gui_pixel(GUI_COLOR_SHADOW));
      triangle(bmp, E - 4, M, E - 8, M - 4, E - 8, M + 4, color);
   }
}

void gui_draw_menu_item(MENU *m, int x, int y, int w, int, int bar, int sel)
{
   if (!m)
      log_assertion_failed(__LINE__, OBJECTS_SOURCE);
   BITMAP *bmp = gui_get_screen();
   // The item's height comes from the font, not from the unnamed height parameter: both kinds of
   // item fill T + 4 rows from y.
   const int T = text_height(font);
   const int M = y + T / 2;

   if (!m->text || ugetc(m->text) == 0)
      gui_draw_separator(bmp, x, y, w, T, M);
   else
      gui_draw_entry(bmp, m, x, y, w, T, M, bar, sel);

   // In a menu item D_SELECTED is the check mark, independent of the highlight in `sel`. The dot
   // and its shadow span x + 1 to x + 6, inside the margin before the text at x + 8, and are drawn
   // last so that the background does not cover them.
   if (m->flags & D_SELECTED) {
      circlefill(bmp, x + 4, M + 1, 2, gui_pixel(GUI_COLOR_SHADOW));
      circlefill(bmp, x + 3, M, 2, gui_text_color(m->flags));
   }
}
