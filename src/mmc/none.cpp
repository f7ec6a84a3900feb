// iNES 0: no mapper. 16 or 32 KB of programme ROM fixed at $8000 (16 KB
// appears twice), 8 KB of character ROM or pattern RAM, no registers.
#include "mmc/mmc.h"

static int none_init(void)
{
   // The pattern slots were set by mmc_init; writes to $8000-$FFFF stay in
   // the scratch area it installed.
   mmc_map_prg_32k(0x8000, 0);
   return 0;
}

static void none_reset(void) {}
static void none_save_state(PACKFILE *, int) {}
static void none_load_state(PACKFILE *, int) {}

const mapper mmc_none_mapper = {
   0, "No mapper", none_init, none_reset, "NONE", none_save_state, none_load_state,
};
