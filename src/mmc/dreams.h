// Color Dreams (iNES 11): one latch selects a 32 KB programme bank (low
// nibble) and an 8 KB pattern bank (bits 4-6).
#pragma once

#include <cstdint>

#include "mmc/mmc.h"

// The last value written, whole.
extern uint8_t dreams_register;

void dreams_write(uint16_t address, uint8_t value);

extern const mapper mmc_dreams_mapper;
