// The table of supported boards and the board hooks.
#pragma once

#include <allegro.h>

struct rom;

struct mapper {
   int number;
   const char *name;
   int (*init)(void);
   void (*reset)(void);
   const char *short_name;
   void (*save_state)(PACKFILE *file, int version);
   void (*load_state)(PACKFILE *file, int version);
};

// Called after dot 256 and at the end of every line; return an interrupt type.
extern int (*mmc_hblank_hook)(int line);
extern int (*mmc_line_end_hook)(int line);
// Called by the PPU with a pattern address (the latch boards).
extern void (*mmc_chr_latch_hook)(int address);

int mmc_init(void);
void mmc_reset(void);

// Machine-state chunk; false when the chunk cannot be opened, written or read whole.
bool mmc_save_state(PACKFILE *file, int version);
bool mmc_load_state(PACKFILE *file, int version);
