// The picture processing unit: registers, the per-line steps the frame loop
// calls, and the renderer.
#pragma once

#include <allegro.h>

int ppu_init(void);
void ppu_reset(void);
void ppu_exit(void);

int ppu_read(int address);
void ppu_write(int address, int value);

void ppu_start_frame(void);
void ppu_start_skipped_frame(void);
void ppu_start_line(void);
void ppu_end_line(void);
void ppu_start_vblank(void);
void ppu_start_skipped_vblank(void);
void ppu_raise_nmi(void);
void ppu_end_vblank(void);

void ppu_render_line(int line);
void ppu_skip_line(int line);

// Machine-state chunk; false when the chunk cannot be opened, written or read whole.
bool ppu_save_state(PACKFILE *file, int version);
bool ppu_load_state(PACKFILE *file, int version);
