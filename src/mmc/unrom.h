// UNROM (iNES 2): 16 KB of programme memory switched at $8000, the last
// 16 KB fixed at $C000, always the 8 KB pattern RAM.
#pragma once

#include <cstdint>

#include "mmc/mmc.h"

// The last value written, whole.
extern uint8_t unrom_register;

void unrom_write(uint16_t address, uint8_t value);

extern const mapper mmc_unrom_mapper;
