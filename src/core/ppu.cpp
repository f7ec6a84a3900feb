// Minimal PPU: the frame loop's steps do nothing yet.
#include "core/ppu.h"

int ppu_init(void) { return 0; }
void ppu_reset(void) {}
void ppu_exit(void) {}
int ppu_read(int) { return 0; }
void ppu_write(int, int) {}
void ppu_start_frame(void) {}
void ppu_start_skipped_frame(void) {}
void ppu_start_line(void) {}
void ppu_end_line(void) {}
void ppu_start_vblank(void) {}
void ppu_start_skipped_vblank(void) {}
void ppu_raise_nmi(void) {}
void ppu_end_vblank(void) {}
void ppu_render_line(int) {}
void ppu_skip_line(int) {}
bool ppu_save_state(PACKFILE *, int) { return true; }
bool ppu_load_state(PACKFILE *, int) { return true; }
