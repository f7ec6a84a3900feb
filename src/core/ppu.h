// The picture processing unit: registers, the per-line steps the frame loop
// calls, the machine-state chunk and the scanline renderer.
#pragma once

#include <allegro.h>
#include <cstdint>

#include "core/ppu_memory.h"

// Bits of the control register ($2000).
enum {
   PPU_CONTROL_NAME_TABLE = 0x03,       // base name table: address bits 10-11
   PPU_CONTROL_INCREMENT_32 = 0x04,     // the data port steps by 32, else by 1
   PPU_CONTROL_SPRITE_TABLE = 0x08,     // 8-pixel sprites' patterns at $1000
   PPU_CONTROL_BACKGROUND_TABLE = 0x10, // background patterns at $1000
   PPU_CONTROL_TALL_SPRITES = 0x20,     // 8 x 16 sprites
   PPU_CONTROL_NMI = 0x80               // an NMI at the start of vertical blank
};

// Bits of the mask register ($2001).
enum {
   PPU_MASK_GREYSCALE = 0x01,
   PPU_MASK_BACKGROUND_LEFT = 0x02, // background in the leftmost 8 pixels
   PPU_MASK_SPRITES_LEFT = 0x04,    // sprites in the leftmost 8 pixels
   PPU_MASK_BACKGROUND = 0x08,
   PPU_MASK_SPRITES = 0x10,
   PPU_MASK_RENDERING = PPU_MASK_BACKGROUND | PPU_MASK_SPRITES
};

// Registers and internal state.
extern uint8_t ppu_control;          // last $2000 write
extern uint8_t ppu_mask;             // last $2001 write
extern int ppu_nmi_enabled;          // 0 or PPU_CONTROL_NMI
extern int ppu_sprite_height;        // 8 or 16
extern int ppu_address_increment;    // 1 or 32
extern int ppu_background_base;      // 0 or $1000
extern int ppu_sprite_base;          // 0 or $1000 (8-pixel sprites)
extern int ppu_palette_mask;         // 0x3F, or 0x30 in greyscale
extern int ppu_address;              // current VRAM address (15 bits)
extern int ppu_temp_address;         // temporary VRAM address (15 bits)
extern int ppu_fine_x;               // 0-7
extern int ppu_write_toggle;         // 0 or 1, shared by $2005 and $2006
extern uint8_t ppu_read_buffer;
extern uint8_t ppu_oam_address;
extern int ppu_vblank;               // 0 or 1
extern uint8_t ppu_sprite_0_hit;     // 0 or 0x40
extern int ppu_sprite_0_pending;     // screen x of the first hit found on this line + 1, or 0
extern uint8_t ppu_open_bus;         // last value written to $2000-$2007
extern uint8_t ppu_palette[32];
extern uint8_t ppu_oam[256];
extern int ppu_sprite_lists_dirty;

// Per-line sprite lists, rebuilt from OAM when they are dirty.
enum { PPU_VISIBLE_LINES = 240, PPU_SPRITES_PER_LINE = 8 };
extern uint8_t ppu_sprite_lists[PPU_VISIBLE_LINES][PPU_SPRITES_PER_LINE];
extern uint8_t ppu_sprite_counts[PPU_VISIBLE_LINES];
extern uint8_t ppu_sprite_overflow[PPU_VISIBLE_LINES];

// One entry per pixel of the line being drawn, with room for the 8 pixels the
// last background tile writes past x = 255: the background's palette index
// (0 where transparent or clipped), or 16 where a sprite claimed the pixel.
enum { PPU_PRIORITY_LINE_SIZE = 256 + 8 };
extern uint8_t ppu_priority_line[PPU_PRIORITY_LINE_SIZE];

// Layer switches (1 = shown).
extern int ppu_background_layer;
extern int ppu_sprites_layer_a;      // sprites behind the background
extern int ppu_sprites_layer_b;      // sprites in front of the background

int ppu_init(void);
void ppu_reset(void);
void ppu_exit(void);

int ppu_read(int address);
void ppu_write(int address, int value);
int ppu_read_vram(void);
void ppu_write_vram(int value);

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
void ppu_build_sprite_lists(void);

// Machine-state chunk; false when the chunk cannot be opened, written or read whole.
bool ppu_save_state(PACKFILE *file, int version);
bool ppu_load_state(PACKFILE *file, int version);
