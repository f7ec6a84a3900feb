// Minimal board table: no board is built yet.
#include "mmc/mmc.h"

int (*mmc_hblank_hook)(int line) = nullptr;
int (*mmc_line_end_hook)(int line) = nullptr;
void (*mmc_chr_latch_hook)(int address) = nullptr;

int mmc_init(void) { return 1; }
void mmc_reset(void) {}
bool mmc_save_state(PACKFILE *, int) { return true; }
bool mmc_load_state(PACKFILE *, int) { return true; }
