// Minimal board table: no board is built yet.
#include "mmc/mmc.h"

int (*mmc_hblank_hook)(int line) = nullptr;
int (*mmc_line_end_hook)(int line) = nullptr;
void (*mmc_chr_latch_hook)(int address) = nullptr;

int mmc_init(void) { return 1; }
void mmc_reset(void) {}
// An empty chunk stands in for the section.
bool mmc_save_state(PACKFILE *file, int)
{
   PACKFILE *chunk = pack_fopen_chunk(file, FALSE);
   return chunk && pack_fclose_chunk(chunk);
}

bool mmc_load_state(PACKFILE *file, int)
{
   PACKFILE *chunk = pack_fopen_chunk(file, FALSE);
   return chunk && pack_fclose_chunk(chunk);
}
