// Minimal menu interface: it is not built yet, so a run returns at once.
#include "gui/gui.h"

// Until themes can be chosen, the working copy holds the default theme
// (Panta) and there is no theme palette.
gui_theme gui_current_theme = {
   {0.0f, 0.0f, 0.0f, 0},  {0.0f, 0.67f, 0.0f, 0}, {0.0f, 0.2f, 0.0f, 0},  {0.0f, 0.33f, 0.0f, 0},
   {0.0f, 0.33f, 0.0f, 0}, {0.0f, 0.85f, 0.0f, 0}, {1.0f, 1.0f, 1.0f, 0},  {0.0f, 0.25f, 0.0f, 0},
   {0.0f, 0.0f, 0.0f, 0},  {0.0f, 0.5f, 0.0f, 0},  {0.0f, 0.4f, 0.0f, 0},  {1.0f, 1.0f, 0.0f, 0},
};
const RGB *gui_theme_palette = nullptr;

unsigned char gui_needs_restart = 0;
unsigned char gui_active = 0;

int gui_init(void) { return 0; }
int gui_show(int) { return 0; }
void gui_exit(void) {}
void gui_handle_key(int) {}
void gui_stop_replay(void) {}
