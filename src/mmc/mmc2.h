// MMC2 (iNES 9) and MMC4 (iNES 10): each 4 KB pattern table has two bank
// registers, and a latch that the PPU flips when it fetches tile $FD or $FE
// of that table picks which one is shown. MMC2 switches 8 KB of programme
// memory at $8000 with the third-last 8 KB bank fixed at $A000; MMC4
// switches 16 KB at $8000. Both fix the last 16 KB at $C000.
#pragma once

#include <cstdint>

#include "mmc/mmc.h"

extern uint8_t mmc2_prg_register;
extern uint8_t mmc2_latches[2];       // table 0, table 1
extern uint8_t mmc2_chr_registers[4]; // index 2 x table + latch
extern uint8_t mmc2_is_mmc4;

void mmc2_write(uint16_t address, uint8_t value);
void mmc2_update_latch(int ppu_address);

extern const mapper mmc_mmc2_mapper;
extern const mapper mmc_mmc4_mapper;
