// AOROM (iNES 7): 32 KB programme banks, one-screen mirroring on page A or B,
// always the 8 KB pattern RAM.
#pragma once

#include <cstdint>

#include "mmc/mmc.h"

// The last value written, whole.
extern uint8_t aorom_register;

void aorom_write(uint16_t address, uint8_t value);

extern const mapper mmc_aorom_mapper;
