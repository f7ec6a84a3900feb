// CNROM (iNES 3): 32 KB of programme memory fixed, 8 KB pattern banks switched.
#pragma once

#include <cstdint>

#include "mmc/mmc.h"

// The last value written, whole.
extern uint8_t cnrom_register;

void cnrom_write(uint16_t address, uint8_t value);

extern const mapper mmc_cnrom_mapper;
