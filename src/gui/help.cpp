// The Help menu.
#include "gui/help.h"

#include "gui/gui.h"

int gui_help_version(void)
{
   gui_version_alert();
   return D_O_K;
}

// ---------------------------------------------------------------- not yet available
// The shortcuts and credits dialogs are not built yet: each command does
// nothing and leaves the menu interface open.
int gui_help_shortcuts(void) { return D_O_K; }
int gui_help_about(void) { return D_O_K; }
