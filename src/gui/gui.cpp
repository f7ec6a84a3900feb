// Minimal menu interface: it is not built yet, so a run returns at once.
#include "gui/gui.h"

unsigned char gui_needs_restart = 0;
unsigned char gui_active = 0;

int gui_init(void) { return 0; }
int gui_show(int) { return 0; }
void gui_exit(void) {}
void gui_handle_key(int) {}
void gui_stop_replay(void) {}
