// The Help menu: shortcuts, credits and the version.
#pragma once

// Help > Shortcuts... and Help > About...: the list of hot keys and the
// credits, each a dialog of labels.
int gui_help_shortcuts(void);
int gui_help_about(void);
// Help > Version...: the version alert.
int gui_help_version(void);
