// Input configuration.
#include "gui/input_config.h"

#include <allegro.h>

// ---------------------------------------------------------------- not yet available
// The input dialog is not built yet: the command does nothing and leaves the
// menu interface open.
int gui_input_configure(void) { return D_O_K; }
