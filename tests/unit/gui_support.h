// Shared set-up of the menu interface tests: the video output on a memory
// screen that is also the GUI's drawing target, and the menus and dialogs
// made as at start-up.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "gui/dialogs.h"
#include "gui/gui.h"
#include "gui/menus.h"
#include "video_support.h"

// The screen at `depth`, `width` x `height`, standing in for the display;
// the GUI draws onto it. The previous screen comes back on destruction.
class GuiScreen {
 public:
   GuiScreen(int depth = 32, int width = 320, int height = 240)
      : video(depth, width, height), saved_screen(screen), bitmap(create_bitmap_ex(depth, width, height))
   {
      clear_to_color(bitmap, makecol(1, 2, 3));
      screen = bitmap;
      gui_set_screen(nullptr);
   }
   ~GuiScreen()
   {
      gui_set_screen(nullptr);
      screen = saved_screen;
      destroy_bitmap(bitmap);
      gui_active = 0;
   }
   GuiScreen(const GuiScreen &) = delete;
   GuiScreen &operator=(const GuiScreen &) = delete;

   bool ok(void) const { return video.ok && bitmap; }

   VideoScreen video;
   BITMAP *saved_screen;
   BITMAP *bitmap;
};

// The menus and dialog copies of gui_init, freed by gui_exit.
class GuiSession {
 public:
   GuiSession() { gui_init(); }
   ~GuiSession() { gui_exit(); }
   GuiSession(const GuiSession &) = delete;
   GuiSession &operator=(const GuiSession &) = delete;
};

// The pixel value of theme role `role` in use.
inline int gui_test_pixel(int role) { return gui_current_theme[role].color; }

// Every item of a menu tree, depth first, submenu items included.
inline void gui_test_items(MENU *menu, std::vector<MENU *> &out)
{
   for (MENU *m = menu; m->text || m->proc; m++) {
      out.push_back(m);
      if (m->child)
         gui_test_items(m->child, out);
   }
}

inline std::vector<MENU *> gui_test_all_items(void)
{
   std::vector<MENU *> items;
   gui_test_items(gui_menu_bar, items);
   return items;
}

// The item of a command in the menu tree, or null.
inline MENU *gui_test_item(int (*proc)(void))
{
   for (MENU *m : gui_test_all_items())
      if (!m->child && menu_item_command(m) == proc)
         return m;
   return nullptr;
}

inline bool gui_test_checked(int (*proc)(void))
{
   MENU *m = gui_test_item(proc);
   return m && (m->flags & D_SELECTED);
}

inline bool gui_test_disabled(int (*proc)(void))
{
   MENU *m = gui_test_item(proc);
   return m && (m->flags & D_DISABLED);
}
