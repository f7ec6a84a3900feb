// MMC5 (iNES 5): four programme banking modes that can put work RAM as well
// as ROM into $8000-$DFFF, its own work RAM at $6000-$7FFF, separate pattern
// banks for sprites and background, 1 KB of extra RAM usable as a name table,
// a fill-mode name table, an 8 x 8 multiplier, a line-counting interrupt and
// expansion sound whose writes go to the sound unit.
#pragma once

#include <cstdint>

#include "mmc/mmc.h"

enum {
   MMC5_REGISTER_COUNT = 44,    // $5100-$512B
   MMC5_REGISTER_52_COUNT = 7,  // $5200-$5206
   MMC5_WORK_RAM_SIZE = 0x8000, // the largest work RAM a cartridge has
   MMC5_EXRAM_SIZE = 0x400,
   MMC5_NO_PAGE = -1
};

extern uint8_t mmc5_registers[MMC5_REGISTER_COUNT];
extern uint8_t mmc5_registers_52[MMC5_REGISTER_52_COUNT];
extern uint16_t mmc5_product;
extern uint8_t mmc5_product_stale;
extern uint8_t mmc5_irq_target;
extern uint8_t mmc5_irq_status;  // bit 7 pending, bit 6 past line 237
extern int mmc5_line_counter;
extern uint8_t mmc5_irq_disabled; // 0 when enabled
extern uint8_t mmc5_last_set_b;   // 1 when pattern set B was written last
extern uint8_t mmc5_work_ram[MMC5_WORK_RAM_SIZE];
extern int mmc5_work_ram_kb;      // 8, 16 or 32
extern int mmc5_work_ram_pages[8]; // 8 KB page of each RAM bank, or MMC5_NO_PAGE
extern uint8_t mmc5_exram[MMC5_EXRAM_SIZE];
extern uint8_t mmc5_fill_table[1024];

void mmc5_write(uint16_t address, uint8_t value);
int mmc5_read(uint16_t address);
void mmc5_write_exram(uint16_t address, uint8_t value);
int mmc5_read_exram(uint16_t address);
int mmc5_clock_line(int line);
void mmc5_map_prg_ram(int address, int bank);
void mmc5_update_prg(void);
void mmc5_update_chr(void);

extern const mapper mmc_mmc5_mapper;
