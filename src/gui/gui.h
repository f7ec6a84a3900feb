// The menu interface.
#pragma once

#include <allegro.h>

// Colour roles of a menu theme.
enum {
   GUI_COLOR_GRADIENT_START = 0,
   GUI_COLOR_GRADIENT_END,
   GUI_COLOR_DESKTOP,
   GUI_COLOR_WINDOW,
   GUI_COLOR_MENU_BAR,
   GUI_COLOR_BORDER,
   GUI_COLOR_TEXT,
   GUI_COLOR_SEPARATOR,
   GUI_COLOR_SHADOW,
   GUI_COLOR_SELECTION,
   GUI_COLOR_DISABLED,
   GUI_COLOR_ERROR,
   GUI_TOTAL_COLORS
};

struct gui_theme_color {
   float red, green, blue; // 0 to 1
   int color;              // pixel value at the depth in use
};

typedef gui_theme_color gui_theme[GUI_TOTAL_COLORS];

// The working copy of the theme in use, and the theme's palette (entries
// 144 to 255 join the screen palette while the menu interface is open).
extern gui_theme gui_current_theme;
extern const RGB *gui_theme_palette;

extern unsigned char gui_needs_restart;
extern unsigned char gui_active;

int gui_init(void);
int gui_show(int first_run);
void gui_exit(void);
void gui_handle_key(int key);
void gui_stop_replay(void);
