// The themed dialog objects and menu drawing, on a 32-bit memory bitmap.
// Expected pixels come from the theme's colours and makecol.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/quit.h"
#include "core/save.h"
#include "gui/commands.h"
#include "gui/dialogs.h"
#include "gui/objects.h"
#include "gui_support.h"

namespace {

const int MARK = 0x010203; // the canvas before drawing

void *text(const char *s) { return const_cast<char *>(s); }

// A 32-bit canvas as the GUI's drawing target, in a theme.
class Canvas : public testing::Test {
 protected:
   void SetUp() override { use_theme(GUI_THEME_CLASSIC); }
   void TearDown() override
   {
      // The GUI lets go of the bitmap before it is destroyed, so it is not left with a pointer to
      // freed memory. The screen member is destroyed later still, after TearDown.
      gui_set_screen(nullptr);
      destroy_bitmap(bmp);
   }
   void use_theme(int theme) { gui_set_theme(&gui_themes[theme]); }
   int at(int x, int y) { return getpixel(bmp, x, y); }
   int pixel(int role) { return gui_test_pixel(role); }
   // Pixels of `color` in a rectangle.
   int count(int x0, int y0, int x1, int y1, int color)
   {
      int n = 0;
      for (int y = y0; y <= y1; y++)
         for (int x = x0; x <= x1; x++)
            n += at(x, y) == color;
      return n;
   }

   // Members are set up in the order they are declared, so the screen exists before the bitmap is
   // created; swapping the two would create the bitmap first.
   GuiScreen screen{32, 320, 240};
   BITMAP *bmp = [] {
      BITMAP *b = create_bitmap_ex(32, 200, 140);
      clear_to_color(b, MARK);
      gui_set_screen(b);
      return b;
   }();
};

// Zeroing the rest leaves flags, d1, d2 and the data pointers at 0, so a test sets just what it
// needs. The colours are read at the time of the call, so the theme has to be chosen first.
DIALOG object(DIALOG_PROC proc, int x, int y, int w, int h)
{
   DIALOG d;
   std::memset(&d, 0, sizeof d);
   d.proc = proc;
   d.x = x, d.y = y, d.w = w, d.h = h;
   d.fg = gui_test_pixel(GUI_COLOR_TEXT);
   d.bg = gui_bg_color;
   return d;
}

// The frame used below: 100 x 60 at (10, 10), titled, in the large font.
const int FX = 10, FY = 10, FW = 100, FH = 60;

DIALOG frame_object(void)
{
   DIALOG d = object(gui_frame_proc, FX, FY, FW, FH);
   d.dp2 = text("Title");
   d.dp3 = datafile[LARGE_FONT].dat;
   return d;
}

// The grey level of the stainless Steel body at column i (rows below the
// first): the gradient from 191 to 63 over the frame's width, one step ahead.
int steel_level(int column)
{
   // Levels are 16.16 fixed point. The integer division gives -8388608 / 100 = -83886, with the
   // fraction dropped before the cast to float. Column 1 gives 12517376 - 2 * 83886 = 12349604,
   // which is 188 after the shift; column 98 gives 64.
   const float step = (float)(((63 << 16) - (191 << 16)) / FW);
   return (int)((float)(191 << 16) + step * (float)(column + 1)) >> 16;
}

} // namespace

TEST_F(Canvas, FrameInAFlatTheme)
{
   DIALOG d = frame_object();
   EXPECT_EQ(gui_frame_proc(MSG_DRAW, &d, 0), D_O_K);
   // R and B are the first column and row past the frame, 110 and 70: the frame's own edge is at R
   // - 1 and B - 1, and the shadow lies outside its size.
   const int R = FX + FW, B = FY + FH, T = text_height((FONT *)d.dp3);
   EXPECT_EQ(at(R, FY + 30), pixel(GUI_COLOR_SHADOW)) << "shadow right";
   EXPECT_EQ(at(FX + 50, B), pixel(GUI_COLOR_SHADOW)) << "shadow below";
   EXPECT_EQ(at(R, FY), MARK) << "the shadow starts one pixel down";
   EXPECT_EQ(at(FX, FY + 30), pixel(GUI_COLOR_BORDER)) << "outline";
   EXPECT_EQ(at(R - 1, B - 1), pixel(GUI_COLOR_BORDER));
   // The rectangle is the body without the outline: 98 columns, and FH - T - 14 rows from below
   // the title's lines down to B - 2. A count equal to its area means that no pixel in it has
   // another colour.
   EXPECT_EQ(count(FX + 1, FY + T + 13, R - 2, B - 2, pixel(GUI_COLOR_GRADIENT_START)),
             (FW - 2) * (FH - T - 14))
      << "flat body";
   EXPECT_EQ(at(R - 3, FY + 2), pixel(GUI_COLOR_WINDOW)) << "title strip";
   EXPECT_EQ(at(R - 3, FY + T + 10), pixel(GUI_COLOR_BORDER));
   EXPECT_EQ(at(R - 3, FY + T + 11), pixel(GUI_COLOR_SHADOW));
   EXPECT_EQ(at(R - 3, FY + T + 12), pixel(GUI_COLOR_BORDER));
   EXPECT_EQ(at(FX, FY + T + 11), pixel(GUI_COLOR_SHADOW)) << "the lower lines run the whole width";
   EXPECT_GT(count(FX + 6, FY + 6, FX + 60, FY + 6 + T, pixel(GUI_COLOR_TEXT)), 20) << "title";
   EXPECT_GT(count(FX + 7, FY + 7, FX + 61, FY + 7 + T, pixel(GUI_COLOR_SHADOW)), 20) << "title shadow";
   EXPECT_EQ(font, (FONT *)datafile[SMALL_FONT_CLEAN].dat) << "the global font comes back";
}

TEST_F(Canvas, FrameGradientRunsFromLightToDark)
{
   use_theme(GUI_THEME_STAINLESS_STEEL);
   DIALOG d = frame_object();
   gui_frame_proc(MSG_DRAW, &d, 0);
   const int row = FY + FH - 5;
   for (int column : {1, 2, 50, FW - 2}) {
      const int level = steel_level(column);
      EXPECT_EQ(at(FX + column, row), makecol(level, level, level)) << column;
   }
   EXPECT_GT(getr(at(FX + 1, row)), getr(at(FX + FW - 2, row)));
   EXPECT_EQ(at(FX + 20, row), at(FX + 20, row - 10)) << "one colour per column";
}

TEST_F(Canvas, FrameDragIsRefusedWhenDisabled)
{
   DIALOG d = frame_object();
   d.flags = D_DISABLED;
   // The pending flag is global, so it is cleared first; otherwise a value left by another test
   // could pass for a drag started here.
   gui_drag_pending = 0;
   EXPECT_EQ(gui_frame_proc(MSG_CLICK, &d, 0), D_O_K);
   EXPECT_EQ(gui_drag_pending, 0);
}

TEST_F(Canvas, CheckBoxStates)
{
   DIALOG d = object(gui_check_proc, 20, 20, 80, 12);
   d.dp = text("&Enabled");
   const int X = 20, Y = 20, S = 12;

   gui_check_proc(MSG_DRAW, &d, 0);
   EXPECT_EQ(at(X + S, Y + S), pixel(GUI_COLOR_SHADOW)) << "shadow";
   EXPECT_EQ(at(X, Y), pixel(GUI_COLOR_TEXT)) << "outline in the text colour";
   EXPECT_EQ(at(X + S - 1, Y + 5), pixel(GUI_COLOR_TEXT));
   EXPECT_EQ(at(X + 4, Y + 4), pixel(GUI_COLOR_WINDOW)) << "fill";
   EXPECT_EQ(at(X + 2, Y + 6), pixel(GUI_COLOR_WINDOW)) << "no focus mark";
   EXPECT_GT(count(X + S + 3, Y + 1, X + 80, Y + 10, pixel(GUI_COLOR_TEXT)), 10) << "text";

   d.flags = D_SELECTED;
   gui_check_proc(MSG_DRAW, &d, 0);
   EXPECT_EQ(at(X + 4, Y + 4), pixel(GUI_COLOR_TEXT)) << "diagonal";
   // The box's last column is X + S - 1 = 31, so in row Y + 4 one diagonal passes column 24 and
   // the other its mirror, 27.
   EXPECT_EQ(at(X + S - 1 - 4, Y + 4), pixel(GUI_COLOR_TEXT)) << "other diagonal";

   // The canvas is not cleared between states, so the redraw itself has to fill the box and wipe
   // the cross.
   d.flags = D_GOTFOCUS;
   gui_check_proc(MSG_DRAW, &d, 0);
   EXPECT_EQ(at(X + 4, Y + 4), pixel(GUI_COLOR_WINDOW)) << "cleared again";
   EXPECT_EQ(at(X + 2, Y + 6), pixel(GUI_COLOR_BORDER)) << "focus mark";
   EXPECT_EQ(at(X + S - 3, Y + S - 3), pixel(GUI_COLOR_BORDER));

   d.flags = D_DISABLED;
   gui_check_proc(MSG_DRAW, &d, 0);
   EXPECT_EQ(at(X, Y), pixel(GUI_COLOR_DISABLED)) << "disabled outline";
}

TEST_F(Canvas, LabelInItsOwnFont)
{
   DIALOG d = object(gui_label_proc, 30, 30, 0, 0);
   d.dp2 = text("&Title:");
   d.dp3 = datafile[LARGE_FONT].dat;
   FONT *before = font;
   EXPECT_EQ(gui_label_proc(MSG_DRAW, &d, 0), D_O_K);
   EXPECT_EQ(font, before);
   const int T = text_height((FONT *)d.dp3);
   EXPECT_GT(count(30, 30, 90, 30 + T, pixel(GUI_COLOR_TEXT)), 10);
   EXPECT_GT(count(31, 31, 91, 31 + T, pixel(GUI_COLOR_SHADOW)), 10);
   EXPECT_EQ(gui_label_proc(MSG_CLICK, &d, 0), D_O_K);
}

TEST_F(Canvas, RadioIsSquareAndKeepsItsValue)
{
   DIALOG d = object(gui_radio_proc, 20, 40, 80, 10);
   d.dp = text("&One");
   d.d1 = 1;
   // Allegro's radio button reads d2 as its shape, where 1 means square. Here d2 holds a value of
   // the dialog's own, so the procedure has to get the square box and still leave the 5 in place
   // after a draw and a start.
   d.d2 = 5;
   d.flags = D_SELECTED;
   gui_radio_proc(MSG_DRAW, &d, 0);
   EXPECT_EQ(d.d2, 5);
   // Allegro's square box is as high as the font, centred in the object.
   const int T = text_height(font), top = 40 + (10 - T) / 2;
   // With a font 8 pixels high, top would be 40 + (10 - 8) / 2 = 41 and the two corners (20, 41)
   // and (27, 48).
   EXPECT_EQ(at(20, top), pixel(GUI_COLOR_TEXT)) << "square corner";
   EXPECT_EQ(at(20 + T - 1, top + T - 1), pixel(GUI_COLOR_TEXT)) << "opposite corner";
   EXPECT_EQ(at(20 + T / 2, top + T / 2), pixel(GUI_COLOR_TEXT)) << "selected: filled square";
   EXPECT_EQ(at(20 + 1, top + 1), gui_bg_color);
   gui_radio_proc(MSG_START, &d, 0);
   EXPECT_EQ(d.d2, 5);
}

TEST_F(Canvas, TextBoxOnlyScrolls)
{
   DIALOG d = object(gui_textbox_proc, 10, 10, 120, 40);
   d.dp = text("one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten");
   gui_textbox_proc(MSG_DRAW, &d, 0);
   EXPECT_EQ(at(10, 10), pixel(GUI_COLOR_TEXT)) << "frame";
   EXPECT_EQ(gui_textbox_proc(MSG_CHAR, &d, 'a'), D_O_K) << "a letter is left for the shortcuts";
   // Allegro packs a key as the scancode in the upper byte and the character in the lower, so
   // Enter carries both, while the arrow key below has a zero character.
   EXPECT_EQ(gui_textbox_proc(MSG_CHAR, &d, KEY_ENTER << 8 | '\r'), D_O_K);
   EXPECT_EQ(d.d2, 0);
   EXPECT_EQ(gui_textbox_proc(MSG_CHAR, &d, KEY_DOWN << 8), D_USED_CHAR);
   EXPECT_EQ(d.d2, 1) << "the arrow keys scroll";
}

// The title field of a machine state or replay takes at most 15 characters,
// and only whole characters that fit the 16 bytes its file holds: what it
// shows is what the file will hold.
struct TitleTypingCase {
   const char *name;
   std::vector<int> typed; // characters, in order
   const char *expected;   // the field's text afterwards, UTF-8
};

// Canvas already derives from testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class TitleField : public Canvas, public testing::WithParamInterface<TitleTypingCase> {};

std::vector<int> repeat(int c, int times) { return std::vector<int>((size_t)times, c); }

std::vector<int> join(std::vector<int> a, const std::vector<int> &b)
{
   a.insert(a.end(), b.begin(), b.end());
   return a;
}

TEST_P(TitleField, TakesWholeCharactersWithinTheFileBytes)
{
   const TitleTypingCase &c = GetParam();
   char title[gui_edit_buffer_size(GUI_TITLE_LIMIT)] = "";
   DIALOG d = object(gui_title_edit_proc, 10, 100, 150, 12);
   d.dp = title;
   d.d1 = GUI_TITLE_LIMIT;
   for (int ch : c.typed)
      EXPECT_EQ(gui_title_edit_proc(MSG_UCHAR, &d, ch), D_USED_CHAR) << "every character is taken, kept or not";
   EXPECT_STREQ(title, c.expected);
   // strlen counts bytes and ustrlen characters, so this line holds the file's limit and the next
   // one the cursor, which moves by characters. A title may fill the 16 bytes completely.
   EXPECT_LE(std::strlen(title), (size_t)SAVE_TITLE_SIZE);
   EXPECT_EQ(d.d2, ustrlen(title)) << "the cursor after the last character kept";
   // The editing keys still work on a full field.
   EXPECT_EQ(gui_title_edit_proc(MSG_CHAR, &d, KEY_BACKSPACE << 8 | 8), D_USED_CHAR);
   // One backspace removes a whole character, whatever its bytes: eight two-byte letters become
   // seven, and 16 bytes become 14.
   EXPECT_EQ(ustrlen(title), std::max(ustrlen(c.expected) - 1, 0));
}

// Whichever limit is met first decides. Twenty letters stop at 15 characters, with one byte to
// spare; two-byte letters stop at 8 * 2 = 16 bytes and four-byte ones at 4 * 4 = 16. In the last
// case 13 + 3 = 16 is still accepted, and the y that would make 17 is dropped.
INSTANTIATE_TEST_SUITE_P(
   Table, TitleField,
   testing::Values(
      TitleTypingCase{"AsciiStopsAtFifteenCharacters", repeat('a', 20), "aaaaaaaaaaaaaaa"},
      TitleTypingCase{"TwoByteCharactersStopAtEight", repeat(0xE9, 15),
                      "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
      TitleTypingCase{"FourByteCharactersStopAtFour", repeat(0x1F600, 6),
                      "\U0001F600\U0001F600\U0001F600\U0001F600"},
      // 14 bytes; the euro sign (3 bytes) would make 17, two letters fit.
      TitleTypingCase{"ASmallerCharacterStillFitsAfterALargerOneDidNot",
                      join(repeat(0xE9, 7), {0x20AC, 'a', 'b', 'c'}),
                      "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9ab"},
      TitleTypingCase{"MixedUpToExactlySixteenBytes", join(repeat('x', 13), {0x20AC, 'y'}), "xxxxxxxxxxxxx\u20ac"}),
   [](const testing::TestParamInfo<TitleTypingCase> &info) { return std::string(info.param.name); });

TEST_F(Canvas, ChatLineSendsAndEmpties)
{
   char line[gui_edit_buffer_size(1023)] = "hello 100%";
   DIALOG d = object(gui_chat_edit_proc, 10, 100, 150, 12);
   d.dp = line;
   d.d1 = 1023;
   d.d2 = 10;
   gui_chat_edit_proc(MSG_DRAW, &d, 0);
   EXPECT_GT(count(10, 100, 160, 112, pixel(GUI_COLOR_TEXT)), 10);
   EXPECT_EQ(gui_chat_edit_proc(MSG_CHAR, &d, KEY_ENTER << 8 | '\r'), D_REDRAW);
   EXPECT_STREQ(line, "");
   std::strcpy(line, "again");
   EXPECT_EQ(gui_chat_edit_proc(MSG_CHAR, &d, KEY_ENTER_PAD << 8 | '\r'), D_REDRAW);
   EXPECT_STREQ(line, "");
}

TEST_F(Canvas, CloseButtonDrawsInTheSmallFont)
{
   DIALOG d = object(gui_close_proc, 150, 4, 16, 12);
   d.dp = text("X");
   FONT *normal = font;
   // Draws the object on a fresh canvas with the given global font and returns the pixels, one row
   // and column beyond the object included. It sets the font back itself, so it cannot show
   // whether a procedure did; the separate draw below does that.
   const auto drawn = [&](DIALOG_PROC proc, FONT *with) {
      clear_to_color(bmp, MARK);
      font = with;
      proc(MSG_DRAW, &d, 0);
      font = normal;
      std::vector<int> pixels;
      for (int y = 4; y < 17; y++)
         for (int x = 150; x < 167; x++)
            pixels.push_back(at(x, y));
      return pixels;
   };
   clear_to_color(bmp, MARK);
   gui_close_proc(MSG_DRAW, &d, 0);
   EXPECT_EQ(font, normal) << "the normal font comes back";
   const std::vector<int> close = drawn(gui_close_proc, normal);
   EXPECT_EQ(close, drawn(d_button_proc, video_small_font)) << "Allegro's button in the small font";
   // Without this check the comparison above would also pass if the two fonts drew the X alike.
   EXPECT_NE(close, drawn(d_button_proc, normal));
}

// The pointer while the left button is held on a close button at (150, 4):
// each look Allegro's button takes at the mouse buttons moves it to its next
// place; after the last one the button is let go there.
class HeldMouse {
 public:
   explicit HeldMouse(std::vector<bool> inside) : saved_b(gui_mouse_b), saved_x(gui_mouse_x), saved_y(gui_mouse_y)
   {
      places = std::move(inside);
      looks = 0;
      // Each call while places remain counts one look and reports the left button down; after that
      // it reports 0 without counting. With {true, false}, the first two calls return 1, and the
      // third returns 0 with the pointer at places[1], off the button.
      gui_mouse_b = [] { return looks < (int)places.size() ? (looks++, 1) : 0; };
      // The position belongs to the latest look, hence looks - 1; before the first look the
      // pointer is outside. Column 155 lies on the button, which covers 150 to 165, and 100 is
      // beside it.
      gui_mouse_x = [] { return looks > 0 && places[looks - 1] ? 155 : 100; };
      gui_mouse_y = [] { return 8; };
   }
   ~HeldMouse()
   {
      gui_mouse_b = saved_b;
      gui_mouse_x = saved_x;
      gui_mouse_y = saved_y;
   }
   HeldMouse(const HeldMouse &) = delete;
   HeldMouse &operator=(const HeldMouse &) = delete;

 private:
   // The hooks are plain function pointers, which a lambda fits only without captures, so their
   // state has to be static. As a result one HeldMouse at a time can be in use.
   static inline std::vector<bool> places;
   static inline int looks = 0;
   int (*saved_b)(void), (*saved_x)(void), (*saved_y)(void);
};

TEST_F(Canvas, CloseButtonClickLeavesTheNormalFont)
{
   struct Case {
      const char *name;
      std::vector<bool> inside; // where the pointer is at each look
      int result;
   };
   const Case cases[] = {
      {"let go on the button", {true, true}, D_CLOSE},
      {"moved off and let go beside it", {true, false}, D_O_K},
      {"moved off and back", {true, false, true}, D_CLOSE},
   };
   FONT *normal = font;
   for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      DIALOG d = object(gui_close_proc, 150, 4, 16, 12);
      d.dp = text("X");
      d.flags = D_EXIT;
      HeldMouse mouse(c.inside);
      EXPECT_EQ(gui_close_proc(MSG_CLICK, &d, 0), c.result);
      EXPECT_EQ(font, normal) << "the normal font comes back";
      font = normal;
   }
}

TEST_F(Canvas, StandardBoxIsAllegrosShadowBoxThatEndsItsDialogOnAQuitRequest)
{
   DIALOG d = object(gui_standard_box_proc, 20, 20, 100, 60);
   const auto drawn = [&](DIALOG_PROC proc) {
      clear_to_color(bmp, MARK);
      proc(MSG_DRAW, &d, 0);
      std::vector<int> pixels;
      for (int y = 18; y < 84; y++)
         for (int x = 18; x < 124; x++)
            pixels.push_back(at(x, y));
      return pixels;
   };
   EXPECT_EQ(drawn(gui_standard_box_proc), drawn(d_shadow_box_proc));
   EXPECT_EQ(gui_standard_box_proc(MSG_IDLE, &d, 0), D_O_K) << "the dialog runs on";
   // The request stays for the rest of the process: a child of its own.
   EXPECT_EXIT(
      {
         quit_request(SIGTERM);
         std::exit(gui_standard_box_proc(MSG_IDLE, &d, 0) == D_CLOSE ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(Canvas, AllegrosOwnDialogsUseTheStandardBoxWhileTheMenusAreBuilt)
{
   GuiSession session;
   // gui_shadow_box_proc is Allegro's global pointer for the box behind its own dialogs, such as
   // alert, so replacing it reaches dialogs whose objects the program does not lay out itself.
   EXPECT_EQ(gui_shadow_box_proc, gui_standard_box_proc);
}

TEST_F(Canvas, NullObjectIsAnAssertion)
{
   // Each call runs in a child process of its own, so the exit with code 255 ends that child and
   // the loop goes on.
   for (DIALOG_PROC proc : {gui_label_proc, gui_frame_proc, gui_themed_button_proc, gui_check_proc,
                            gui_themed_list_proc, gui_textbox_proc, gui_chat_edit_proc, gui_radio_proc})
      EXPECT_EXIT(proc(MSG_DRAW, nullptr, 0), testing::ExitedWithCode(255), "");
}

// ---------------------------------------------------------------- menus

TEST_F(Canvas, PopupBoxOutlineAndShadow)
{
   // Unlike the frame's, this shadow lies within the given size: the last column is 10 + 80 - 1 =
   // 89 and the last row 59, which leaves the outline ending at 88 and 58.
   gui_draw_menu(10, 10, 80, 50);
   EXPECT_EQ(at(89, 30), pixel(GUI_COLOR_SHADOW)) << "right shadow";
   EXPECT_EQ(at(40, 59), pixel(GUI_COLOR_SHADOW)) << "lower shadow";
   EXPECT_EQ(at(10, 30), pixel(GUI_COLOR_BORDER));
   EXPECT_EQ(at(88, 58), pixel(GUI_COLOR_BORDER));
   EXPECT_EQ(at(40, 30), MARK) << "no fill";
}

TEST_F(Canvas, MenuSeparator)
{
   use_theme(GUI_THEME_STAINLESS_STEEL);
   MENU m = {const_cast<char *>(""), nullptr, nullptr, 0, nullptr};
   const int x = 20, y = 30, w = 90, T = text_height(font), M = y + T / 2, E = x + w;
   gui_draw_menu_item(&m, x, y, w, T + 4, FALSE, FALSE);
   EXPECT_EQ(at(x + 10, M), pixel(GUI_COLOR_SEPARATOR));
   EXPECT_EQ(at(E, M), pixel(GUI_COLOR_SEPARATOR)) << "runs to x + w";
   EXPECT_EQ(at(x + 10, M + 2), pixel(GUI_COLOR_BORDER));
   EXPECT_EQ(at(E, M + 2), MARK) << "the lower line stops one short";
   EXPECT_EQ(at(x + 10, M + 1), pixel(GUI_COLOR_SHADOW));
   EXPECT_EQ(at(x - 1, M + 1), pixel(GUI_COLOR_SHADOW)) << "the shadow starts one early";
   EXPECT_NE(at(x + 1, y), at(E - 2, y)) << "gradient background";
   EXPECT_EQ(at(x, y + T + 4), MARK) << "the background covers T + 4 rows";
}

TEST_F(Canvas, SubmenuArrowAndCheckDot)
{
   // A menu with nothing but its terminator is enough here, as the item needs a child only to get
   // its arrow.
   MENU child[1] = {{nullptr, nullptr, nullptr, 0, nullptr}};
   MENU m = {const_cast<char *>("&Mixing"), nullptr, child, D_SELECTED, nullptr};
   const int x = 20, y = 30, w = 90, T = text_height(font), M = y + T / 2, E = x + w;
   gui_draw_menu_item(&m, x, y, w, T + 4, FALSE, FALSE);
   EXPECT_EQ(at(E - 4, M), pixel(GUI_COLOR_TEXT)) << "arrow tip";
   // The corner is four columns left of the tip and four rows up, (102, M - 4) against (106, M);
   // the shadow's tip is one pixel right and down of the arrow's.
   EXPECT_EQ(at(E - 8, M - 4), pixel(GUI_COLOR_TEXT)) << "arrow corner";
   EXPECT_EQ(at(E - 3, M + 1), pixel(GUI_COLOR_SHADOW)) << "arrow shadow tip";
   EXPECT_EQ(at(x + 3, M), pixel(GUI_COLOR_TEXT)) << "check dot";
   EXPECT_EQ(at(x + 6, M + 1), pixel(GUI_COLOR_SHADOW)) << "dot shadow";
   EXPECT_EQ(at(x + 3, y), pixel(GUI_COLOR_GRADIENT_START)) << "flat popup background";
   EXPECT_GT(count(x + 8, y + 1, x + 60, y + T, pixel(GUI_COLOR_TEXT)), 10) << "text";

   // In the bar: no arrow, the bar's colour; selected: the selection colour.
   clear_to_color(bmp, MARK);
   m.flags = 0;
   gui_draw_menu_item(&m, x, y, w, T + 4, TRUE, FALSE);
   EXPECT_EQ(at(E - 4, M), pixel(GUI_COLOR_MENU_BAR));
   EXPECT_EQ(at(x + 1, y + 1), pixel(GUI_COLOR_MENU_BAR));
   gui_draw_menu_item(&m, x, y, w, T + 4, TRUE, TRUE);
   EXPECT_EQ(at(x + 1, y + 1), pixel(GUI_COLOR_SELECTION));
   EXPECT_EQ(at(E - 1, y + T + 3), pixel(GUI_COLOR_SELECTION));
   EXPECT_EQ(at(E, y + T + 3), MARK);

   m.flags = D_DISABLED;
   clear_to_color(bmp, MARK);
   gui_draw_menu_item(&m, x, y, w, T + 4, FALSE, FALSE);
   EXPECT_EQ(count(x + 8, y + 1, x + 60, y + T, pixel(GUI_COLOR_TEXT)), 0);
   EXPECT_GT(count(x + 8, y + 1, x + 60, y + T, pixel(GUI_COLOR_DISABLED)), 10) << "disabled text";
}

TEST_F(Canvas, TabbedTextIsSplit)
{
   MENU m = {const_cast<char *>("&Open\tCtrl+O"), gui_resume, nullptr, 0, nullptr};
   const int x = 10, y = 10, w = 150, T = text_height(font);
   gui_draw_menu_item(&m, x, y, w, T + 4, FALSE, FALSE);
   // The areas checked are derived from the width of the right part in pixels, so they follow the
   // font in use.
   const int width = gui_strlen("Ctrl+O");
   EXPECT_GT(count(x + w - width + 10, y + 1, x + w + 10, y + T, pixel(GUI_COLOR_TEXT)), 10)
      << "right part right-aligned";
   EXPECT_EQ(count(x + 60, y, x + w - width + 8, y + T + 3, pixel(GUI_COLOR_TEXT)), 0) << "nothing between";
}

TEST_F(Canvas, NullMenuItemIsAnAssertion)
{
   EXPECT_EXIT(gui_draw_menu_item(nullptr, 0, 0, 10, 10, 0, 0), testing::ExitedWithCode(255), "");
}
