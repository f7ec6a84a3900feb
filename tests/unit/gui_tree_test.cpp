// The menu tree as built from the templates: every menu and item with its
// exact text and the items that start disabled; and the keys that reach
// every item from the menu bar.
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "gui_support.h"

namespace {

// One line per item, indented two blanks a level, the text in brackets (so
// its own blanks show; a separator is "[]"), "disabled" after an item that
// cannot be chosen.
void outline(const MENU *menu, int depth, std::string &out)
{
   // An entry with neither text nor proc ends the menu. A separator has an empty but non-null
   // text, so it does not stop the walk and prints as "[]".
   for (const MENU *m = menu; m->text || m->proc; m++) {
      // Two blanks a level: "[&Main]" is at depth 0, "[O&pen Recent]" at depth 1 with two blanks,
      // its "[&0: Empty]" at depth 2 with four.
      out += std::string(2 * depth, ' ') + "[" + m->text + "]";
      if (m->flags & D_DISABLED)
         out += " disabled";
      out += "\n";
      // The flags play no part here, so the items below a disabled menu are listed as well:
      // "[&NetPlay] disabled" is followed by its two Start items one level deeper.
      if (m->child)
         outline(m->child, depth + 1, out);
   }
}

// The raw string opens directly before "[&Main]" and closes after a final line break, because
// outline() ends each line, the last included, with "\n" and puts nothing before the first. Blanks
// inside the brackets count, as in "[ &1: 256x224]". All recent, replay and save slots read
// "Empty", so the comparison holds only while no slot has been given a name.
const char expected_tree[] = R"([&Main]
  [&Resume        (ESC)]
  []
  [&Open...]
  [O&pen Recent]
    [&0: Empty] disabled
    [&1: Empty] disabled
    [&2: Empty] disabled
    [&3: Empty] disabled
    [&4: Empty] disabled
    [&5: Empty] disabled
    [&6: Empty] disabled
    [&7: Empty] disabled
    [&8: Empty] disabled
    [&9: Empty] disabled
    []
    [&Lock]
    [&Clear]
  [&Close]
  []
  [R&eplay]
    [&Select]
      [&0: Empty]
      [&1: Empty]
      [&2: Empty]
      [&3: Empty]
      [&4: Empty]
      [&5: Empty]
      [&6: Empty]
      [&7: Empty]
      [&8: Empty]
      [&9: Empty]
    []
    [&Record]
      [&Start (F12)]
      [S&top  (F12)] disabled
    [&Play]
      [&Start]
      [S&top] disabled
  [&Save Snapshot (F1)]
  []
  [&View Console...] disabled
  [V&iew Log...] disabled
  []
  [E&xit]
[&Machine]
  [&Soft Reset]
  [&Hard Reset]
  []
  [&Save State]
    [&Quick Save (F3)]
    [Quick &Load (F4)]
    []
    [&Save       (F5)]
    [&Restore    (F6)]
    []
    [S&elect]
      [&0: Empty]
      [&1: Empty]
      [&2: Empty]
      [&3: Empty]
      [&4: Empty]
      [&5: Empty]
      [&6: Empty]
      [&7: Empty]
      [&8: Empty]
      [&9: Empty]
    []
    [&Autosave]
      [&Disabled]
      []
      [&1: 10 Seconds]
      [&2: 30 Seconds]
      [&3: 60 Seconds]
  [&Region]
    [&Automatic]
    []
    [&NTSC]
    [&PAL]
  []
  [&Cheat Manager...]
[&Audio]
  [&Enabled]
  []
  [&Subsystem]
    [&None]
    []
    [&Allegro]
    [&OpenAL] disabled
  [&Mixing]
    [&Frequency]
      [&1: 8000 Hz]
      [&2: 11025 Hz]
      [&3: 16000 Hz]
      [&4: 22050 Hz]
      [&5: 32000 Hz]
      [&6: 44100 Hz]
      [&7: 48000 Hz]
      [&8: 80200 Hz]
      [&9: 96000 Hz]
    [&Channels]
      [&Mono]
      [St&ereo Mix]
      [&Pseudo Stereo (Mode 1)]
      [P&seudo Stereo (Mode 2)]
      [S&tereo]
      []
      [S&wap Channels]
    [&Quality]
      [&Low (8 bits)]
      [&High (16 bits)]
      []
      [&Interpolation]
      [&Dithering]
    [&Anti-aliasing]
      [&Disabled]
      []
      [&1: Bi-linear 2X]
      [&2: Bi-linear 4X]
      [&3: Bi-linear 8X]
      [&4: Bi-linear 16X]
  [Effec&ts]
    [&Linear Echo]
    [&Spatial Stereo (Mode 1)]
    [S&patial Stereo (Mode 2)]
    [Sp&atial Stereo (Mode 3)]
  [&Filters]
    [&Low Pass (Mode 1)]
    [L&ow Pass (Mode 2)]
    [Lo&w Pass (Mode 3)]
    [&High Pass]
    [&Delta-Sigma Filter]
  [&Channels]
    [&Square Wave A]
    [S&quare Wave B]
    [&Triangle Wave]
    [&White Noise]
    [&Digital]
    [&Extended]
  [&Advanced]
    [&Ideal Triangle]
    [&Hard Sync]
  []
  [&Record]
    [&Start]
    [S&top] disabled
[&Video]
  [&Driver]
    [&Automatic]
    []
    [&DOS] disabled
    [&Windows]
      [&DirectX]
      [DirectX &Window]
      [DirectX &Overlay]
      []
      [&GDI]
    [&Linux] disabled
    [&Unix] disabled
  [&Resolution]
    [&Proportionate]
      [ &1: 256x224]
      [ &2: 256x240]
      [ &3: 512x448]
      [ &4: 512x480]
      [ &5: 768x672]
      [ &6: 768x720]
      [ &7: 1152x896]
      [ &8: 1152x900]
      [ &9: 1280x1120]
      [1&0: 1280x1200]
    []
    [&1: 320x240]
    [&2: 640x480]
    [&3: 800x600]
    [&4: 1024x768]
    [&5: 1152x864]
    [&6: 1280x1024]
    [&7: 1600x1200]
    []
    [&Extended]
      [ &1: 400x300]
      [ &2: 480x360]
      [ &3: 512x384]
      [ &4: 640x400]
      [ &5: 720x480]
      [ &6: 720x576]
      [ &7: 848x480]
      [ &8: 1280x720]
      [ &9: 1280x960]
      [1&0: 1360x768]
  [&Colors]
    [&Paletted (8-bit)]
    [&True Color (15-bit)]
    [T&rue Color (16-bit)]
    [Tr&ue Color (24-bit)]
    [Tru&e Color (32-bit)]
  [&Blitter]
    [&Automatic]
    []
    [ &1: Normal]
    [ &2: DES]
    [ &3: Interpolated 2X]
    [ &4: 2xSCL]
    [ &5: DESii]
    [ &6: Super 2xSCL]
    [ &7: Ultra 2xSCL]
    [ &8: HQ2X]
    [ &9: NTSC]
    [1&0: Interpolated 3X]
    [11: &HQ3X]
    [11: H&Q4X]
    [13: &Stretched]
  [&Filters]
    [&Scanlines (25%)]
    [S&canlines (50%)]
    [Sc&anlines (100%)]
  []
  [&VSync]
  []
  [&Layers]
    [&Sprites A  (F7)]
    [S&prites B  (F7)]
    [&Background (F8)]
    []
    [&Hide Hor. Scrolling]
    [H&ide Ver. Scrolling]
    []
    [&Flip Mirroring]
  [&Palette]
    [NTSC &Color]
    [NTSC &Grayscale]
    [gn&uboy]
    [&NESter]
    [N&ESticle]
    [&Modern NTSC]
    [Modern &PAL]
    [&EGA (Mode 1)]
    [EG&A (Mode 2)]
    []
    [Cu&stom]
  [&Advanced]
    [&Force Fullscreen]
[&Options]
  [&Show Status (F2)]
  []
  [&Input]
    [Enable &Zapper]
    []
    [&Configure...]
  [&CPU Usage]
    [&Passive/Laptop]
    [&Normal]
    [&Aggressive]
  []
  [&GUI Theme]
    [Complete Themes]
    [  &1: Classic]
    [  &2: stainless Steel]
    [  &3: Zero 4]
    [  &4: Panta]
    []
    [Color Themes]
    [  &5: Xodiac]
    [  &6: Monochrome]
    [  &7: Essence]
    [  &8: Voodoo]
    [  &9: Hugs and Kisses]
[&NetPlay] disabled
  [&Start as Server...]
  [Start as &Client...]
[&Help]
  [&Shortcuts...]
  []
  [&About...]
  [&Version...]
)";

} // namespace

// The whole tree is compared as one string, so a renamed, moved, added or newly disabled item
// fails here until expected_tree is changed to match.
TEST(GuiMenuTree, EveryMenuAndItemAsTheUserSeesIt)
{
   // The session is declared after the screen and therefore destroyed before it; the menu is read
   // while both are alive.
   GuiScreen screen;
   GuiSession session;
   std::string tree;
   outline(gui_menu_bar, 0, tree);
   EXPECT_EQ(tree, expected_tree);
}

namespace {

// The letter an item's '&' marks, lower case; 0 for none.
int shortcut(const char *text)
{
   // The test of c[1] passes over an '&' that ends the text. "R&eplay" gives 'e' and "[1&0:
   // 1280x1200]" gives '0'. The cast is needed because tolower() is undefined for a negative char.
   for (const char *c = text; *c; c++)
      if (*c == '&' && c[1])
         return std::tolower((unsigned char)c[1]);
   return 0;
}

// Items whose letter an earlier item of the same menu already has: a key
// press chooses the first, so these are reached with the arrow keys.
void shadowed(const MENU *menu, std::vector<std::string> &out, std::vector<std::string> &without)
{
   // A new map for each call, so letters compete only within one menu: "&Start" under Record and
   // "&Start" under Play do not clash.
   std::map<int, const char *> taken;
   for (const MENU *m = menu; m->text || m->proc; m++) {
      // Separators and headings such as "Complete Themes" have no letter. They are left out of the
      // missing-key list only if they have neither a proc nor a submenu, which is what tells them
      // from items that do something.
      const bool chosen = m->proc || m->child;
      const int key = shortcut(m->text);
      if (chosen && !key)
         without.push_back(m->text);
      // emplace() does not replace an entry that exists, so taken[key] still names the first
      // holder, and a third item with the same letter would be reported against that first one
      // too. In the Palette menu "N&ESticle" takes 'e', then "&EGA (Mode 1)" fails to insert and
      // is added as "&EGA (Mode 1) after N&ESticle".
      if (key && !taken.emplace(key, m->text).second)
         out.push_back(std::string(m->text) + " after " + taken[key]);
      // Going down before the next sibling puts the reports in the order of the printed tree,
      // which the expected list in the test relies on.
      if (m->child)
         shadowed(m->child, out, without);
   }
}

} // namespace

// Fails both when a new clash appears and when one of the three known ones goes away, so the list
// has to follow any change of an '&'.
TEST(GuiMenuTree, EveryItemHasItsKeyAndOnlyThreeShareOne)
{
   GuiScreen screen;
   GuiSession session;
   std::vector<std::string> shared, without;
   shadowed(gui_menu_bar, shared, without);
   // The message after << is evaluated only when the check fails, so front() is not called on an
   // empty vector.
   EXPECT_TRUE(without.empty()) << without.front();
   // The order matters: the clash in the menu bar comes first because "&Machine" is checked before
   // its own submenu, where "&Save State" meets "&Soft Reset".
   EXPECT_EQ(shared, (std::vector<std::string>{"&Machine after &Main", "&Save State after &Soft Reset",
                                               "&EGA (Mode 1) after N&ESticle"}));
}
