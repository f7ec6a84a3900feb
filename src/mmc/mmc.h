// The table of supported boards, the start-up of a cartridge's board, the
// board hooks and the programme-bank paging services the boards use.
#pragma once

#include <allegro.h>
#include <cstdint>

#include "core/cpu.h"

struct rom;

struct mapper {
   int number;
   const char *name;
   int (*init)(void);
   void (*reset)(void);
   // Exactly eight bytes of it go into machine-state files, zero-padded.
   const char *short_name;
   void (*save_state)(PACKFILE *file, int version);
   void (*load_state)(PACKFILE *file, int version);
};

enum { MMC_SHORT_NAME_SIZE = 8 };

// Programme bank sizes.
enum { MMC_BANK_8K = 0x2000, MMC_BANK_16K = 0x4000 };

// The supported boards in search order; the first whose number matches wins.
extern const mapper *const mmc_mapper_list[];
extern const int mmc_mapper_count;

// Called after dot 256 and at the end of every line; return an interrupt type.
extern int (*mmc_hblank_hook)(int line);
extern int (*mmc_line_end_hook)(int line);
// Called by the PPU with a pattern address (the latch boards).
extern void (*mmc_chr_latch_hook)(int address);
// Called once the PPU and the sound unit have been reset (machine start and
// hard reset): a board whose registers live partly in those units (name
// tables, the expansion-sound chip) applies them again.
extern void (*mmc_restore_hook)(void);

// Name-table RAM pages the PPU state keeps (2 or 4), and whether the
// cartridge uses the 8 KB pattern RAM.
extern int mmc_name_table_count;
extern int mmc_chr_is_ram;

// Sets record->mapper from record->mapper_id, or null when unsupported.
void mmc_find_mapper(rom *record);

// Prepares $8000-$FFFF, the pattern slots and the hooks for global_rom and
// starts its board: 0 on success, 1 without a board, else the board's refusal.
int mmc_init(void);
void mmc_reset(void);
// Runs mmc_restore_hook, if the board set one.
void mmc_restore(void);

// The board's section of a machine state: one chunk holding the board's
// eight-byte short name and what its save_state writes. False when the chunk
// cannot be opened, written or read whole.
bool mmc_save_state(PACKFILE *file, int version);
bool mmc_load_state(PACKFILE *file, int version);

int mmc_get_name_table_count(void);
int mmc_uses_chr_ram(void);

// Paging services, through the processor's memory map (cpu_map_read_window
// and cpu_map_write_window): each maps whole 2 KB pages and re-arms the
// cheat patches of every page it maps for reading.
// The 16 KB window holding address (address & $C000) onto 16 KB at data.
void mmc_map_prg_16k(int address, uint8_t *data);
// The 8 KB window (address & $E000) onto 8 KB bank number bank.
void mmc_map_prg_8k(int address, int bank);
// 32 KB from address onto 32 KB bank number bank, as two 16 KB halves.
void mmc_map_prg_32k(int address, int bank);
// All sixteen pages of the 32 KB half holding address write through handler.
void mmc_set_write_handler(int address, cpu_write_handler handler);
// Writes to [address, address + size) land in the 8 KB scratch area, one
// copy per 8 KB window, so nothing the processor reads changes.
void mmc_discard_writes(int address, int size);

// The boards.
extern const mapper mmc_none_mapper;
