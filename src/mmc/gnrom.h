// GNROM (iNES 66): one latch selects a 32 KB programme bank (high nibble)
// and an 8 KB pattern bank (low nibble).
#pragma once

#include <cstdint>

#include "mmc/mmc.h"

// The last value written, whole.
extern uint8_t gnrom_register;

void gnrom_write(uint16_t address, uint8_t value);

extern const mapper mmc_gnrom_mapper;
