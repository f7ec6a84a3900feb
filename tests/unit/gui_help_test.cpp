// The Help dialogs: the labels of "Shortcuts" and "About" with their texts
// and places, and the copies' sizes in the built-in font.
#include <string>
#include <vector>

#include "gui/help.h"
#include "gui/objects.h"
#include "gui_support.h"

namespace {

// Allegro's own 8 x 8 font, as it stands before anything replaces it.
FONT *const allegro_font = font;

// The text is the dialog's own dp2 pointer, not a copy, so a Label must not be used after the
// session that built the dialog is gone.
struct Label {
   int x, y;
   const char *text;
};

// The dialog's labels after its frame and close button, up to the terminator.
std::vector<Label> labels_of(const DIALOG *dialog)
{
   std::vector<Label> labels;
   // Objects 0 and 1 are the frame and the close button, which expect_frame checks, so the labels
   // begin at index 2. The object with a null proc ends the list.
   for (const DIALOG *d = dialog + 2; d->proc; d++) {
      // An ASSERT would not compile in a function that returns a value, so an object of another
      // kind is reported here and still joins the list.
      EXPECT_EQ(d->proc, gui_label_proc);
      labels.push_back({d->x, d->y, (const char *)d->dp2});
   }
   return labels;
}

void expect_labels(const DIALOG *dialog, const std::vector<Label> &expected)
{
   const std::vector<Label> labels = labels_of(dialog);
   // The loop below indexes both lists with one counter, so unequal sizes must stop here. The
   // ASSERT leaves only this helper; the calling test goes on.
   ASSERT_EQ(labels.size(), expected.size());
   for (size_t i = 0; i < labels.size(); i++) {
      EXPECT_EQ(labels[i].x, expected[i].x) << expected[i].text;
      EXPECT_EQ(labels[i].y, expected[i].y) << expected[i].text;
      EXPECT_EQ(std::string(labels[i].text), expected[i].text);
   }
}

// Sizes and close_x are in the units of the font in use. In both dialogs the close button starts
// 20 units before the right edge: 279 - 20 = 259 for Shortcuts, 240 - 20 = 220 for About.
void expect_frame(const DIALOG *dialog, const char *title, int w, int h, int close_x)
{
   EXPECT_EQ(dialog[0].proc, gui_frame_proc);
   EXPECT_STREQ((const char *)dialog[0].dp2, title);
   EXPECT_EQ(dialog[0].w, w);
   EXPECT_EQ(dialog[0].h, h);
   EXPECT_EQ(dialog[0].flags & D_DISABLED, 0) << "it can be dragged";
   EXPECT_EQ(dialog[1].proc, gui_close_proc);
   EXPECT_STREQ((const char *)dialog[1].dp, "X");
   EXPECT_EQ(dialog[1].x, close_x);
   EXPECT_EQ(dialog[1].flags, D_EXIT);
}

// Template units are the small font's: its copies keep them.
class HelpDialogs : public testing::Test {
 protected:
   // Each test opens its GuiSession in its body, after this has run, so the dialogs are made with
   // the small font in place.
   void SetUp() override { font = video_small_font; }
   void TearDown() override { font = saved; }

   GuiScreen screen;
   // Read while the fixture is constructed, before SetUp replaces the font, so TearDown can put
   // the earlier one back.
   FONT *saved = font;
};

} // namespace

TEST_F(HelpDialogs, ShortcutsListsTheHotKeys)
{
   GuiSession session;
   ASSERT_NE(gui_shortcuts_dialog, nullptr);
   expect_frame(gui_shortcuts_dialog, "Shortcuts", 279, 165, 259);
   // Compared index by index, so the order counts too: the left column (x 9) from top to bottom,
   // then the right one (x 143).
   expect_labels(gui_shortcuts_dialog, {
                                          {9, 29, "F1  - Save Snapshot"},
                                          {9, 41, "F2  - Toggle Status"},
                                          {9, 53, "F3  - Quick Save State"},
                                          {9, 65, "F4  - Quick Load State"},
                                          {9, 77, "F5  - Save State"},
                                          {9, 89, "F6  - Restore State"},
                                          {9, 105, "F7  - Toggle Sprites"},
                                          {9, 117, "F8  - Toggle Background"},
                                          {9, 133, "0-9 - Select State Slot"},
                                          {9, 149, "ESC - Enter/Exit GUI"},
                                          {143, 29, "~   - Fast Forward Mode"},
                                          {143, 41, "F9  - Toggle Slow Mode"},
                                          {143, 57, "F10 - Decrease Brightness"},
                                          {143, 69, "F11 - Increase Brightness"},
                                          {143, 85, "F12 - Record Start/Stop"},
                                          {143, 99, "BACKSPACE - Message"},
                                          {143, 149, "No other keys reserved."},
                                       });
}

TEST_F(HelpDialogs, AboutHasItsHeadingsAndTwoColumnsOfNames)
{
   GuiSession session;
   ASSERT_NE(gui_about_dialog, nullptr);
   expect_frame(gui_about_dialog, "About", 240, 201, 220);
   const std::vector<Label> labels = labels_of(gui_about_dialog);
   // The checks below account for all 25: 6 headings and closing lines, 9 names on the left and 10
   // on the right.
   ASSERT_EQ(labels.size(), 25u);

   // Headings and closing lines, exact; the names under them 12 units apart.
   const auto at = [&](int x, int y) -> std::string {
      for (const Label &l : labels)
         if (l.x == x && l.y == y)
            return l.text;
      return "(none)";
   };
   EXPECT_EQ(at(9, 29), "Developers:");
   EXPECT_EQ(at(9, 93), "Contributors:");
   EXPECT_EQ(at(9, 157), "Remnants:");
   EXPECT_EQ(at(27, 185), "Thank you all!");
   EXPECT_EQ(at(129, 29), "Special thanks to:");
   EXPECT_EQ(at(137, 165), "... and many more!");
   std::vector<int> left, right;
   for (const Label &l : labels) {
      if (l.x == 17)
         left.push_back(l.y);
      // The closing line at y 165 shares its x with the names of the right column, so it is left
      // out here.
      if (l.x == 137 && l.y != 165)
         right.push_back(l.y);
   }
   // Three groups, each starting 12 units under its heading: 41 to 77 under 29, 105 to 141 under
   // 93, and 169 under 157.
   EXPECT_EQ(left, (std::vector<int>{41, 53, 65, 77, 105, 117, 129, 141, 169}));
   EXPECT_EQ(right, (std::vector<int>{41, 53, 65, 77, 89, 101, 113, 125, 137, 149}));
}

TEST_F(HelpDialogs, CopiesFollowTheBuiltInFont)
{
   // Replaces the small font that SetUp chose; it has to happen before the session is opened.
   font = allegro_font;
   ASSERT_EQ(text_length(font, "X"), 8);
   ASSERT_EQ(text_height(font), 8);
   GuiSession session;
   // Widths and x places are the small font's times 8/5, fraction dropped: 279 gives 446, 259
   // gives 414, 9 gives 14. Heights grow by another factor: the 36 units between 165 and 201
   // become the 48 between 212 and 260.
   EXPECT_EQ(gui_shortcuts_dialog[0].w, 446);
   EXPECT_EQ(gui_shortcuts_dialog[0].h, 212);
   EXPECT_EQ(gui_shortcuts_dialog[1].x, 414);
   EXPECT_EQ(gui_shortcuts_dialog[2].x, 14);
   EXPECT_EQ(gui_shortcuts_dialog[2].y, 31);
   EXPECT_EQ(gui_about_dialog[0].w, 384);
   EXPECT_EQ(gui_about_dialog[0].h, 260);
}
