// The Help menu: shortcuts, credits and the version.
#pragma once

int gui_help_shortcuts(void);
int gui_help_about(void);
// Help > Version...: the version alert.
int gui_help_version(void);
