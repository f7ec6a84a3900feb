// The Help menu: the hot keys, the credits and the version.
#include "gui/help.h"

#include "gui/dialogs.h"
#include "gui/gui.h"

int gui_help_shortcuts(void)
{
   gui_run_dialog(gui_shortcuts_dialog);
   return D_O_K;
}

int gui_help_about(void)
{
   gui_run_dialog(gui_about_dialog);
   return D_O_K;
}

int gui_help_version(void)
{
   gui_version_alert();
   return D_O_K;
}
