// Minimal input: no devices are read yet.
#include "core/input.h"

int input_mode = INPUT_MODE_LIVE;

int input_init(void) { return 0; }
void input_reset(void) {}
void input_exit(void) {}
int input_process(void) { return 0; }
int input_read(int) { return 0; }
void input_write(int, int) {}
bool input_save_state(PACKFILE *, int) { return true; }
bool input_load_state(PACKFILE *, int) { return true; }
