// The cheat manager.
#include "gui/cheats.h"

#include <allegro.h>

// ---------------------------------------------------------------- not yet available
// The cheat manager is not built yet: the command does nothing and leaves
// the menu interface open.
int gui_cheat_manager(void) { return D_O_K; }
