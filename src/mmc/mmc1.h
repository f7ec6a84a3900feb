// MMC1 (iNES 1): a serial port of five one-bit writes fills one of four
// registers: control (mirroring, programme and pattern banking modes), two
// pattern bank registers and the programme bank register. On cartridges
// above 256 KB, bit 4 of the pattern registers picks the outer 256 KB half.
#pragma once

#include <cstdint>

#include "mmc/mmc.h"

enum { MMC1_CONTROL = 0, MMC1_CHR0 = 1, MMC1_CHR1 = 2, MMC1_PRG = 3 };

// control, CHR0, CHR1, PRG, stored whole.
extern uint8_t mmc1_registers[4];
extern uint8_t mmc1_shift_value;
extern uint8_t mmc1_shift_count;
extern uint8_t mmc1_last_register;
// The 256 KB group of programme banks, and the 16 KB banks inside it shown
// at $8000 and $C000.
extern uint8_t mmc1_outer_bank;
extern uint8_t mmc1_prg_low;
extern uint8_t mmc1_prg_high;

void mmc1_write(uint16_t address, uint8_t value);
void mmc1_set_register(int reg, int value);

extern const mapper mmc_mmc1_mapper;
