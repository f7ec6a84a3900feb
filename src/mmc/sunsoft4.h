// Sunsoft mapper #4 (iNES 68): four 2 KB pattern banks, one 16 KB programme
// bank, and name tables taken either from the internal RAM or from 1 KB
// banks of character ROM.
#pragma once

#include <cstdint>

#include "mmc/mmc.h"

extern uint8_t sunsoft4_prg;
extern uint8_t sunsoft4_chr[4];
extern uint8_t sunsoft4_nt[2];
extern uint8_t sunsoft4_control; // bits 0-1 mirroring, bit 4 name tables from ROM

void sunsoft4_write(uint16_t address, uint8_t value);
void sunsoft4_update_name_tables(void);

extern const mapper mmc_sunsoft4_mapper;
