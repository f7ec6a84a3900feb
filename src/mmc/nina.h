// NINA-001 (iNES 34): a 32 KB programme bank and two 4 KB pattern banks,
// written through $7FFD-$7FFF (the last 2 KB of the work-RAM window no
// longer takes writes); a write to $8000-$FFFF also selects the programme
// bank.
#pragma once

#include <cstdint>

#include "mmc/mmc.h"

extern uint8_t nina_prg_register;
extern uint8_t nina_chr_registers[2];

void nina_write(uint16_t address, uint8_t value);
void nina_write_prg(uint16_t address, uint8_t value);

extern const mapper mmc_nina_mapper;
