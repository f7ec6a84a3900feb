// Minimal files: nothing is read or written yet.
#include "core/save.h"

int save_read_sram(void) { return 0; }
int save_write_sram(void) { return 0; }
int save_read_patches(void) { return 0; }
int save_write_patches(void) { return 0; }
