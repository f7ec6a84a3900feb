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
// An empty chunk stands in for the section.
bool ppu_save_state(PACKFILE *file, int)
{
   PACKFILE *chunk = pack_fopen_chunk(file, FALSE);
   return chunk && pack_fclose_chunk(chunk);
}

bool ppu_load_state(PACKFILE *file, int)
{
   PACKFILE *chunk = pack_fopen_chunk(file, FALSE);
   return chunk && pack_fclose_chunk(chunk);
}
